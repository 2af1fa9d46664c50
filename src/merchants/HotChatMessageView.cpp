/*
 * Builds a line of a round avatar beside a white 14-point label, then fills them from a message or
 * from plain text.
 */
#include "merchants/HotChatMessageView.h"

#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kAvatarSide = 30;
constexpr double kMargin = 8;

}  // namespace

HotChatMessageView::HotChatMessageView(ui::Rect frame) : View(frame) {
  // Centers the 30-point avatar in the 42-point line: (42 - 30) / 2 = 6 from the top.
  const double avatarTop = (kHeight - kAvatarSide) / 2;
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(kMargin, avatarTop, kAvatarSide, kAvatarSide));
  headImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  addSubview(headImageView_);
  // Text starts at 8 + 30 + 8 = 46 and is 260 - 46 - 8 = 206 wide.
  const double textLeft = kMargin + kAvatarSide + kMargin;
  messageLabel_ = std::make_shared<ui::Label>(ui::Rect(textLeft, 0, kWidth - textLeft - kMargin, kHeight));
  messageLabel_->setFont(ui::Font::systemFont(14));
  messageLabel_->setTextColor(ui::Color::whiteColor());
  addSubview(messageLabel_);
}

void HotChatMessageView::showMessage(const DBMessageModel& message) {
  messageLabel_->setText(message.msgBody.value_or(""));
  platform::imaging::setImageWithURL(*headImageView_, message.senderLogo.value_or(""),
                                     ui::Image::named(kPlaceholderAvatar));
}

void HotChatMessageView::showText(const std::string& text) {
  messageLabel_->setText(text);
  // Both the URL and the image are cleared, so no earlier sender's avatar stays on the line.
  headImageView_->setImageURL("");
  headImageView_->setImage(nullptr);
}
