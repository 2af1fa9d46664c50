/*
 * Builds the inbox row from the screen width: a round avatar, name and message labels, a status
 * label, and refuse and accept buttons. It fills the row from a stored friend message. The friend
 * state picks one of two looks. A pending request shows its buttons with the status hidden. An
 * answered one hides the buttons and names its outcome, and showButtons keeps the two looks
 * exclusive.
 */
#include "friends/NewFriendCell.h"

#include <string>

#include "core/chat/Message.h"
#include "platform/imaging/WebImage.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"
#include "views/ViewSetBorder.h"

namespace {

// Makes one answer button with a white 14-point title, a background given as hex and 4-point
// rounded corners.
std::shared_ptr<ui::Button> answerButton(ui::Rect frame, const char* title, const char* color) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setTitle(title, ui::ControlState::Normal);
  button->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  button->titleLabel()->setFont(ui::Font::systemFont(14));
  button->setBackgroundColor(color::colorFromHexRGB(color));
  set_border::setborderCornerRadius(*button, 4);
  return button;
}

}  // namespace

NewFriendCell::NewFriendCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  // Positions follow the width read once here. On a 375-point screen the text labels are 155 wide,
  // refuse starts at 249 and accept at 309, with 6 points between them.
  const double width = ui::Screen::mainBounds().size.width;
  photoImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 60, 60));
  contentView()->addSubview(photoImageView_);
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(84, 18, width - 220, 22));
  nameLabel_->setFont(ui::Font::systemFont(16));
  nameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nameLabel_);
  msgLabel_ = std::make_shared<ui::Label>(ui::Rect(84, 46, width - 220, 20));
  msgLabel_->setFont(ui::Font::systemFont(13));
  msgLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(msgLabel_);
  statusLabel_ = std::make_shared<ui::Label>(ui::Rect(width - 90, 32, 78, 20));
  statusLabel_->setFont(ui::Font::systemFont(14));
  statusLabel_->setTextColor(color::colorFromHexRGB("999999"));
  statusLabel_->setTextAlignment(ui::TextAlignment::Right);
  statusLabel_->setHidden(true);
  contentView()->addSubview(statusLabel_);
  denyButton_ = answerButton(ui::Rect(width - 126, 27, 54, 30), "拒绝", "bbbbbb");
  contentView()->addSubview(denyButton_);
  acceptButton_ = answerButton(ui::Rect(width - 66, 27, 54, 30), "接受", "55b700");
  contentView()->addSubview(acceptButton_);
}

// Status label and buttons share the right edge: on 375 points the label spans 285–363 and the
// buttons 249–363. Exactly one of them is therefore visible.
void NewFriendCell::showButtons(bool shown) {
  denyButton_->setHidden(!shown);
  acceptButton_->setHidden(!shown);
  statusLabel_->setHidden(shown);
}

void NewFriendCell::configNewFriendData(const platform::storage::StoredObject& message) {
  platform::imaging::setImageWithURL(*photoImageView_, message.get(Message::senderLogo).value_or(""),
                                     ui::Image::named("img_head_mr2"));
  nameLabel_->setText(message.get(Message::senderName).value_or(""));
  const std::string body = message.get(Message::msgBody).value_or("");
  // An empty body shows the default request text in the states that show the request. State 8
  // shows the body itself even when empty.
  const std::string request = body.empty() ? std::string(kDefaultRequestText) : body;
  // The status is stored as text; a missing one is parsed from an empty string.
  const long long state = platform::number_text::longLongValue(message.get(Message::friendStatus).value_or(""));
  // Only pending rows get no tap highlight, since the inbox opens nothing when they are tapped.
  setSelectionStyle(state == 0 ? ui::TableViewCellSelectionStyle::None : ui::TableViewCellSelectionStyle::Gray);
  switch (state) {
    case 0:
      msgLabel_->setText(request);
      showButtons(true);
      break;
    case -1:
      msgLabel_->setText("对方已同意您的好友请求");
      showButtons(false);
      statusLabel_->setText("已是好友");
      break;
    case -2:
      msgLabel_->setText("对方拒绝添加您为好友");
      showButtons(false);
      statusLabel_->setText("已被拒绝");
      break;
    case 11:
      msgLabel_->setText(request);
      showButtons(false);
      statusLabel_->setText("已添加");
      break;
    case 12:
      msgLabel_->setText(request);
      showButtons(false);
      statusLabel_->setText("已拒绝");
      break;
    case 8:
      msgLabel_->setText(body);
      showButtons(false);
      statusLabel_->setText("已过期");
      break;
    default:
      break;
  }
}
