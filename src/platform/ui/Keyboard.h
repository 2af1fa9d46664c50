// The on-screen keyboard, one per Process. It rises when a text field or text view becomes first responder
// and goes down when the first responder resigns with no other taking its place, or a view that takes no typing
// becomes first responder in its place (a message row showing the edit menu), posting on the Process's
// notification centre, as the phone does, the will-show (or will-hide) notification at once and the
// did-show (or did-hide) one when its animation has run (kAnimationDuration on the Process clock; at once with
// animations disabled). Each carries a KeyboardInfo as its user info, and the keyboard's own view moves over
// that time, so that what follows the announcement rides on it. Moving the focus from one text input to another
// keeps the keyboard up and posts will-show and did-show again. A first responder that leaves its window (its
// screen popped or dismissed, the view or a superview removed) resigns, and the keyboard goes with it. Main
// thread.
#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace platform {
class Process;
}

namespace ui {

class View;
class Window;
class KeyboardView;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";

// The user info of the keyboard's notifications: where it comes from and goes to (window coordinates), and
// the curve (the platform's number: 7 for the keyboard's own) and seconds of its animation.
struct KeyboardInfo {
  Rect frameBegin;
  Rect frameEnd;
  long animationCurve = 0;
  double animationDuration = 0;
};

class Keyboard {
 public:
  static constexpr double kAnimationDuration = 0.25;
  static constexpr long kAnimationCurve = 7;
  static constexpr double kDefaultHeight = 216;

  static Keyboard& shared();

  bool isVisible() const { return visible_; }
  // Where the keyboard is while up, or would come to rest, at the bottom of the main screen.
  Rect frame() const;
  double height() const { return height_; }
  void setHeight(double height) { height_ = height; }
  // The first responder: the text input that has the keyboard, or a view that took the focus without keys;
  // null when none.
  std::shared_ptr<View> firstResponder() const { return responder_.lock(); }
  // The keyboard's own view, made when the keyboard first rises (null before): a host view holding a
  // KeyboardView, in a window of its own that the application lists after its others and never makes key. The
  // keyboard moves the host to its frame as it rises and below the screen as it goes down, over the time it
  // announces; a screen that drags the keyboard by hand moves and hides the host itself. The window stands over
  // the screens, under the system's sheets and alerts (ScreenPicture.h).
  std::shared_ptr<View> hostView() const { return host_; }
  // The keys in the host; null before the keyboard first rose.
  std::shared_ptr<KeyboardView> keyboardView() const;

  // For text inputs. Makes `view` the first responder after the one before it resigned; false when that one
  // refused.
  bool takeFocus(View& view);
  // For a view that becomes first responder without taking typing (a message row that shows the edit menu): the
  // input that had the keyboard resigns and the keyboard goes down. False when that input keeps the keyboard, or
  // the view is in no window. The view gives the focus up with releaseFocus.
  bool takeFocusWithoutKeys(View& view);
  // `view` has begun editing: the keyboard rises (or stays) for it.
  void didTakeFocus(View& view);
  // `view` has stopped being first responder: the keyboard goes down unless another input is taking over.
  void releaseFocus(View& view);
  // The first responder, when it lies in `subtree`, resigns: the subtree is leaving its window. An input cannot
  // keep the keyboard then, whatever its delegate answers.
  void resignWithin(const View& subtree);
  // Whether the first responder is being made to resign (its delegate's answer does not hold it).
  bool isForcingResignation() const { return forcing_; }

 private:
  friend class platform::Process;
  Keyboard() = default;
  Rect hiddenFrame() const;
  void post(const char* willName, const char* didName, Rect from, Rect to);
  // Moves the keys from `from` to `to` (window coordinates) with the announced curve and time.
  void placeHost(Rect from, Rect to);

  double height_ = kDefaultHeight;
  bool visible_ = false;
  bool transferring_ = false;
  bool forcing_ = false;
  std::weak_ptr<View> responder_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> host_;
};

}  // namespace ui
