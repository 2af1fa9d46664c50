/*
 * Builds the points-shop row once in the constructor and refills it for each commodity; a tap on
 * the redeem button goes back to the delegate through btnClicked.
 */
#include "merchants/IntegralCell.h"

#include "merchants/MerchantRowParts.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

IntegralCell::IntegralCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // The 50-point picture sits 10 points from the top of the 70-point row, which leaves 10 points
  // below it.
  integralImageView_ = std::make_shared<ui::ImageView>(ui::Rect(12, 10, 50, 50));
  integralImageView_->setImage(ui::Image::named(kPlaceholderImage));
  contentView()->addSubview(integralImageView_);
  // The title and name labels share the text column from x 74, stacked at y 12 and y 38.
  integralNumLabel_ = merchant_row::addLabel(*this, {74, 12, 160, 22}, 16, "ef9649", "points.commodity.title");
  redeemLabel_ = merchant_row::addLabel(*this, {74, 38, 160, 20}, 14, "666666", "points.commodity.name");
  redeemButton_ = std::make_shared<ui::Button>(ui::Rect(248, 20, 60, 30));
  redeemButton_->setTitle("兑换", ui::ControlState::Normal);
  redeemButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  redeemButton_->titleLabel()->setFont(ui::Font::systemFont(14));
  redeemButton_->setBackgroundColor(color::colorFromHexRGB("ef9649"));
  redeemButton_->setCornerRadius(4);
  redeemButton_->setAccessibilityIdentifier("points.commodity.redeem");
  redeemButton_->addTarget(this, &IntegralCell::btnClicked, ui::ControlEvents::TouchUpInside);
  contentView()->addSubview(redeemButton_);
}

void IntegralCell::setCommodity(const IntegralcommodityModel& commodity) {
  merchant_row::showPicture(*integralImageView_, commodity.imgurl.value_or(""), kPlaceholderImage);
  integralNumLabel_->setText(commodity.title.value_or(""));
  redeemLabel_->setText(commodity.name.value_or(""));
}

void IntegralCell::btnClicked() {
  // The delegate is held weakly and is told only if it also takes IntegralCellRedeeming; a
  // released delegate, or one without that interface, makes the tap do nothing.
  auto listener = std::dynamic_pointer_cast<IntegralCellRedeeming>(delegate());
  if (listener) listener->currentIntegral(*this);
}
