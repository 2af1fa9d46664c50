/*
 * Builds one grid tile from four subviews stacked in order: background, design picture, centred
 * white name label and a hidden check mark. The constructor only creates and adds them.
 * layoutSubviews gives them their frames from the content view's bounds on every layout pass.
 */
#include "views/CollectViewCell.h"

#include "platform/ui/Image.h"

namespace {

constexpr double kMarkSize = 20;

}  // namespace

CollectViewCell::CollectViewCell(ui::Rect frame) : CollectionViewCell(frame) {
  backView_ = std::make_shared<ui::View>(contentView()->bounds());
  classImageView_ = std::make_shared<ui::ImageView>();
  nameLabel_ = std::make_shared<ui::Label>();
  nameLabel_->setFont(ui::Font::systemFont(15));
  nameLabel_->setTextColor(ui::Color::whiteColor());
  nameLabel_->setTextAlignment(ui::TextAlignment::Center);
  tapImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("icon_subscription_selected"));
  // The mark stays hidden until whoever configures the cell shows it for a chosen category.
  tapImageView_->setHidden(true);
  // The add order is the stacking order, so the background sits behind everything and the check
  // mark sits on top.
  for (const auto& part :
       std::initializer_list<std::shared_ptr<ui::View>>{backView_, classImageView_, nameLabel_, tapImageView_}) {
    contentView()->addSubview(part);
  }
}

void CollectViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const ui::Rect tile = contentView()->bounds();
  backView_->setFrame(tile);
  // Fixed-size pieces measured from the tile's edges: on a 100-point-wide tile the 40-point
  // picture starts at x 30 and the 20-point mark at x 74, 6 points in from the top right.
  classImageView_->setFrame({(tile.width() - 40) / 2, 18, 40, 40});
  nameLabel_->setFrame({0, tile.height() - 38, tile.width(), 20});
  tapImageView_->setFrame({tile.width() - kMarkSize - 6, 6, kMarkSize, kMarkSize});
}
