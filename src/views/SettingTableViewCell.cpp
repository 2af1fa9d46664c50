/*
 * Builds and lays out a settings row. The constructor makes the icon, the title label and the
 * right-aligned version label and puts them in the content view. awakeFromNib sets the list arrow
 * as the accessory, and layoutSubviews places the three views from the content view's bounds on
 * each layout pass.
 */
#include "views/SettingTableViewCell.h"

#include "platform/ui/Image.h"

namespace {

constexpr double kSettingMargin = 15;
constexpr double kIconSide = 24;
constexpr double kVersionWidth = 100;

}  // namespace

SettingTableViewCell::SettingTableViewCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      tipImage_(std::make_shared<ui::ImageView>()),
      tipText_(std::make_shared<ui::Label>()),
      verionsText_(std::make_shared<ui::Label>()) {
  tipText_->setFont(ui::Font::systemFont(15));
  tipText_->setTextColor(ui::Color::rgb255(51, 51, 51));
  verionsText_->setFont(ui::Font::systemFont(14));
  verionsText_->setTextColor(ui::Color::grayColor());
  verionsText_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(tipImage_);
  contentView()->addSubview(tipText_);
  contentView()->addSubview(verionsText_);
}

std::shared_ptr<ui::ImageView> SettingTableViewCell::listArrowView() {
  auto arrow = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kArrowSide, kArrowSide));
  arrow->setImage(ui::Image::named(kArrowImage));
  return arrow;
}

void SettingTableViewCell::awakeFromNib() { setAccessoryView(listArrowView()); }

void SettingTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  // The icon is centred vertically: in a 44-point content view its top sits at (44 − 24) / 2 = 10.
  tipImage_->setFrame({kSettingMargin, (area.height() - kIconSide) / 2, kIconSide, kIconSide});
  const double textX = kSettingMargin + kIconSide + 10;
  // The version label is pinned to the right margin first so the title can take the space left
  // before it. In a 320-wide content view the version starts at 320 − 15 − 100 = 205, and the
  // title starts at 15 + 24 + 10 = 49 and is 156 wide.
  verionsText_->setFrame({area.width() - kSettingMargin - kVersionWidth, 0, kVersionWidth, area.height()});
  tipText_->setFrame({textX, 0, verionsText_->frame().x() - textX, area.height()});
}
