/*
 * Lays out a phone-contact row with a name, a number and a centred state label. It fills them for
 * each contact, choosing the state label's text and colour from the contact's sortOrder.
 */
#include "friends/LocalPhoneCell.h"

#include "views/ColorHexRGB.h"

LocalPhoneCell::LocalPhoneCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 8, 200, 22));
  nameLabel_->setFont(ui::Font::systemFont(16));
  nameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nameLabel_);
  phoneLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 31, 200, 18));
  phoneLabel_->setFont(ui::Font::systemFont(13));
  phoneLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(phoneLabel_);
  // The state label starts at x 230, right of the 200-point name and number columns, which end at
  // 215.
  addedLabel_ = std::make_shared<ui::Label>(ui::Rect(230, 16, 60, 25));
  addedLabel_->setFont(ui::Font::systemFont(14));
  addedLabel_->setTextAlignment(ui::TextAlignment::Center);
  contentView()->addSubview(addedLabel_);
}

void LocalPhoneCell::configWithData(const AddressBookModel& contact) {
  nameLabel_->setText(contact.name);
  phoneLabel_->setText(contact.tel);
  // Each known match result sets text and colour together, so a reused row never mixes one state's
  // text with another's colour.
  switch (contact.sortOrder) {
    case AddressBookModel::kSortFriend:
      addedLabel_->setText("已添加");
      // Grey for an existing friend, green for someone to invite, red for a registered user to
      // add.
      addedLabel_->setTextColor(ui::Color::withWhite(0.416, 1));
      break;
    case AddressBookModel::kSortUnregistered:
      addedLabel_->setText("邀请");
      addedLabel_->setTextColor(ui::Color::rgba(0.424, 0.737, 0.553));
      break;
    case AddressBookModel::kSortRegistered:
      addedLabel_->setText("添加");
      addedLabel_->setTextColor(ui::Color::redColor());
      break;
    default:
      break;
  }
}
