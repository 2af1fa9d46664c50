/*
 * Builds the hot-chat row's fixed layout once and lets setGroup refill it for each group shown.
 */
#include "friends/HotChatCell.h"

#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

HotChatCell::HotChatCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 48, 48));
  headImageView_->setImage(ui::Image::named(kPlaceholderLogo));
  contentView()->addSubview(headImageView_);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 24, 220, 24));
  titleLabel_->setFont(ui::Font::systemFont(16));
  titleLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(titleLabel_);
}

void HotChatCell::setGroup(const DBUserGroupModel& group) {
  // A missing name sets empty text, so a reused row does not keep the previous group's title.
  titleLabel_->setText(group.groupName.value_or(""));
  // A missing logo is passed on as an empty URL, with the placeholder image given as the fallback.
  platform::imaging::setImageWithURL(*headImageView_, group.groupLogo.value_or(""), ui::Image::named(kPlaceholderLogo));
}
