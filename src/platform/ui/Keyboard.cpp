#include "platform/ui/Keyboard.h"

#include <chrono>
#include <cstdint>

#include "platform/runtime/Process.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// The view that carries the keys (KeyboardView) on and off the screen; code that looks for the keyboard goes by
// these class names, as it would on the phone.
class PeripheralHostView : public View {
 public:
  using View::View;
};

}  // namespace

Keyboard& Keyboard::shared() { return platform::Process::current().singleton<Keyboard>(); }

Rect Keyboard::frame() const {
  const Rect screen = Screen::mainBounds();
  return {0, screen.height() - height_, screen.width(), height_};
}

Rect Keyboard::hiddenFrame() const {
  const Rect screen = Screen::mainBounds();
  return {0, screen.height(), screen.width(), height_};
}

bool Keyboard::takeFocus(View& view) {
  auto current = responder_.lock();
  if (current && current.get() != &view) {
    if (auto* input = dynamic_cast<TextInput*>(current.get())) {
      transferring_ = true;
      const bool resigned = input->resignFirstResponder();
      transferring_ = false;
      if (!resigned) return false;
    }
  }
  responder_ = view.weak_from_this();
  return true;
}

bool Keyboard::takeFocusWithoutKeys(View& view) {
  if (responder_.lock().get() == &view) return true;
  if (!view.window() || !takeFocus(view)) return false;
  // No keys for this responder: the keyboard the input before it had goes down, with its announcements.
  if (visible_) {
    visible_ = false;
    post(kKeyboardWillHideNotification, kKeyboardDidHideNotification, frame(), hiddenFrame());
  }
  return true;
}

void Keyboard::didTakeFocus(View& view) {
  if (responder_.lock().get() != &view) return;
  const Rect from = visible_ ? frame() : hiddenFrame();
  visible_ = true;
  post(kKeyboardWillShowNotification, kKeyboardDidShowNotification, from, frame());
  // The keys the input asks for: a telephone pad for a phone number, a send key for a chat.
  if (auto keys = keyboardView()) keys->showKeysFor(&view);
}

void Keyboard::releaseFocus(View& view) {
  if (responder_.lock().get() != &view) return;
  responder_.reset();
  if (transferring_ || !visible_) return;
  visible_ = false;
  post(kKeyboardWillHideNotification, kKeyboardDidHideNotification, frame(), hiddenFrame());
}

void Keyboard::resignWithin(const View& subtree) {
  auto responder = responder_.lock();
  if (!responder || !responder->isDescendantOf(subtree)) return;
  const bool outer = forcing_;
  forcing_ = true;
  if (auto* input = dynamic_cast<TextInput*>(responder.get())) {
    input->resignFirstResponder();
  } else {
    responder_.reset();  // a responder without keys has nothing to give back
  }
  forcing_ = outer;
}

void Keyboard::placeHost(Rect from, Rect to) {
  if (!host_) {
    window_ = std::make_shared<Window>(Screen::mainBounds());
    window_->setHidden(false);
    host_ = std::make_shared<PeripheralHostView>(from);
    host_->addSubview(std::make_shared<KeyboardView>(Rect(0, 0, from.width(), from.height())));
    window_->addSubview(host_);
    Application::shared().addWindow(window_);
  }
  // The keys travel as announced, from wherever they are seen now (part way down, or dragged by hand): the views
  // that follow the announcement move in the same time on the same clock, and so ride on them.
  const auto options = static_cast<AnimationOptions>(static_cast<uint32_t>(kAnimationCurve) << 16);
  View::animate(kAnimationDuration, 0, options, [&] {
    host_->setFrame(to);
    for (const auto& keys : host_->subviews()) keys->setFrame({0, 0, to.width(), to.height()});
  });
}

std::shared_ptr<KeyboardView> Keyboard::keyboardView() const {
  if (!host_) return nullptr;
  for (const auto& view : host_->subviews()) {
    if (auto keys = std::dynamic_pointer_cast<KeyboardView>(view)) return keys;
  }
  return nullptr;
}

void Keyboard::post(const char* willName, const char* didName, Rect from, Rect to) {
  // The keys and what follows their announcement (the chat's bar) start their move together, on the same clock,
  // so the followers ride on the keys in real time too, however long the receivers take to begin.
  const Animator::StartingWith together(Animator::now());
  placeHost(from, to);
  KeyboardInfo info{from, to, kAnimationCurve, kAnimationDuration};
  platform::Process& process = platform::Process::current();
  process.notificationCenter().post(willName, {}, info);
  if (!View::areAnimationsEnabled()) {
    process.notificationCenter().post(didName, {}, info);
    return;
  }
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kAnimationDuration));
  std::string name = didName;
  process.mainLoop().postAfter(delay,
                               [name, info] { platform::NotificationCenter::defaultCenter().post(name, {}, info); });
}

}  // namespace ui
