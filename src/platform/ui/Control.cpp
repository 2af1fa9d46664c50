/*
 * Keeps a control's list of actions and its state flags, and turns a finger's touch sequence into
 * highlighting and control events. touchDown starts tracking, drag exit and enter flip whether the
 * finger is inside, and touchUp or touchCancel ends the touch; calls out of that order return
 * without effect. Each real state change calls stateDidChange.
 */
#include "platform/ui/Control.h"

namespace ui {

Control::Control(Rect frame) : View(frame) {}

void Control::addTarget(ControlEvents events, Action action) {
  // An empty action is dropped, so sending never calls an empty function.
  if (action) targets_.push_back({events, std::move(action)});
}

bool Control::hasActions(ControlEvents events) const {
  for (const auto& t : targets_) {
    if (intersects(t.events, events)) return true;
  }
  return false;
}

void Control::sendActionsForControlEvents(ControlEvents events) {
  auto keep = weak_from_this().lock();  // an action may take the control off screen
  // Actions run from a copy, so one that adds or removes targets does not disturb this loop.
  std::vector<Target> targets = targets_;
  for (auto& t : targets) {
    if (intersects(t.events, events)) t.action(*this);
  }
}

void Control::setEnabled(bool enabled) {
  // Setting the current value returns early, so stateDidChange runs only on a real change.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

ControlState Control::state() const {
  ControlState s = ControlState::Normal;
  if (highlighted_) s = s | ControlState::Highlighted;
  if (!enabled_) s = s | ControlState::Disabled;
  if (selected_) s = s | ControlState::Selected;
  return s;
}

void Control::touchDown(Point) {
  // A disabled control does not start tracking, so the later calls of this touch return early as
  // well.
  if (!enabled_) return;
  tracking_ = true;
  inside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvents::TouchDown);
}

void Control::touchDragExit() {
  if (!tracking_ || !inside_) return;
  inside_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEvents::TouchDragExit);
}

void Control::touchDragEnter() {
  if (!tracking_ || inside_) return;
  inside_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvents::TouchDragEnter);
}

void Control::touchUp(Point location) {
  if (!tracking_) return;
  // Tracking and highlighting end before any action runs, so the actions see the control at rest.
  tracking_ = false;
  setHighlighted(false);
  if (inside_) {
    auto keep = weak_from_this().lock();
    // Runs before the touch-up-inside actions, so a value control has already changed when they
    // read it.
    touchEndedInside(location);
    sendActionsForControlEvents(ControlEvents::TouchUpInside);
  } else {
    sendActionsForControlEvents(ControlEvents::TouchUpOutside);
  }
}

void Control::touchCancel() {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(ControlEvents::TouchCancel);
}

}  // namespace ui
