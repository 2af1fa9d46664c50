/*
 * Draws one brand row: a picture on the left and the brand's name beside it. The row is filled
 * from a JSON brand entry each time it is shown and laid out from the content view's size.
 */
#include "merchants/ChainDetailCell.h"

#include <string>

#include "platform/imaging/WebImage.h"
#include "platform/json/Json.h"

namespace {

// Reads one text field of a brand. A brand that isn't an object, a missing key or a value that
// isn't a string all give an empty string, so a name sent as a number shows nothing.
std::string chainDetailText(const platform::Json& brand, const char* key) {
  if (!brand.is_object()) return {};
  auto found = brand.find(key);
  return found != brand.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

ChainDetailCell::ChainDetailCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      nameLabel_(std::make_shared<ui::Label>()),
      merchantImge_(std::make_shared<ui::ImageView>()) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  nameLabel_->setFont(ui::Font::systemFont(14));
  nameLabel_->setTextColor(ui::Color::rgb255(51, 51, 51));
  nameLabel_->setBackgroundColor(ui::Color::clearColor());
  contentView()->addSubview(merchantImge_);
  contentView()->addSubview(nameLabel_);
}

void ChainDetailCell::loadCellData(const platform::Json& brand) {
  nameLabel_->setText(chainDetailText(brand, "name"));
  // Always given an address, even none: a reused row must not receive the picture of the brand it showed before.
  platform::imaging::setImageWithURL(*merchantImge_, chainDetailText(brand, "img"));
}

void ChainDetailCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  // The picture is 36 wide with 4 above and below; on a 44-high row it is 36 by 36.
  merchantImge_->setFrame({10, 4, 36, area.height() - 8});
  // Starts 10 past the picture's right edge (10 + 36 = 46) and stops 10 short of the right side,
  // so 56 + 10 is taken from the width.
  nameLabel_->setFrame({56, 0, area.width() - 66, area.height()});
}
