/*
 * Builds the chat input's text view: the constructor applies the chat look and subscribes to
 * text-change notices, redrawing only when the notice names this view. Line counts come from text
 * length and a per-device line width, not from layout.
 */
#include "chatkit/XHMessageTextView.h"

#include <any>
#include <memory>

#include "platform/device/Device.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextInput.h"

XHMessageTextView::XHMessageTextView(ui::Rect frame) : ui::TextView(frame) { setup(); }

void XHMessageTextView::setup() {
  // The observation ends with the view, so the callback never outlives it.
  textDidChange_ = platform::NotificationCenter::defaultCenter().addObserver(
      ui::kTextViewTextDidChangeNotification, [this](const platform::Notification& notification) {
        // The notice's userInfo must hold the sender as a shared_ptr<ui::View>; anything else
        // makes any_cast give null and the notice is ignored.
        const auto* sender = std::any_cast<std::shared_ptr<ui::View>>(&notification.userInfo);
        if (sender != nullptr && sender->get() == this) setNeedsDisplay();
      });
  setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  setScrollIndicatorInsets({10, 0, 10, 8});
  setContentInset({});
  setScrollEnabled(true);
  setScrollsToTop(false);
  setUserInteractionEnabled(true);
  setFont(ui::Font::systemFont(16));
  setTextColor(ui::Color::blackColor());
  setBackgroundColor(ui::Color::whiteColor());
  setKeyboardType(ui::KeyboardType::Default);
  setReturnKeyType(ui::ReturnKeyType::Default);
  setTextAlignment(ui::TextAlignment::Left);
}

long XHMessageTextView::maxCharactersPerLine() {
  return platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone ? 33 : 109;
}

long XHMessageTextView::numberOfLinesForMessage(std::string_view text) {
  // Integer division: a 70-unit text on a phone gives 70 / 33 = 2, plus one is 3 lines; empty text
  // gives 1.
  return static_cast<long>(ui::textLength(text)) / maxCharactersPerLine() + 1;
}
