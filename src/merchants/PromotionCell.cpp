/*
 * Builds the coupon row's three subviews once, at fixed frames, in the constructor. setTicketModel
 * then fills them from a ticket and keeps a copy of it for later reads through ticketModel().
 */
#include "merchants/PromotionCell.h"

#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

// The reuse identifier is fixed, so every coupon row shares one reuse pool.
PromotionCell::PromotionCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "cellIdentifier") {
  typeImageView_ = std::make_shared<ui::ImageView>(ui::Rect(12, 17.5, 40, 40));
  contentView()->addSubview(typeImageView_);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(64, 16, 220, 22));
  titleLabel_->setFont(ui::Font::systemFont(16));
  titleLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(titleLabel_);
  picketNumLabel_ = std::make_shared<ui::Label>(ui::Rect(64, 42, 220, 18));
  picketNumLabel_->setFont(ui::Font::systemFont(13));
  picketNumLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(picketNumLabel_);
}

void PromotionCell::setTicketModel(const BusinessTicketModel& ticket) {
  ticketModel_ = ticket;
  titleLabel_->setText(ticket.Title.value_or(""));
  // The claimed-count suffix is always appended, so a ticket without PickedNum still shows the
  // suffix with no number before it.
  picketNumLabel_->setText(ticket.PickedNum.value_or("") + "人已领取");
  const char* picture = nullptr;
  // Only the values 1, 2 and 3 pick a picture; any other value leaves picture null.
  switch (platform::number_text::intValue(ticket.TemplateType.value_or(""))) {
    case 1:
      picture = "icon_8quan";
      break;
    case 2:
      picture = "icon_8zhe";
      break;
    case 3:
      picture = "icon_8zeng";
      break;
    default:
      break;
  }
  // A null image clears the picture, so a reused row does not keep the previous coupon's icon.
  typeImageView_->setImage(picture ? ui::Image::named(picture) : nullptr);
}
