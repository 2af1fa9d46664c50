/*
 * Gives a button background images that track its background colour. It also greys the button out
 * when it is disabled.
 */
#include "views/CommonButton.h"

#include "Utils/ColorChange.h"
#include "platform/ui/GraphicsContext.h"

ui::ImagePtr CommonButton::imageWithColor(const ui::Color& color) {
  // Scale 0 draws at the screen's scale.
  ui::GraphicsContext context({50, 50}, ui::Opacity::NotOpaque, 0);
  context.setFillColor(color);
  context.fillRect({0, 0, 50, 50});
  return context.makeImage();
}

void CommonButton::setEnabled(bool enabled) {
  ui::Button::setEnabled(enabled);
  // Enabling again leaves the grey in place until someone sets a new colour.
  if (!enabled) setBackgroundColor(ColorChange::getColor("#CCCCCC"));
}

void CommonButton::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  // The normal image is rebuilt on every draw, before the base draws, so it always shows the
  // current background colour, including the grey set by setEnabled.
  setBackgroundImage(imageWithColor(backgroundColor()), ui::ControlState::Normal);
  setBackgroundImage(imageWithColor(ui::Color::blackColor().withAlpha(0.2)), ui::ControlState::Highlighted);
  ui::Button::drawRect(context, rect);
}
