#include "views/BlurImageView.h"

#include "platform/ui/ImageEffects.h"

BlurImageView::BlurImageView(ui::Rect frame) : ImageView(frame) { setDefaultParam(); }

void BlurImageView::setDefaultParam() {
  blurRadius_ = 5;
  tint_ = ui::Color::withWhite(1, 0.1);
  deltaFactor_ = 1.5f;
  maskImage_.reset();
}

void BlurImageView::setImage(ui::ImagePtr image) {
  if (!image) return;
  // Only ever shown: the blur is kept at the size it was made at.
  ui::ImageView::setImage(ui::applyBlur(*image, blurRadius_, tint_, deltaFactor_, maskImage_, ui::BlurResult::AsMade));
}
