// What the phone itself shows of the text messages that reach it (platform/device/TextMessageInbox.h), over any
// app: each message as a banner near the top of the screen for a few seconds (the newest in place of the one
// before), and, while a field for a code is being edited (a text field that asks for the number pad), the code
// of a fresh message offered above the keyboard's keys, a tap on it typing it into the field. The banner stands
// in a window of the phone's own over every window of the app, its alerts and sheets included; the offer in the
// keyboard's. One per Process, begun with the application. Main thread.
#pragma once

#include <memory>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"

namespace platform {
class Process;
struct TextMessage;
}  // namespace platform

namespace ui {

class View;
class Window;
class MessageBanner;
class KeyboardCodeOffer;

class PhoneMessages {
 public:
  static constexpr double kBannerSeconds = 5;

  static PhoneMessages& shared();

  // The banner showing now; null when none does.
  std::shared_ptr<MessageBanner> banner() const;
  // The keyboard's offer of a code while it shows; null when none does.
  std::shared_ptr<KeyboardCodeOffer> codeOffer() const;

 private:
  friend class platform::Process;
  PhoneMessages();
  void show(const platform::TextMessage& message);
  void hideBanner();
  // Shows the offer above the keys going to `keysTop` (window coordinates) when the input being edited is a
  // field for a code and a fresh message carries one, else takes it away.
  void placeOffer(double keysTop, bool animated);

  std::shared_ptr<Window> bannerWindow_;
  std::shared_ptr<MessageBanner> banner_;
  platform::TaskHandle bannerEnds_;
  std::shared_ptr<KeyboardCodeOffer> offer_;
  platform::ObserverToken arrivals_;
  platform::ObserverToken keyboardShows_;
  platform::ObserverToken keyboardHides_;
};

}  // namespace ui
