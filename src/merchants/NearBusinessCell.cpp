/*
 * Builds one row of the other-shops list: a name label sized to its text, a member-count label, a
 * right-aligned distance label and three offer marks that start hidden. setGroupData copies the
 * store, shortens the name and measures its width with widthWithString. It then places the marks
 * the store's giftType entries call for in a run after the name. The name's frame must therefore
 * be set before the marks are laid out.
 */
#include "merchants/NearBusinessCell.h"

#include "merchants/ShortName.h"
#include "platform/json/Json.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

namespace {

// kNameX is also the left edge of the count label, so the name and the count line up.
constexpr double kNameX = 12;
constexpr double kNameY = 11;
constexpr double kNameHeight = 21;
constexpr double kNameFontSize = 16;
constexpr double kMarkSide = 16;
constexpr double kMarkY = 14;
constexpr double kMarkGap = 8;

// Whether an offer entry is 1, written as a number or as text.
bool offered(const platform::JsonAny& offers, const char* key) {
  // A missing giftType, or one that is not an object, shows no mark.
  if (!offers || !offers->is_object()) return false;
  const auto entry = offers->find(key);
  if (entry == offers->end()) return false;
  // The number is compared as a double, so 1 and 1.0 count while 0, 2 or 0.5 do not.
  if (entry->is_number()) return entry->get<double>() == 1;
  // Text goes through intValue, so "1" shows the mark.
  if (entry->is_string()) return platform::number_text::intValue(entry->get<std::string>()) == 1;
  // A boolean counts as its own value, so true also shows the mark.
  if (entry->is_boolean()) return entry->get<bool>();
  return false;
}

// Each mark starts hidden at x 0 on the marks' row; setGroupData gives it an x only when it is
// shown.
std::shared_ptr<ui::ImageView> mark(const char* image) {
  auto view = std::make_shared<ui::ImageView>(ui::Image::named(image));
  view->setFrame({0, kMarkY, kMarkSide, kMarkSide});
  view->setHidden(true);
  return view;
}

}  // namespace

NearBusinessCell::NearBusinessCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  setBackgroundColor(ui::Color::clearColor());
  // The width stays 0 until setGroupData measures the name.
  nameLabel_ = std::make_shared<ui::Label>(ui::Rect(kNameX, kNameY, 0, kNameHeight));
  nameLabel_->setFont(ui::Font::systemFont(kNameFontSize));
  nameLabel_->setTextColor(color::colorFromHexRGB("333333"));
  contentView()->addSubview(nameLabel_);
  countLabel_ = std::make_shared<ui::Label>(ui::Rect(kNameX, 40, 150, 20));
  countLabel_->setFont(ui::Font::systemFont(13));
  countLabel_->setTextColor(color::colorFromHexRGB("999999"));
  contentView()->addSubview(countLabel_);
  distanceLabel_ = std::make_shared<ui::Label>(ui::Rect(200, 40, 108, 20));
  distanceLabel_->setFont(ui::Font::systemFont(13));
  distanceLabel_->setTextColor(color::colorFromHexRGB("999999"));
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(distanceLabel_);
  quanImageView_ = mark("icon_quan");
  zheImageView_ = mark("icon_zhe");
  zengImageView_ = mark("icon_zeng");
  // The three marks are added once here and reused for every store the row later shows.
  for (const auto& view : {quanImageView_, zheImageView_, zengImageView_}) contentView()->addSubview(view);
}

void NearBusinessCell::setGroupData(const ChatGroupSayData& store) {
  groupData_ = store;
  // A store without a group name gives the empty text.
  const std::string name = short_name::shortened(store.groupName.value_or(""), kNameCharacters);
  const ui::Font font = ui::Font::systemFont(kNameFontSize);
  nameLabel_->setFont(font);
  // The font is set again just before measuring, so the width matches the font the label draws
  // with.
  nameLabel_->setFrame({kNameX, kNameY, widthWithString(name, font), kNameHeight});
  nameLabel_->setText(name);
  countLabel_->setText("成员:" + store.peopleNum.value_or("") + "人");
  distanceLabel_->setText(store.distance.value_or(""));

  // The shown marks follow the name in the order coupon, discount, gift; a hidden one takes no room.
  double x = kNameX + nameLabel_->frame().width() + kMarkGap;
  // Each mark is paired with its giftType key. For a name 100 wide, x starts at 12 + 100 + 8 =
  // 120. With the coupon hidden and the discount and gift shown, the discount sits at 120 and the
  // gift at 144.
  const std::pair<const std::shared_ptr<ui::ImageView>*, const char*> marks[] = {
      {&quanImageView_, "haveCoupon"}, {&zheImageView_, "haveDis"}, {&zengImageView_, "haveGif"}};
  for (const auto& [view, key] : marks) {
    const bool shown = offered(store.giftType, key);
    (*view)->setHidden(!shown);
    // A hidden mark keeps its old frame but does not move x on.
    if (!shown) continue;
    (*view)->setFrame({x, kMarkY, kMarkSide, kMarkSide});
    x += kMarkSide + kMarkGap;
  }
}

// The text is measured in a throwaway label bounded far beyond any row, so the width is not cut to
// the cell.
double NearBusinessCell::widthWithString(const std::string& text, const ui::Font& font) {
  ui::Label measure;
  measure.setFont(font);
  measure.setText(text);
  return measure.sizeThatFits({1e6, 1e6}).width;
}
