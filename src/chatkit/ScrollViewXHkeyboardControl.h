// Keyboard tracking for any scroll view (in the app, the chat screens' message table): the keyboard's show and
// hide notifications become calls of blocks that the screen keeps on the scroll view, and, when switched on, a
// drag on the scroll view pulls the keyboard's own view down with the finger and, on letting go, throws it off
// the screen or snaps it back. The screen switches the tracking on as it appears and off as it disappears, with
// the same drag switch both times.
//
// The scroll view keeps its blocks, its bar height and the keyboard view it last found for as long as it lives
// (a value never set reads as empty, a number as 0). Blocks run on the main thread with the scroll view still
// alive; the notifications and the drag hold it weakly. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"

namespace xh_keyboard_control {

// The keyboard's end frame (window coordinates), the animation options of its curve, its seconds, and whether
// it is showing.
using KeyboardWillChange =
    std::function<void(ui::Rect endFrame, ui::AnimationOptions options, double duration, bool showing)>;

// --- What the scroll view keeps.
// The view that holds the keyboard, found when the keyboard did show; null before and when none was found.
std::shared_ptr<ui::View> keyboardView(const ui::ScrollView& scrollView);
void setKeyboardView(ui::ScrollView& scrollView, std::shared_ptr<ui::View> view);
// A drag threw the keyboard down and its dismissal animation begins.
std::function<void()> keyboardWillBeDismissed(const ui::ScrollView& scrollView);
void setKeyboardWillBeDismissed(ui::ScrollView& scrollView, std::function<void()> block);
// The dismissal animation after a drag has ended.
std::function<void()> keyboardDidHide(const ui::ScrollView& scrollView);
void setKeyboardDidHide(ui::ScrollView& scrollView, std::function<void()> block);
// The keyboard did show (true) or did hide (false).
std::function<void(bool)> keyboardDidChange(const ui::ScrollView& scrollView);
void setKeyboardDidChange(ui::ScrollView& scrollView, std::function<void(bool)> block);
// A drag moved the keyboard: (0, its new top y) in window coordinates.
std::function<void(ui::Point)> keyboardDidScrollToPoint(const ui::ScrollView& scrollView);
void setKeyboardDidScrollToPoint(ui::ScrollView& scrollView, std::function<void(ui::Point)> block);
// A drag ended without dismissing: (0, the y the keyboard returns to).
std::function<void(ui::Point)> keyboardWillSnapBackToPoint(const ui::ScrollView& scrollView);
void setKeyboardWillSnapBackToPoint(ui::ScrollView& scrollView, std::function<void(ui::Point)> block);
// The keyboard is about to show or hide.
KeyboardWillChange keyboardWillChange(const ui::ScrollView& scrollView);
void setKeyboardWillChange(ui::ScrollView& scrollView, KeyboardWillChange block);
// The height of the bar that rides on the keyboard, set by the screen; kept in single precision.
double messageInputBarHeight(const ui::ScrollView& scrollView);
void setMessageInputBarHeight(ui::ScrollView& scrollView, double height);
// The keyboard view's y when the current drag began; kept in single precision.
double previousKeyboardY(const ui::ScrollView& scrollView);
void setPreviousKeyboardY(ui::ScrollView& scrollView, double y);

// --- Tracking on and off. Setting up observes the keyboard's will-show, will-hide, did-show and did-hide
// notifications from any sender; with `panControl` the scroll view's own drag also moves the keyboard. The
// removal ends every observation the set-ups made and, with `panControl`, the drag's part. Setting up twice
// without the removal observes twice, and each notification then reaches the handlers twice: screens pair the
// two calls.
void setupPanGestureControlKeyboardHide(ui::ScrollView& scrollView, bool panControl);
void disSetupPanGestureControlKeyboardHide(ui::ScrollView& scrollView, bool panControl);

// --- The handlers, as the notifications and the drag call them.
// Will show: the keyboard view, when there is one, is unhidden; then keyboardWillShowHide.
void handleWillShowKeyboardNotification(ui::ScrollView& scrollView, const platform::Notification& notification);
void handleWillHideKeyboardNotification(ui::ScrollView& scrollView, const platform::Notification& notification);
// Did show or did hide: finds the keyboard view on showing, unhides it, resigns the scroll view's keyboard on
// hiding, then keyboardDidChange.
void handleKeyboardWillShowHideNotification(ui::ScrollView& scrollView, const platform::Notification& notification);
// keyboardWillChange with the notification's end frame, curve options and duration (zeros for a notification
// that carries none).
void keyboardWillShowHide(ui::ScrollView& scrollView, const platform::Notification& notification);
void handlePanGesture(ui::ScrollView& scrollView, ui::GestureRecognizer& recognizer);

// The animation options of a keyboard curve: 0 ease in-out, 1 ease in, 2 ease out, 3 linear; any other (the
// keyboard's own 7 among them) none.
ui::AnimationOptions animationOptionsForCurve(long curve);

// The keyboard itself: the first result of findKeyboardInView in the application's windows, from the last to
// the first; null when there is none. Its superview is the view that carries it (keyboardView).
std::shared_ptr<ui::View> findKeyboard();
// The first view under `view`, depth first in subview order, whose class name holds "Keyboard"; null when none.
std::shared_ptr<ui::View> findKeyboardInView(const ui::View& view);

}  // namespace xh_keyboard_control
