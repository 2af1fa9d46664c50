#include "merchants/AttentionBusinessCell.h"

#include "platform/imaging/WebImage.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

namespace {

std::shared_ptr<ui::Label> label(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  return view;
}

}  // namespace

AttentionBusinessCell::AttentionBusinessCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 60, 60));
  headImageView_->setImage(ui::Image::named(kPlaceholderLogo));
  contentView()->addSubview(headImageView_);
  busineNameLabel_ = label({84, 12, 160, 22}, 16, "333333");
  busineNameLabel_->setAccessibilityIdentifier("followed.name");
  contentView()->addSubview(busineNameLabel_);
  addressLabel_ = label({84, 36, 160, 18}, 13, "999999");
  addressLabel_->setAccessibilityIdentifier("followed.trade");
  contentView()->addSubview(addressLabel_);
  evaluationLabel_ = label({208, 56, 100, 18}, 12, "ef9649");
  evaluationLabel_->setTextAlignment(ui::TextAlignment::Right);
  evaluationLabel_->setAccessibilityIdentifier("followed.recommend");
  contentView()->addSubview(evaluationLabel_);
  onlineCountLabel_ = label({248, 12, 60, 18}, 12, "999999");
  onlineCountLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(onlineCountLabel_);
  distanceLabel_ = label({248, 34, 60, 18}, 12, "999999");
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(distanceLabel_);
  for (int i = 0; i < 5; ++i) {
    auto star = std::make_shared<ui::ImageView>(ui::Rect(84 + 16 * i, 58, 14, 14));
    star->setImage(ui::Image::named(kGrayStar));
    contentView()->addSubview(star);
    starImageViewArray_.push_back(star);
  }
}

std::array<std::string, 5> AttentionBusinessCell::starImages(const std::optional<std::string>& storeStar) {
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
  const auto stars = starImages(businessModel_ ? businessModel_->StoreStar : std::nullopt);
  for (size_t i = 0; i < starImageViewArray_.size() && i < stars.size(); ++i) {
    starImageViewArray_[i]->setImage(ui::Image::named(stars[i]));
  }
}

void AttentionBusinessCell::setBusinessModel(const AttentionBusinessModel& business) {
  businessModel_ = business;
  const auto placeholder = ui::Image::named(kPlaceholderLogo);
  if (const std::string logo = business.LogoUrl.value_or(""); !logo.empty()) {
    platform::imaging::setImageWithURL(*headImageView_, logo, placeholder);
  } else {
    // Forgetting the address also drops the answer of a load started for the merchant shown before.
    headImageView_->setImageURL("");
    headImageView_->setImage(placeholder);
  }
  busineNameLabel_->setText(business.BusinessName.value_or(""));
  addressLabel_->setText(business.TradeTypeName.value_or(""));
  evaluationLabel_->setText(business.Recommend.value_or("0") + "人推荐");
  setStar();
}
