/*
 * Rounds the button's corners after the common button's draw.
 */
#include "views/CustomCornerButton.h"

void CustomCornerButton::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  CommonButton::drawRect(context, rect);
  // Zero means a pill: a 44-point-high button gets radius 22.
  setCornerRadius(btnRadius_ == 0 ? bounds().height() / 2 : btnRadius_);
  setClipsToBounds(true);
}
