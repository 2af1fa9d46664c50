/*
 * Lays out one followed-merchant row in fixed frames and fills it from an AttentionBusinessModel.
 * The rating text, counted in tenths of a star, is turned into five picture names by starImages,
 * and setStar puts them on the five star views. setBusinessModel keeps a copy of the merchant so
 * that setStar can be called again later.
 */
#include "merchants/AttentionBusinessCell.h"

#include "merchants/MerchantRowParts.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"

AttentionBusinessCell::AttentionBusinessCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  headImageView_ = merchant_row::addLogo(*this, {12, 12, 60, 60}, kPlaceholderLogo);
  busineNameLabel_ = merchant_row::addLabel(*this, {84, 12, 160, 22}, 16, "333333", "followed.name");
  addressLabel_ = merchant_row::addLabel(*this, {84, 36, 160, 18}, 13, "999999", "followed.trade");
  evaluationLabel_ = merchant_row::addLabel(*this, {208, 56, 100, 18}, 12, "ef9649", "followed.recommend");
  evaluationLabel_->setTextAlignment(ui::TextAlignment::Right);
  onlineCountLabel_ = merchant_row::addLabel(*this, {248, 12, 60, 18}, 12, "999999");
  onlineCountLabel_->setTextAlignment(ui::TextAlignment::Right);
  distanceLabel_ = merchant_row::addLabel(*this, {248, 34, 60, 18}, 12, "999999");
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  // The five stars sit 16 points apart and show grey until a merchant is set.
  for (int i = 0; i < 5; ++i) {
    auto star = std::make_shared<ui::ImageView>(ui::Rect(84 + 16 * i, 58, 14, 14));
    star->setImage(ui::Image::named(kGrayStar));
    contentView()->addSubview(star);
    starImageViewArray_.push_back(star);
  }
}

std::array<std::string, 5> AttentionBusinessCell::starImages(const std::optional<std::string>& storeStar) {
  // Worked example: "35" gives whole 3, so stars 0 to 2 are orange, star 3 is a half star because
  // 35 % 10 is 5, and star 4 is grey. "47" gives four orange stars and one grey one, and 50 or
  // more makes all five orange.
  const int32_t tenths = platform::number_text::intValue(storeStar.value_or(""));
  const int32_t whole = tenths / 10;
  std::array<std::string, 5> stars;
  for (int32_t i = 0; i < 5; ++i) {
    if (i < whole) {
      stars[static_cast<size_t>(i)] = kOrangeStar;
    } else if (i == whole && tenths % 10 == 5) {
      stars[static_cast<size_t>(i)] = kHalfStar;
    } else {
      stars[static_cast<size_t>(i)] = kGrayStar;
    }
  }
  return stars;
}

void AttentionBusinessCell::setStar() {
  // With no merchant kept, the rating passed on is absent.
  const auto stars = starImages(businessModel_ ? businessModel_->StoreStar : std::nullopt);
  for (size_t i = 0; i < starImageViewArray_.size() && i < stars.size(); ++i) {
    starImageViewArray_[i]->setImage(ui::Image::named(stars[i]));
  }
}

void AttentionBusinessCell::setBusinessModel(const AttentionBusinessModel& business) {
  businessModel_ = business;
  merchant_row::showPicture(*headImageView_, business.LogoUrl.value_or(""), kPlaceholderLogo);
  busineNameLabel_->setText(business.BusinessName.value_or(""));
  addressLabel_->setText(business.TradeTypeName.value_or(""));
  // A merchant with no recommend count shows "0人推荐".
  evaluationLabel_->setText(business.Recommend.value_or("0") + "人推荐");
  setStar();
}
