/*
 * Builds a conversation row from the screen's width and fills it from a stored Conversation
 * record. The conversation type picks the avatar source and how the last message is worded. The
 * time, unread dot and pinned tint follow from other fields. configMessageLabel is the shared path
 * for every message line except the new-friends row, and it highlights a media tag.
 */
#include "views/PrivateMessageCell.h"

#include <array>

#include "Utils/DateUtils.h"
#include "Utils/StringUtils.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Conversation.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"
#include "views/ViewSetBorder.h"

namespace {

constexpr double kPrivateMessageDot = 10;
// A room's row tells a member's joining without naming the sender.
constexpr const char* kPrivateMessageJoined = "加入热聊";

}  // namespace

// Frames come from the screen width, not the cell's. On a 375-point screen the name spans x 72–245
// and the right-aligned time 247–363, so the two never overlap.
PrivateMessageCell::PrivateMessageCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  const double width = ui::Screen::mainBounds().size.width;
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 48, 48));
  contentView()->addSubview(headImageView_);
  // The dot sits over the avatar's top-right corner: the avatar covers x 12–60 and the dot 50–60.
  maskView_ = std::make_shared<ui::View>(ui::Rect(50, 12, kPrivateMessageDot, kPrivateMessageDot));
  maskView_->setBackgroundColor(color::colorFromHexRGB("ff3b30"));
  contentView()->addSubview(maskView_);
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 14, width - 72 - 130, 22));
  nameLabel_->setFont(ui::Font::systemFont(16));
  nameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nameLabel_);
  timeLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 128, 16, 116, 18));
  timeLabel_->setFont(ui::Font::systemFont(12));
  timeLabel_->setTextColor(color::colorFromHexRGB("999999"));
  timeLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(timeLabel_);
  msgLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 40, width - 72 - 12, 20));
  msgLabel_->setFont(ui::Font::systemFont(14));
  msgLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(msgLabel_);
}

void PrivateMessageCell::awakeFromNib() {
  // Half the 10-point height, a radius of 5, makes the dot a circle.
  set_border::setborderCornerRadius(*maskView_, static_cast<float>(maskView_->frame().height() / 2));
}

void PrivateMessageCell::configCellData(const platform::storage::StoredObject& conversation) {
  // A record without a type is shown as a single chat.
  const int64_t type = conversation.get(Conversation::convType).value_or(kConversationTypeSingleChat);
  const std::string name = conversation.get(Conversation::convName).value_or("");
  const std::string lastMsg = conversation.get(Conversation::lastMsg).value_or("");
  const std::string logo = conversation.get(Conversation::logo).value_or("");
  nameLabel_->setText(name);
  if (type == kConversationTypeNewFriends) {
    headImageView_->setImage(ui::Image::named(kNewFriendAvatar));
    // Plain text: the new-friends row never gets tag highlighting.
    msgLabel_->setText(lastMsg);
  } else if (type == kConversationTypeGroup) {
    platform::imaging::setImageWithURL(*headImageView_, logo, ui::Image::named(kRoomPlaceholder));
    if (lastMsg.empty()) {
      // Cleared explicitly so a reused row does not keep an earlier conversation's line.
      msgLabel_->setText("");
    } else if (lastMsg.find(kPrivateMessageJoined) != std::string::npos) {
      configMessageLabel(lastMsg);
    } else {
      configMessageLabel(string_utils::replaceEmpty(conversation.get(Conversation::senderName)) + ": " + lastMsg);
    }
  } else {
    platform::imaging::setImageWithURL(*headImageView_, logo, ui::Image::named(kUserPlaceholder));
    configMessageLabel(lastMsg);
  }

  const auto time = string_utils::dateFromString(conversation.get(Conversation::lastMsgTime).value_or(""));
  timeLabel_->setText(time ? date_utils::formattedDateDescription(*time) : std::string());
  // A missing unread count counts as 0, so the dot shows only from one unread message up.
  maskView_->setHidden(conversation.get(Conversation::unreadCount).value_or(0) < 1);
  // Set either way, so only rows whose isOnTop is exactly 1 are tinted, and a reused row loses an
  // earlier tint.
  setBackgroundColor(conversation.get(Conversation::isOnTop).value_or(0) == 1 ? color::colorFromHexRGB(kPinnedColor)
                                                                              : ui::Color::clearColor());
}

void PrivateMessageCell::configMessageLabel(const std::string& text) {
  static constexpr std::array<const char*, 3> kTags = {kMessagePreviewVoice, kMessagePreviewImage, kMessagePreviewCard};
  // Stops at the first tag found; text with none of them falls through to plain text.
  for (const char* tag : kTags) {
    if (text.find(tag) != std::string::npos) {
      msgLabel_->setAttributedText(string_utils::attributedMsgText(text, tag));
      return;
    }
  }
  msgLabel_->setText(text);
}
