/*
 * Draws the button with a clear background, then strokes a half-point line in the title's text
 * colour at underlineY, spanning exactly the title label's frame width.
 */
#include "views/UnderLinedButton.h"

#include "platform/ui/GraphicsContext.h"

double UnderLinedButton::underlineY() const {
  const auto& title = *titleLabel();
  return title.frame().y() + title.frame().height() + title.font().descender() + title.shadowOffset().height + 2;
}

void UnderLinedButton::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  // Cleared before every draw, so any background colour set from outside never shows.
  setBackgroundColor(ui::Color::clearColor());
  CommonButton::drawRect(context, rect);
  const ui::Rect title = titleLabel()->frame();
  const double y = underlineY();
  context.setStrokeColor(titleLabel()->textColor());
  context.setLineWidth(0.5);
  context.moveTo({title.minX(), y});
  context.lineTo({title.maxX(), y});
  context.strokePath();
}
