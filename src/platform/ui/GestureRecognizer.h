// Gesture recognizers attached to views. Touches are not simulated: the test helpers and the program deliver a
// recognised gesture to a view's recognizer (see Interaction.h), which then calls its actions. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

// A recognizer's delegate; it answers only the questions whose interfaces below it also takes.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
};

// A delegate that decides whether a recognised gesture may begin.
class GestureRecognizerShouldBegin {
 public:
  virtual ~GestureRecognizerShouldBegin() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) = 0;
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer() = default;
  virtual ~GestureRecognizer() = default;

  // Actions run in the order they were added, each time the state changes while recognising.
  void addTarget(Action action) { actions_.push_back(std::move(action)); }
  // Calls `method` on `target` while the target lives; the recognizer does not keep it alive.
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
    std::weak_ptr<T> weak = target;
    addTarget([weak, method](GestureRecognizer& r) {
      if (auto t = weak.lock()) ((*t).*method)(r);
    });
  }
  void removeAllTargets() { actions_.clear(); }

  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // The view it is attached to; null when none.
  View* view() const { return view_; }
  // Not kept alive by the recognizer.
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { delegate_ = delegate; }
  // Where the gesture is, in `view`'s coordinates (the window's when null).
  Point locationInView(const View* view) const;

  // Whether a recognised gesture may begin now: enabled, attached, and allowed by the delegate when it answers.
  virtual bool shouldBegin();
  // Moves to `state` with the gesture at `location` (in the attached view's coordinates) and calls the actions.
  void deliver(GestureState state, Point location);

 private:
  friend class View;
  std::vector<Action> actions_;
  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  View* view_ = nullptr;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  Point location_;
};

}  // namespace ui
