#include "merchants/SelectDistanceCell.h"

#include "platform/ui/Image.h"
#include "views/FilterTableViewCell.h"

namespace {

constexpr double kMargin = 15;

}  // namespace

SelectDistanceCell::SelectDistanceCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      nameLabel_(std::make_shared<ui::Label>()),
      selectImageView_(std::make_shared<ui::ImageView>(ui::Image::named(FilterTableViewCell::kCheckMarkImage))) {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  nameLabel_->setFont(ui::Font::systemFont(12));
  nameLabel_->setBackgroundColor(ui::Color::clearColor());
  selectImageView_->setHidden(true);
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(selectImageView_);
}

void SelectDistanceCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  const ui::Size mark = selectImageView_->frame().size;
  selectImageView_->setFrame(
      {area.width() - kMargin - mark.width, (area.height() - mark.height) / 2, mark.width, mark.height});
  nameLabel_->setFrame({kMargin, 2, selectImageView_->frame().x() - 2 * kMargin, area.height() - 4});
}
