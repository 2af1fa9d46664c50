/*
 * Per-state colours work by turning each colour into a one-pixel image set as that state's
 * background image.
 */
#include "views/DYButton.h"

#include "platform/ui/GraphicsContext.h"

ui::ImagePtr DYButton::imageWithColor(const ui::Color& color) {
  ui::GraphicsContext context({1, 1}, ui::Opacity::NotOpaque, 1);
  context.setFillColor(color);
  context.fillRect({0, 0, 1, 1});
  return context.makeImage();
}

void DYButton::setBackgroundColor(const ui::Color& color, ui::ControlState state) {
  setBackgroundImage(imageWithColor(color), state);
}
