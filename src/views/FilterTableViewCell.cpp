/*
 * Builds the three subviews once and places them on every layout pass: the background picture
 * fills the content area, the check mark keeps its own size against the right margin, and the
 * title takes what is left.
 */
#include "views/FilterTableViewCell.h"

#include "platform/ui/Image.h"

FilterTableViewCell::FilterTableViewCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      backgroundImageView_(std::make_shared<ui::ImageView>()),
      selectImageView_(std::make_shared<ui::ImageView>(ui::Image::named(kCheckMarkImage))),
      filterTitleLabel_(std::make_shared<ui::Label>()) {
  filterTitleLabel_->setFont(ui::Font::systemFont(14));
  filterTitleLabel_->setBackgroundColor(ui::Color::clearColor());
  contentView()->addSubview(backgroundImageView_);
  contentView()->addSubview(filterTitleLabel_);
  contentView()->addSubview(selectImageView_);
}

void FilterTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  backgroundImageView_->setFrame(area);
  // Layout only moves the mark; its size is whatever its frame already holds.
  const ui::Size mark = selectImageView_->frame().size;
  selectImageView_->setFrame(
      {area.width() - kMargin - mark.width, (area.height() - mark.height) / 2, mark.width, mark.height});
  // The title runs from kMargin to kMargin before the mark: in a 320-wide row with a 20-wide mark,
  // the mark sits at x 285 and the title is 255 wide.
  filterTitleLabel_->setFrame({kMargin, 0, selectImageView_->frame().x() - 2 * kMargin, area.height()});
}
