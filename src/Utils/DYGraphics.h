// Small pictures drawn at run time: the filled triangle of the health chart and a snapshot of a view. Each
// draws in an image context of its own at scale 2 and closes it before returning. Main thread.
#pragma once

#include <array>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class DYGraphics {
 public:
  // An image of `size`, transparent but for the triangle through the three points filled with the colour.
  static ui::ImagePtr getTriangleWithPoints(const std::array<ui::Point, 3>& points, ui::Size size,
                                            const ui::Color& fillColor);
  // The view's current appearance, its subviews included, at the size of its bounds.
  static ui::ImagePtr getImageFromView(ui::View& view);
};
