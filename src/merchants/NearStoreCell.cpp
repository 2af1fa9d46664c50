/*
 * Builds one row of the nearby store list and fills it from a NearStoreModel. The constructor lays
 * out the logo, the labels, five stars and three hidden offer marks. setStoreModel keeps the
 * model, then sets the texts and the name's width, calls setStar, and finally places the shown
 * marks after the name. setStar reads the kept model, so it reflects a store only after
 * setStoreModel. starImages turns the score text into five picture names.
 */
#include "merchants/NearStoreCell.h"

#include <cstdio>

#include "merchants/MerchantRowParts.h"
#include "merchants/ShortName.h"
#include "platform/imaging/WebImage.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"

namespace {

constexpr double kNearStoreNameY = 10;
constexpr double kNearStoreNameHeight = 21;
constexpr double kNearStoreStarSide = 14;
constexpr double kNearStoreStarStep = 16;

// The mark is added to the row's content view hidden and at x 0; setStoreModel moves it when it is
// shown.
std::shared_ptr<ui::ImageView> nearStoreMark(ui::TableViewCell& row, const char* image) {
  auto view = std::make_shared<ui::ImageView>(ui::Image::named(image));
  view->setFrame({0, NearStoreCell::kMarkY, NearStoreCell::kMarkSide, NearStoreCell::kMarkSide});
  view->setHidden(true);
  row.contentView()->addSubview(view);
  return view;
}

}  // namespace

NearStoreCell::NearStoreCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  headImageView_ = merchant_row::addLogo(*this, {10, 17, 50, 50}, kPlaceholderLogo);
  nameLabel_ = merchant_row::addLabel(*this, {kNameX, kNearStoreNameY, 0, kNearStoreNameHeight}, kNameFontSize,
                                      "333333", "store.name");
  distanceLabel_ = merchant_row::addLabel(*this, {220, 10, 90, 21}, 12, "999999");
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  // The stars sit 16 apart from kNameX (69, 85, 101, 117, 133) and are 14 wide, leaving 2 points
  // between them.
  for (size_t i = 0; i < starImageViewArray_.size(); ++i) {
    auto star = std::make_shared<ui::ImageView>(ui::Image::named(kEmptyStar));
    star->setFrame({kNameX + kNearStoreStarStep * static_cast<double>(i), 37, kNearStoreStarSide, kNearStoreStarSide});
    contentView()->addSubview(star);
    starImageViewArray_[i] = star;
  }
  // The recommendation text starts at x 153, just past the fifth star, which ends at 147.
  praiseLabel_ = merchant_row::addLabel(*this, {kNameX + 84, 34, 100, 20}, 12, "999999");
  typeLabel_ = merchant_row::addLabel(*this, {kNameX, 56, 110, 20}, 12, "999999");
  ticketLabel_ = merchant_row::addLabel(*this, {180, 56, 130, 20}, 12, "ff6600");
  ticketLabel_->setTextAlignment(ui::TextAlignment::Right);
  quanImageView_ = nearStoreMark(*this, "icon_quan");
  zheImageView_ = nearStoreMark(*this, "icon_zhe");
  zengImageView_ = nearStoreMark(*this, "icon_zeng");
}

void NearStoreCell::setStoreModel(const NearStoreModel& store) {
  storeModel_ = store;
  // Only a non-empty logo address starts an image load.
  if (const std::string logo = store.logo.value_or(""); !logo.empty()) {
    platform::imaging::setImageWithURL(*headImageView_, logo, ui::Image::named(kPlaceholderLogo));
  }

  const std::string name = short_name::shortened(store.sname.value_or(""), kNameCharacters);
  const ui::Font font = ui::Font::systemFont(kNameFontSize);
  // The width is measured in kNameFontSize, the size the constructor gave the label.
  nameLabel_->setFrame({kNameX, kNearStoreNameY, widthWithString(name, font), kNearStoreNameHeight});
  nameLabel_->setText(name);
  typeLabel_->setText(store.categlory.value_or(""));

  // A float's widest value has 39 digits before the point.
  char distance[64];
  // A distance of 123.456 shows as "123.46m".
  std::snprintf(distance, sizeof distance, "%.2fm", static_cast<double>(store.distance));
  distanceLabel_->setText(distance);

  // The coupon count comes from the promotion text through intValue. A count of 0 picks the
  // no-coupons text; "3" gives the count text with 3.
  const int32_t coupons = platform::number_text::intValue(store.promotion.value_or(""));
  char tickets[64];
  if (coupons != 0) {
    std::snprintf(tickets, sizeof tickets, "共%d张优惠券", coupons);
  } else {
    std::snprintf(tickets, sizeof tickets, "暂无优惠券");
  }
  ticketLabel_->setText(tickets);

  char praise[32];
  // The recommendation count is printed as a whole number ahead of its suffix.
  std::snprintf(praise, sizeof praise, "%d人推荐", store.recommend);
  praiseLabel_->setText(praise);

  // This runs after storeModel_ is assigned, because setStar reads the kept model rather than the
  // argument.
  setStar();

  // Only the value 1 shows a mark; a hidden mark takes no room on the line.
  double x = nameLabel_->frame().maxX() + kMarkGap;
  // The marks run in the order coupon, discount, gift. For a name 80 wide, x starts at 69 + 80 + 8
  // = 157, so two shown marks sit at 157 and 181.
  const std::pair<const std::shared_ptr<ui::ImageView>*, int32_t> marks[] = {
      {&quanImageView_, store.haveCoupon}, {&zheImageView_, store.haveDis}, {&zengImageView_, store.haveGif}};
  for (const auto& [view, flag] : marks) {
    (*view)->setHidden(flag != 1);
    if (flag != 1) continue;
    (*view)->setFrame({x, kMarkY, kMarkSide, kMarkSide});
    x += kMarkSide + kMarkGap;
  }
}

// For "45", whole is 4 and the remainder is 5, giving four full stars and a half fifth. For "37",
// whole is 3 and the remainder 7, giving three full and two empty stars, since only a remainder of
// exactly 5 gives a half. A score of 50 or more fills all five.
std::array<std::string, 5> NearStoreCell::starImages(const std::optional<std::string>& servicestar) {
  const int32_t score = platform::number_text::intValue(servicestar.value_or(""));
  const int32_t whole = score / 10;
  std::array<std::string, 5> images;
  for (int32_t i = 0; i < 5; ++i) {
    if (i < whole) {
      images[static_cast<size_t>(i)] = kFullStar;
    } else if (i == whole && score % 10 == 5) {
      images[static_cast<size_t>(i)] = kHalfStar;
    } else {
      images[static_cast<size_t>(i)] = kEmptyStar;
    }
  }
  return images;
}

void NearStoreCell::setStar() {
  // Without a kept model, the score text passed on is the empty text.
  const auto images = starImages(storeModel_ ? storeModel_->servicestar : std::nullopt);
  for (size_t i = 0; i < starImageViewArray_.size(); ++i) starImageViewArray_[i]->setImage(ui::Image::named(images[i]));
}

// The text is measured in a throwaway label bounded far beyond the row, so the width is the text's
// own width.
double NearStoreCell::widthWithString(const std::string& text, const ui::Font& font) {
  ui::Label measure;
  measure.setFont(font);
  measure.setText(text);
  return measure.sizeThatFits({1e6, 1e6}).width;
}
