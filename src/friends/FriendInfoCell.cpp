/*
 * Builds the two labels of one user-card row: a grey title at the left and a darker value to its
 * right. Both are filled by the card's data source.
 */
#include "friends/FriendInfoCell.h"

#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"

FriendInfoCell::FriendInfoCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  const double width = ui::Screen::mainBounds().size.width;
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 12, 60, 20));
  titleLabel_->setFont(ui::Font::systemFont(15));
  titleLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(titleLabel_);
  // The value runs from x 85 to 15 points short of the screen's right edge; on a 375-wide screen
  // it is 275 wide.
  detailLabel_ = std::make_shared<ui::Label>(ui::Rect(85, 12, width - 100, 20));
  detailLabel_->setFont(ui::Font::systemFont(15));
  detailLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(detailLabel_);
}
