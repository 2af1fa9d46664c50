/*
 * Builds one nearby hot-chat row. Every part is laid out once in the constructor from the main
 * screen's width: the logo on the left, name and category in the middle, and distance and count
 * right-aligned in a 76-wide column near the right edge. setChatModel() copies the room and writes
 * its fields into those labels.
 */
#include "chat/NearHotChatCell.h"

#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"

namespace {

// Makes one label with a font size and a hex text colour, the only settings the row's labels
// differ in.
std::shared_ptr<ui::Label> nearHotChatLabel(ui::Rect frame, double size, const char* color) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(ui::Font::systemFont(size));
  label->setTextColor(color::colorFromHexRGB(color));
  return label;
}

}  // namespace

NearHotChatCell::NearHotChatCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  const double width = ui::Screen::mainBounds().size.width;
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 48, 48));
  headImageView_->setImage(ui::Image::named(kPlaceholderLogo));
  contentView()->addSubview(headImageView_);
  // The width leaves room for the right column: on a 375-wide screen the name gets 375 - 72 - 90 =
  // 213.
  chatNameLabel_ = nearHotChatLabel({72, 12, width - 72 - 90, 22}, 16, "333333");
  contentView()->addSubview(chatNameLabel_);
  chatTypeLabel_ = nearHotChatLabel({72, 40, 60, 20}, 12, "fe6600");
  contentView()->addSubview(chatTypeLabel_);
  activityLabel_ = nearHotChatLabel({136, 40, width - 136 - 90, 20}, 12, "999999");
  activityLabel_->setText("热聊中");
  contentView()->addSubview(activityLabel_);
  distanceLabel_ = nearHotChatLabel({width - 88, 14, 76, 18}, 12, "999999");
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(distanceLabel_);
  peopleCountLabel_ = nearHotChatLabel({width - 88, 40, 76, 18}, 12, "999999");
  peopleCountLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(peopleCountLabel_);
}

void NearHotChatCell::setChatModel(const FindHotChatModel& chatModel) {
  chatModel_ = chatModel;
  // The picture is loaded from the room's address only when the address is present and not empty,
  // with the placeholder shown until it arrives.
  if (chatModel_.groupLogo && !chatModel_.groupLogo->empty()) {
    platform::imaging::setImageWithURL(*headImageView_, *chatModel_.groupLogo, ui::Image::named(kPlaceholderLogo));
  }
  // Missing fields show as empty text rather than keeping the previous room's.
  chatNameLabel_->setText(chatModel_.groupName.value_or(""));
  chatTypeLabel_->setText(chatModel_.chatTypeName.value_or(""));
  distanceLabel_->setText(chatModel_.distance.value_or(""));
  peopleCountLabel_->setText(chatModel_.peopleNum.value_or(""));
}
