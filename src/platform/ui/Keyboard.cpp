#include "platform/ui/Keyboard.h"

#include <chrono>

#include "platform/runtime/Process.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace ui {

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

void Keyboard::didTakeFocus(View& view) {
  if (responder_.lock().get() != &view) return;
  const Rect from = visible_ ? frame() : hiddenFrame();
  visible_ = true;
  post(kKeyboardWillShowNotification, kKeyboardDidShowNotification, from, frame());
}

void Keyboard::releaseFocus(View& view) {
  if (responder_.lock().get() != &view) return;
  responder_.reset();
  if (transferring_ || !visible_) return;
  visible_ = false;
  post(kKeyboardWillHideNotification, kKeyboardDidHideNotification, frame(), hiddenFrame());
}

void Keyboard::post(const char* willName, const char* didName, Rect from, Rect to) {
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
