/*
 * Builds a fixed-size card with a picture on the left and two text lines to its right. The static
 * factory fills a new card from optional parts and leaves the rest as the constructor made it.
 */
#include "merchants/PromotionItemView.h"

#include "views/ColorHexRGB.h"

// The card is 300 by 60: the picture takes 10 to 50 across, and both labels start at 60 and run
// 230 wide.
PromotionItemView::PromotionItemView() : ui::View(ui::Rect(0, 0, 300, 60)) {
  promotionImageView_ = std::make_shared<ui::ImageView>(ui::Rect(10, 10, 40, 40));
  addSubview(promotionImageView_);
  sourceTypeLabel_ = std::make_shared<ui::Label>(ui::Rect(60, 10, 230, 18));
  sourceTypeLabel_->setFont(ui::Font::systemFont(12));
  sourceTypeLabel_->setTextColor(color::colorFromHexRGB("999999"));
  addSubview(sourceTypeLabel_);
  promotionMsgLabel_ = std::make_shared<ui::Label>(ui::Rect(60, 30, 230, 20));
  promotionMsgLabel_->setFont(ui::Font::systemFont(14));
  promotionMsgLabel_->setTextColor(color::colorFromHexRGB("333333"));
  addSubview(promotionMsgLabel_);
}

// Only makes the default card; all filling is left to promotionItemViewWithImage.
std::shared_ptr<PromotionItemView> PromotionItemView::promotinItemView() {
  return std::make_shared<PromotionItemView>();
}

std::shared_ptr<PromotionItemView> PromotionItemView::promotionItemViewWithImage(
    ui::ImagePtr image, const std::optional<std::string>& sourceType, const std::optional<std::string>& message) {
  auto card = promotinItemView();
  // A null image leaves the image view without a picture.
  if (image) card->promotionImageView_->setImage(std::move(image));
  // The message is written only together with a source, so a message given without a source is
  // dropped.
  if (sourceType) {
    card->sourceTypeLabel_->setText(*sourceType);
    card->promotionMsgLabel_->setText(message.value_or(""));
  }
  return card;
}
