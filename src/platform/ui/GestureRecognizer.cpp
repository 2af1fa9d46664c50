/*
 * A recognizer holds its actions, state and location. deliver sets the state and location and then
 * calls the actions. shouldBegin gates a gesture on being enabled, attached and allowed by the
 * delegate.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

Point GestureRecognizer::locationInView(const View* view) const {
  // When unattached, the stored location is returned as it is.
  if (view_ == nullptr) return location_;
  return view_->convertPoint(location_, view);
}

bool GestureRecognizer::shouldBegin() {
  if (!enabled_ || view_ == nullptr) return false;
  auto delegate = delegate_.lock();
  // Only a delegate that also implements the should-begin interface is asked; any other lets the
  // gesture begin.
  if (auto* asks = dynamic_cast<GestureRecognizerShouldBegin*>(delegate.get())) {
    return asks->gestureRecognizerShouldBegin(*this);
  }
  return true;
}

void GestureRecognizer::deliver(GestureState state, Point location) {
  state_ = state;
  location_ = location;
  // Keeps the recognizer alive while actions run, in case one drops the last owner; null when no
  // shared_ptr owns it.
  auto keep = weak_from_this().lock();
  // Copied so that an action adding or removing targets does not disturb the loop.
  std::vector<Action> actions = actions_;
  for (auto& action : actions) action(*this);
  if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed) {
    // Actions see the final state; afterwards state() reads Possible again.
    state_ = GestureState::Possible;
  }
}

}  // namespace ui
