/*
 * Keeps each scroll view's keyboard state in one Attachment stored on it under a single key:
 * setters create it on first use, and getters read without creating it and give empty or 0.
 * Setting up registers four keyboard observers whose callbacks hold the scroll view weakly, and
 * with panControl it installs one drag target that checks a switch on every event. Will-show and
 * will-hide pass the notification's frame, curve and duration to keyboardWillChange, and did-show
 * finds the view carrying the keyboard. The drag moves that view and, on release, animates it off
 * screen or back. Removal drops the observer tokens and turns the drag's switch off.
 */
#include "chatkit/ScrollViewXHkeyboardControl.h"

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

namespace xh_keyboard_control {
namespace {

// The one key the getters and setters share on the scroll view.
constexpr const char* kAttachmentKey = "XHkeyboardControl";

// The platform names its keyboard view after what it is, as the phone's own keyboard class carries "Keyboard"
// in its name; the view that carries it on and off the screen does not.
constexpr const char* kKeyboardClassNamePart = "Keyboard";

// Everything tracked for one scroll view; the scroll view owns it through the associated object,
// so it lives as long as the scroll view keeps it.
struct Attachment {
  std::shared_ptr<ui::View> keyboardView;
  std::function<void()> keyboardWillBeDismissed;
  std::function<void()> keyboardDidHide;
  std::function<void(bool)> keyboardDidChange;
  std::function<void(ui::Point)> keyboardDidScrollToPoint;
  std::function<void(ui::Point)> keyboardWillSnapBackToPoint;
  KeyboardWillChange keyboardWillChange;
  float messageInputBarHeight = 0;
  // The keyboard view's y when a drag began; also where a dismissed keyboard is put back.
  float previousKeyboardY = 0;
  // One token per observation, appended by each set-up, so two set-ups hold eight; the removal
  // clears them all.
  std::vector<platform::ObserverToken> observers;
  // The drag's target is added to the pan recognizer once and stays; this switch stands for adding and
  // removing it, since the recognizer keeps its targets for as long as it lives.
  bool panTargetAdded = false;
  // Whether the drag closure was ever added; this keeps a second set-up from adding another.
  bool panTargetInstalled = false;
};

// Never creates state, so reading a scroll view that was never set yields the defaults.
const Attachment* findAttachment(const ui::ScrollView& scrollView) {
  return static_cast<const Attachment*>(scrollView.associatedObject(kAttachmentKey).get());
}

// The reference points into the shared_ptr the scroll view now keeps, so it stays valid while that
// associated object is not replaced.
Attachment& attachment(ui::ScrollView& scrollView) {
  if (auto* found = static_cast<Attachment*>(scrollView.associatedObject(kAttachmentKey).get())) return *found;
  auto made = std::make_shared<Attachment>();
  scrollView.setAssociatedObject(kAttachmentKey, made);
  return *made;
}

// Requires the scroll view to be owned by a shared_ptr.
std::weak_ptr<ui::ScrollView> weakScrollView(ui::ScrollView& scrollView) {
  return std::static_pointer_cast<ui::ScrollView>(scrollView.shared_from_this());
}

using Handler = void (*)(ui::ScrollView&, const platform::Notification&);

// The scroll view keeps the observers, so a strong capture would keep it alive; once it is gone,
// the callback does nothing.
platform::NotificationCenter::Callback onScrollView(ui::ScrollView& scrollView, Handler handler) {
  return [weak = weakScrollView(scrollView), handler](const platform::Notification& notification) {
    if (auto scroll = weak.lock()) handler(*scroll, notification);
  };
}

// A scroll view that edits text (a text view) gives its keyboard up; any other has none to give.
void resignFirstResponder(ui::ScrollView& scrollView) {
  if (auto* input = dynamic_cast<ui::TextInput*>(&scrollView)) input->resignFirstResponder();
}

// x is always set to 0 and the size kept: (5, 300, 375, 260) with y 400 becomes (0, 400, 375,
// 260).
ui::Rect withY(const ui::Rect& frame, double y) { return {0, y, frame.width(), frame.height()}; }

}  // namespace

std::shared_ptr<ui::View> keyboardView(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardView : nullptr;
}
void setKeyboardView(ui::ScrollView& scrollView, std::shared_ptr<ui::View> view) {
  attachment(scrollView).keyboardView = std::move(view);
}

std::function<void()> keyboardWillBeDismissed(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardWillBeDismissed : nullptr;
}
void setKeyboardWillBeDismissed(ui::ScrollView& scrollView, std::function<void()> block) {
  attachment(scrollView).keyboardWillBeDismissed = std::move(block);
}

std::function<void()> keyboardDidHide(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardDidHide : nullptr;
}
void setKeyboardDidHide(ui::ScrollView& scrollView, std::function<void()> block) {
  attachment(scrollView).keyboardDidHide = std::move(block);
}

std::function<void(bool)> keyboardDidChange(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardDidChange : nullptr;
}
void setKeyboardDidChange(ui::ScrollView& scrollView, std::function<void(bool)> block) {
  attachment(scrollView).keyboardDidChange = std::move(block);
}

std::function<void(ui::Point)> keyboardDidScrollToPoint(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardDidScrollToPoint : nullptr;
}
void setKeyboardDidScrollToPoint(ui::ScrollView& scrollView, std::function<void(ui::Point)> block) {
  attachment(scrollView).keyboardDidScrollToPoint = std::move(block);
}

std::function<void(ui::Point)> keyboardWillSnapBackToPoint(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardWillSnapBackToPoint : nullptr;
}
void setKeyboardWillSnapBackToPoint(ui::ScrollView& scrollView, std::function<void(ui::Point)> block) {
  attachment(scrollView).keyboardWillSnapBackToPoint = std::move(block);
}

KeyboardWillChange keyboardWillChange(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->keyboardWillChange : nullptr;
}
void setKeyboardWillChange(ui::ScrollView& scrollView, KeyboardWillChange block) {
  attachment(scrollView).keyboardWillChange = std::move(block);
}

double messageInputBarHeight(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->messageInputBarHeight : 0;
}
void setMessageInputBarHeight(ui::ScrollView& scrollView, double height) {
  attachment(scrollView).messageInputBarHeight = static_cast<float>(height);
}

double previousKeyboardY(const ui::ScrollView& scrollView) {
  const Attachment* found = findAttachment(scrollView);
  return found ? found->previousKeyboardY : 0;
}
void setPreviousKeyboardY(ui::ScrollView& scrollView, double y) {
  attachment(scrollView).previousKeyboardY = static_cast<float>(y);
}

void setupPanGestureControlKeyboardHide(ui::ScrollView& scrollView, bool panControl) {
  Attachment& state = attachment(scrollView);
  auto& center = platform::NotificationCenter::defaultCenter();
  state.observers.push_back(center.addObserver(ui::kKeyboardWillShowNotification,
                                               onScrollView(scrollView, handleWillShowKeyboardNotification)));
  state.observers.push_back(center.addObserver(ui::kKeyboardWillHideNotification,
                                               onScrollView(scrollView, handleWillHideKeyboardNotification)));
  state.observers.push_back(center.addObserver(ui::kKeyboardDidShowNotification,
                                               onScrollView(scrollView, handleKeyboardWillShowHideNotification)));
  state.observers.push_back(center.addObserver(ui::kKeyboardDidHideNotification,
                                               onScrollView(scrollView, handleKeyboardWillShowHideNotification)));
  // Without panControl only the notifications are observed.
  if (!panControl) return;
  state.panTargetAdded = true;
  // Later set-ups only turn the switch back on, and the closure already installed reads it.
  if (state.panTargetInstalled) return;
  state.panTargetInstalled = true;
  // The closure checks the switch on every event, so the removal can disable the drag without
  // taking the target off.
  scrollView.panGestureRecognizer()->addTarget([weak = weakScrollView(scrollView)](ui::GestureRecognizer& recognizer) {
    auto scroll = weak.lock();
    if (!scroll) return;
    const Attachment* found = findAttachment(*scroll);
    if (found && found->panTargetAdded) handlePanGesture(*scroll, recognizer);
  });
}

void disSetupPanGestureControlKeyboardHide(ui::ScrollView& scrollView, bool panControl) {
  Attachment& state = attachment(scrollView);
  // Clears the tokens of every set-up so far, whatever panControl is.
  state.observers.clear();
  // Without panControl the drag keeps moving the keyboard after the removal.
  if (panControl) state.panTargetAdded = false;
}

void handleWillShowKeyboardNotification(ui::ScrollView& scrollView, const platform::Notification& notification) {
  // A drag dismissal leaves the view hidden, so each new show unhides it first.
  if (auto keyboard = keyboardView(scrollView)) keyboard->setHidden(false);
  keyboardWillShowHide(scrollView, notification);
}

void handleWillHideKeyboardNotification(ui::ScrollView& scrollView, const platform::Notification& notification) {
  keyboardWillShowHide(scrollView, notification);
}

void keyboardWillShowHide(ui::ScrollView& scrollView, const platform::Notification& notification) {
  // A notification without the keyboard's facts reads as zeros, as missing values do on the phone.
  const auto* info = std::any_cast<ui::KeyboardInfo>(&notification.userInfo);
  const ui::Rect endFrame = info ? info->frameEnd : ui::Rect{};
  const long curve = info ? info->animationCurve : 0;
  const double duration = info ? info->animationDuration : 0;
  if (auto block = keyboardWillChange(scrollView)) {
    // showing is true only for will-show; will-hide passes false.
    block(endFrame, animationOptionsForCurve(curve), duration, notification.name == ui::kKeyboardWillShowNotification);
  }
}

void handleKeyboardWillShowHideNotification(ui::ScrollView& scrollView, const platform::Notification& notification) {
  // Keeps the scroll view alive while the block runs, even if the block drops its other owners.
  auto keep = scrollView.shared_from_this();
  bool didShow = false;
  if (notification.name == ui::kKeyboardDidShowNotification) {
    auto keyboard = findKeyboard();
    // Replaced on every did-show, and set to null when no keyboard is found.
    setKeyboardView(scrollView, keyboard ? keyboard->superview() : nullptr);
    if (auto view = keyboardView(scrollView)) view->setHidden(false);
    didShow = true;
  } else {
    // Also unhidden on hiding, so a view hidden by a drag is not left hidden for the next show.
    if (auto view = keyboardView(scrollView)) view->setHidden(false);
    resignFirstResponder(scrollView);
  }
  if (auto block = keyboardDidChange(scrollView)) block(didShow);
}

void handlePanGesture(ui::ScrollView& scrollView, ui::GestureRecognizer& recognizer) {
  auto keyboard = keyboardView(scrollView);
  // Nothing moves until a did-show has found a visible keyboard view.
  if (!keyboard || keyboard->isHidden()) return;
  auto keep = std::static_pointer_cast<ui::ScrollView>(scrollView.shared_from_this());
  const double screenHeight = ui::Screen::mainBounds().height();
  auto window = ui::Application::shared().keyWindow();
  const double y = recognizer.locationInView(window.get()).y;
  const auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
  // A recognizer that is not a pan reads as 0 speed, so its release always snaps back.
  const double velocityY = pan ? pan->velocityInView().y : 0;
  const double barHeight = messageInputBarHeight(scrollView);
  const ui::Rect frame = keyboard->frame();

  switch (recognizer.state()) {
    case ui::GestureState::Began:
      setPreviousKeyboardY(scrollView, frame.y());
      return;
    case ui::GestureState::Ended: {
      const double previous = previousKeyboardY(scrollView);
      // Dismisses only when moving down at release and below where the drag began: with a start of
      // 400 and the keyboard now at 450, a speed of 120 throws it off, while a speed of -50 snaps
      // it back to 400.
      if (velocityY > 0 && frame.y() > previous) {
        ui::View::animate(
            0.3, 0, ui::AnimationOptions::CurveEaseOut,
            [&] {
              // Moving its top to the screen's height puts the keyboard just below the screen.
              keyboard->setFrame(withY(frame, screenHeight));
              if (auto block = keyboardWillBeDismissed(scrollView)) block();
            },
            [keyboard, keep](bool) {
              keyboard->setHidden(true);
              // While hidden, the view goes back to where the drag began, so the next show does
              // not start off screen.
              keyboard->setFrame(withY(keyboard->frame(), previousKeyboardY(*keep)));
              resignFirstResponder(*keep);
              if (auto block = keyboardDidHide(*keep)) block();
            });
      } else {
        ui::View::animate(0.2, 0, ui::AnimationOptions::CurveEaseOut, [&] {
          // Reports the y it returns to before moving it there.
          if (auto block = keyboardWillSnapBackToPoint(scrollView)) block({0, previous});
          keyboard->setFrame(withY(frame, previous));
        });
      }
      return;
    }
    default: {
      const double previous = previousKeyboardY(scrollView);
      const double spot = y + barHeight;
      // The finger, with the bar above it, has not reached the keyboard, and the keyboard has not moved.
      if (spot <= frame.y() && frame.y() == previous) return;
      // The keyboard never rises above its start or sinks past the screen: with a start of 400 and
      // a bar of 50, a finger at 380 gives 430, a finger at 300 gives 400 and, on an 812-high
      // screen, a finger at 900 gives 812.
      const double newY = std::min(std::max(spot, previous), screenHeight);
      keyboard->setFrame(withY(frame, newY));
      if (auto block = keyboardDidScrollToPoint(scrollView)) block({0, newY});
      return;
    }
  }
}

ui::AnimationOptions animationOptionsForCurve(long curve) {
  switch (curve) {
    case 0:
      return ui::AnimationOptions::CurveEaseInOut;
    case 1:
      return ui::AnimationOptions::CurveEaseIn;
    case 2:
      return ui::AnimationOptions::CurveEaseOut;
    case 3:
      return ui::AnimationOptions::CurveLinear;
    default:
      return ui::AnimationOptions::None;
  }
}

std::shared_ptr<ui::View> findKeyboard() {
  const auto windows = ui::Application::shared().windows();
  // Stops at the first window that holds a match.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto found = findKeyboardInView(**it)) return found;
  }
  return nullptr;
}

std::shared_ptr<ui::View> findKeyboardInView(const ui::View& view) {
  for (const auto& subview : view.subviews()) {
    // A substring match on the class name; a view is checked before its own subviews.
    if (subview->className().find(kKeyboardClassNamePart) != std::string::npos) return subview;
    if (auto found = findKeyboardInView(*subview)) return found;
  }
  return nullptr;
}

}  // namespace xh_keyboard_control
