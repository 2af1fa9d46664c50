/*
 * Tracks a target rotation and, for a turn made inside an animation, the seen rotation it started
 * from, interpolating between the two to decide whether the arrow is drawn upright or
 * point-reflected.
 */
#include "views/PullKitArrowView.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"

void PullKitArrowView::setRotation(double radians) {
  if (const ui::AnimationTiming* timing = ui::Animator::activeTiming()) {
    turn_ = Turn{presentationRotation(), *timing};
  } else {
    turn_.reset();
  }
  rotation_ = radians;
}

double PullKitArrowView::presentationRotation() const {
  if (!turn_) return rotation_;
  const double p = turn_->timing.progress(ui::Animator::now());
  return p >= 1 ? rotation_ : turn_->from + (rotation_ - turn_->from) * p;
}

void PullKitArrowView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  if (std::cos(presentationRotation()) >= 0) return ImageView::drawRect(context, rect);
  context.saveState();
  // Translating by twice the origin plus the size, then scaling by −1, reflects about the rect's
  // centre: with x 0 and width 20, x 0 maps to 20.
  context.translate(2 * rect.x() + rect.width(), 2 * rect.y() + rect.height());
  context.scaleBy(-1, -1);
  ImageView::drawRect(context, rect);
  context.restoreState();
}
