/*
 * Each function opens its own image context, draws into whichever context is current, reads the
 * image out, and only then ends the context, because the image comes from the current context.
 */
#include "Utils/DYGraphics.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewRenderer.h"

ui::ImagePtr DYGraphics::getTriangleWithPoints(const std::array<ui::Point, 3>& points, ui::Size size,
                                               const ui::Color& fillColor) {
  ui::beginImageContext(size, ui::Opacity::NotOpaque, 2);
  ui::GraphicsContext& context = *ui::currentContext();
  context.moveTo(points[0]);
  context.lineTo(points[1]);
  context.lineTo(points[2]);
  // Returning to the first point before closePath gives the fill a closed outline.
  context.lineTo(points[0]);
  context.closePath();
  context.setFillColor(fillColor);
  context.fillPath();
  ui::ImagePtr image = ui::imageFromCurrentImageContext();
  ui::endImageContext();
  return image;
}

ui::ImagePtr DYGraphics::getImageFromView(ui::View& view) {
  ui::beginImageContext(view.bounds().size, ui::Opacity::NotOpaque, 2);
  ui::renderView(view, *ui::currentContext());
  ui::ImagePtr image = ui::imageFromCurrentImageContext();
  ui::endImageContext();
  return image;
}
