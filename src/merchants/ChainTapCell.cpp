#include "merchants/ChainTapCell.h"

#include "platform/ui/Image.h"

// Builds a category row: a 4-wide marker image along the left edge and a centred name beside it.
// Both are placed from the content view's size on each layout.
ChainTapCell::ChainTapCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      nameLabel_(std::make_shared<ui::Label>()),
      orangeImage_(std::make_shared<ui::ImageView>(ui::Image::named(kMarkerImage))) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  nameLabel_->setFont(ui::Font::systemFont(14));
  nameLabel_->setTextColor(ui::Color::rgb255(51, 51, 51));
  nameLabel_->setTextAlignment(ui::TextAlignment::Center);
  nameLabel_->setBackgroundColor(ui::Color::clearColor());
  contentView()->addSubview(orangeImage_);
  contentView()->addSubview(nameLabel_);
}

void ChainTapCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  orangeImage_->setFrame({0, 0, 4, area.height()});
  // Starts 8 in, past the marker, and keeps 8 off the right side, so its width is the row's width
  // less 16.
  nameLabel_->setFrame({8, 0, area.width() - 16, area.height()});
}
