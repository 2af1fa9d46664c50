/*
 * Builds a fixed-height strip with a small centred caption over a centred button. offer() stores a
 * code and shows it as the button's title, and a tap on the button hands the stored code to the
 * callback given at construction.
 */
#include "platform/ui/KeyboardCodeOffer.h"

#include <utility>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace ui {

KeyboardCodeOffer::KeyboardCodeOffer(double screenWidth, std::function<void(const std::string& code)> use)
    : View(Rect(0, 0, screenWidth, kHeight)), use_(std::move(use)) {
  // The keyboard's own grey, a shade lighter than its keys' background, with the offer in the middle.
  setBackgroundColor(Color::rgb255(209, 213, 219));
  auto from = std::make_shared<Label>(Rect(0, 2, screenWidth, 12));
  from->setFont(Font::systemFont(9));
  from->setTextColor(Color::withWhite(0.35, 1));
  from->setTextAlignment(TextAlignment::Center);
  from->setText("来自“信息”");
  addSubview(from);
  // The button spans the middle half of the strip. On a 320-point screen it starts at x 80 and is
  // 160 wide.
  button_ = std::make_shared<Button>(Rect(screenWidth / 4, 14, screenWidth / 2, 20));
  button_->setTitleColor(Color::blackColor(), ControlState::Normal);
  button_->titleLabel()->setFont(Font::boldSystemFont(15));
  button_->setAccessibilityIdentifier("keyboard.code");
  button_->addTarget(ControlEvents::TouchUpInside, [this](Control&) {
    // A tap does nothing before any code is offered, or when no callback was given.
    if (use_ && !code_.empty()) use_(code_);
  });
  addSubview(button_);
}

void KeyboardCodeOffer::offer(const std::string& code) {
  code_ = code;
  button_->setTitle(code, ControlState::Normal);
}

}  // namespace ui
