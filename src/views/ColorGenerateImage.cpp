/*
 * Makes a 1 × 1 point, scale-1 image filled with one colour, drawn in an offscreen graphics
 * context.
 */
#include "views/ColorGenerateImage.h"

#include "platform/ui/GraphicsContext.h"

namespace color {

ui::ImagePtr convertColorToImage(const ui::Color& color) {
  ui::GraphicsContext context({1, 1}, ui::Opacity::NotOpaque, 1);
  context.setFillColor(color);
  context.fillRect({0, 0, 1, 1});
  return context.makeImage();
}

}  // namespace color
