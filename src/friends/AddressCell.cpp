/*
 * Builds the fixed layout of one row of the plain address-book list: the name label above the
 * phone label on the left, and a green "添加" button on the right. The labels are filled by the
 * list's data source, not by the cell.
 */
#include "friends/AddressCell.h"

#include "views/ColorHexRGB.h"
#include "views/ViewSetBorder.h"

AddressCell::AddressCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  // The name fills the row's top (y 5 to 27) and the phone label sits below it (27 to 45), both
  // inside the 50-point row height.
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 5, 200, 22));
  nameLabel_->setFont(ui::Font::systemFont(16));
  nameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nameLabel_);
  phoneLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 27, 200, 18));
  phoneLabel_->setFont(ui::Font::systemFont(13));
  phoneLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(phoneLabel_);
  // The list acts on no row, so the button only shows.
  operateButton_ = std::make_shared<ui::Button>(ui::Rect(240, 11, 60, 28));
  operateButton_->setTitle("添加", ui::ControlState::Normal);
  operateButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  operateButton_->setBackgroundColor(color::colorFromHexRGB("55b700"));
  operateButton_->setUserInteractionEnabled(false);
  set_border::setborderCornerRadius(*operateButton_, 4);
  contentView()->addSubview(operateButton_);
}
