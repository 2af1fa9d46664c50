/*
 * Clips a picture to a rounded rectangle by drawing it into a transparent offscreen context of its
 * floored size and reading the drawn image back.
 */
#include "chatkit/XHRounded.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"

namespace xh_rounded {

ui::ImagePtr createRoundedWithRadius(const ui::ImagePtr& image, double radius) {
  if (!image) return nullptr;
  const double width = std::floor(image->size().width);
  const double height = std::floor(image->size().height);
  if (width < 1 || height < 1) return nullptr;
  // Only an exact zero is replaced; any other radius goes to the context as given.
  if (radius == 0) radius = 8;
  ui::GraphicsContext context(ui::Size{width, height}, ui::Opacity::NotOpaque, 1.0);
  const ui::Rect rect{0, 0, width, height};
  context.addRoundedRect(rect, radius);
  context.clipToPath();
  context.drawImage(*image, rect);
  return context.makeImage();
}

}  // namespace xh_rounded
