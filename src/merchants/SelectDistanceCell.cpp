/*
 * Makes a row with a label and a hidden check mark, and lays them out again on each layout pass.
 * The mark sits at the right edge and the label fills the room to its left.
 */
#include "merchants/SelectDistanceCell.h"

#include "platform/ui/Image.h"
#include "views/FilterTableViewCell.h"

namespace {

constexpr double kDistanceMargin = 15;

}  // namespace

// The check-mark image comes from the filter cell's constant, so both kinds of row show the same
// mark.
SelectDistanceCell::SelectDistanceCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      nameLabel_(std::make_shared<ui::Label>()),
      selectImageView_(std::make_shared<ui::ImageView>(ui::Image::named(FilterTableViewCell::kCheckMarkImage))) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  nameLabel_->setFont(ui::Font::systemFont(12));
  nameLabel_->setBackgroundColor(ui::Color::clearColor());
  // Starts hidden; whoever fills the row shows it on the chosen option.
  selectImageView_->setHidden(true);
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(selectImageView_);
}

void SelectDistanceCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  const ui::Size mark = selectImageView_->frame().size;
  // Right-aligned with a 15-point margin and centred vertically; with content 320 wide and a mark
  // 13 wide, x = 320 - 15 - 13 = 292.
  selectImageView_->setFrame(
      {area.width() - kDistanceMargin - mark.width, (area.height() - mark.height) / 2, mark.width, mark.height});
  // The label starts 15 in and stops 15 before the mark: with the mark at 292 its width is 292 -
  // 30 = 262, with 2 points clear above and below.
  nameLabel_->setFrame({kDistanceMargin, 2, selectImageView_->frame().x() - 2 * kDistanceMargin, area.height() - 4});
}
