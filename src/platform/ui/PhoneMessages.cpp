/*
 * Shows incoming text messages as a banner in a phone-level window and offers a message's code
 * above the keyboard. The constructor subscribes to message arrival and keyboard show and hide
 * notifications, keeping the tokens as members. show() replaces the banner, restarts its timer and
 * places the offer if the keyboard is already up. placeOffer checks that the focused field wants a
 * code and puts the offer in the keyboard host view's superview, animating with the keys when they
 * are appearing.
 */
#include "platform/ui/PhoneMessages.h"

#include <any>
#include <chrono>
#include <cstdint>

#include "platform/device/TextMessageInbox.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardCodeOffer.h"
#include "platform/ui/MessageBanner.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// A field for a code: a text field that asks for the number pad, as a code field does (a phone number asks for
// the telephone pad).
bool editsACode(const View* view) {
  // A null view fails the cast just as a non-TextField does, so neither counts as a code field.
  const auto* field = dynamic_cast<const TextField*>(view);
  return field != nullptr && field->keyboardType() == KeyboardType::NumberPad;
}

}  // namespace

PhoneMessages& PhoneMessages::shared() { return platform::Process::current().singleton<PhoneMessages>(); }

PhoneMessages::PhoneMessages() {
  platform::NotificationCenter& centre = platform::Process::current().notificationCenter();
  arrivals_ =
      centre.addObserver(platform::TextMessageInbox::kMessageDidArrive, [this](const platform::Notification& n) {
        // The pointer form of any_cast yields null instead of throwing, so notifications without a
        // TextMessage payload are ignored.
        if (const auto* message = std::any_cast<platform::TextMessage>(&n.userInfo)) show(*message);
      });
  keyboardShows_ = centre.addObserver(kKeyboardWillShowNotification, [this](const platform::Notification& n) {
    // Uses the keys' final frame, so the offer ends up above where the keyboard lands, not where
    // it starts.
    if (const auto* info = std::any_cast<KeyboardInfo>(&n.userInfo)) placeOffer(info->frameEnd.y(), true);
  });
  keyboardHides_ = centre.addObserver(kKeyboardWillHideNotification, [this](const platform::Notification&) {
    if (offer_) offer_->setHidden(true);
  });
}

std::shared_ptr<MessageBanner> PhoneMessages::banner() const {
  // A banner still held while its window is hidden is reported as none.
  return banner_ && bannerWindow_ && !bannerWindow_->isHidden() ? banner_ : nullptr;
}

std::shared_ptr<KeyboardCodeOffer> PhoneMessages::codeOffer() const {
  // The offer counts only while it is unhidden and attached to a superview.
  return offer_ && !offer_->isHidden() && offer_->superview() ? offer_ : nullptr;
}

void PhoneMessages::show(const platform::TextMessage& message) {
  const Rect screen = Screen::mainBounds();
  if (!bannerWindow_) {
    bannerWindow_ = std::make_shared<Window>(screen);
    // Only the banner takes the screen's room; elsewhere the app under it is reached.
    bannerWindow_->setBackgroundColor(Color::clearColor());
    // The phone's own, over the app's alerts and sheets too.
    bannerWindow_->setLevel(WindowLevel::Phone);
    Application::shared().addWindow(bannerWindow_);
  }
  // The earlier banner leaves before the new one is added, so only the newest message shows.
  if (banner_) banner_->removeFromSuperview();
  banner_ = std::make_shared<MessageBanner>(screen.width(), message);
  bannerWindow_->addSubview(banner_);
  bannerWindow_->setHidden(false);
  // Cancelling the pending timeout stops an earlier message from hiding this banner early, giving
  // each new banner the full kBannerSeconds.
  bannerEnds_.cancel();
  const auto shown = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kBannerSeconds));
  bannerEnds_ = platform::Process::current().mainLoop().postAfter(shown, [this] { hideBanner(); });
  // A code field being edited is offered the code at once, as the keyboard's strip follows the messages.
  Keyboard& keyboard = Keyboard::shared();
  // The keyboard is already in place, so the offer is set at the keys' current top without
  // animation.
  if (keyboard.isVisible()) placeOffer(keyboard.frame().y(), false);
}

void PhoneMessages::hideBanner() {
  // The window is only hidden, not released, so the next show() reuses it.
  if (banner_) banner_->removeFromSuperview();
  banner_.reset();
  if (bannerWindow_) bannerWindow_->setHidden(true);
}

void PhoneMessages::placeOffer(double keysTop, bool animated) {
  Keyboard& keyboard = Keyboard::shared();
  const auto responder = keyboard.firstResponder();
  const auto host = keyboard.hostView();
  const auto code = platform::TextMessageInbox::shared().offeredCode();
  // The offer is taken away and nothing else happens when the host has no superview, no code is on
  // offer, or the focused responder is not a number-pad text field.
  if (!host || !host->superview() || !code || !editsACode(responder.get())) {
    if (offer_) offer_->setHidden(true);
    return;
  }
  const Rect screen = Screen::mainBounds();
  if (!offer_) {
    // The tap handler looks up the first responder when tapped, not the one present when the offer
    // was made. It reaches the offer through shared() rather than capturing this.
    offer_ = std::make_shared<KeyboardCodeOffer>(screen.width(), [](const std::string& typed) {
      Keyboard& keys = Keyboard::shared();
      auto* input = dynamic_cast<TextInput*>(keys.firstResponder().get());
      // If focus has moved to something that cannot take text, the tap does nothing.
      if (input == nullptr) return;
      input->insertText(typed);
      if (auto shown = PhoneMessages::shared().offer_) shown->setHidden(true);
    });
  }
  // The offer is moved into the host's superview only when it lives elsewhere, so repeated
  // placements don't re-add it.
  if (offer_->superview() != host->superview()) host->superview()->addSubview(offer_);
  offer_->offer(*code);
  offer_->setHidden(false);
  // Full screen width, with its bottom edge exactly at keysTop.
  const Rect to{0, keysTop - KeyboardCodeOffer::kHeight, screen.width(), KeyboardCodeOffer::kHeight};
  if (!animated) {
    offer_->setFrame(to);
    return;
  }
  // Rides with the keys: the same curve and time, begun with them.
  const Rect from = host->presentationFrame();
  // Starts just above the keys' current on-screen position, so offer and keys move together from
  // the same place.
  offer_->setFrame({0, from.y() - KeyboardCodeOffer::kHeight, screen.width(), KeyboardCodeOffer::kHeight});
  // The keyboard's curve is shifted left 16 bits into the options value, so the offer uses the
  // keys' curve.
  const auto options = static_cast<AnimationOptions>(static_cast<uint32_t>(Keyboard::kAnimationCurve) << 16);
  View::animate(Keyboard::kAnimationDuration, 0, options, [&] { offer_->setFrame(to); });
}

}  // namespace ui
