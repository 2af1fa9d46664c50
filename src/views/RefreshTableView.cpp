/*
 * Keeps paging fields for its screen and a background view, made on first use, holding an
 * empty-state picture. reloadTableView reloads the rows and, for a plain table, shows the picture
 * only when section 0 has no rows. The background view is made before the picture, which is
 * centred in it and follows its size by flexible margins.
 */
#include "views/RefreshTableView.h"

#include "platform/ui/Image.h"

RefreshTableView::RefreshTableView(ui::Rect frame, ui::TableViewStyle style) : TableView(frame, style) {
  if (style == ui::TableViewStyle::Plain) setTableFooterView(std::make_shared<ui::View>());
  setup();
}

void RefreshTableView::setup() {
  // The same values as the member initialisers, so a later call returns the table to page 1 with
  // nothing loaded.
  isDataLoaded_ = false;
  pageIndex_ = 1;
  pageSize_ = 20;
  lastArray_.clear();
  setBackgroundColor(ui::Color::clearColor());
}

void RefreshTableView::reloadTableView() {
  reloadData();
  // A grouped table is not checked; only rows of section 0 count.
  if (style() == ui::TableViewStyle::Plain) refreshTable(numberOfRowsInSection(0));
}

// Any count other than 0, negative ones too, hides the picture.
void RefreshTableView::refreshTable(long count) { noResultImageView()->setHidden(count != 0); }

void RefreshTableView::setupBackgroundImage(const std::string& name) {
  // Makes the picture first when needed, then replaces its image.
  noResultImageView()->setImage(ui::Image::named(name));
}

std::shared_ptr<ui::View> RefreshTableView::bgView() {
  if (!bgView_) {
    bgView_ = std::make_shared<ui::View>(bounds());
    bgView_->setBackgroundColor(ui::Color::clearColor());
    setBackgroundView(bgView_);
  }
  return bgView_;
}

std::shared_ptr<ui::ImageView> RefreshTableView::noResultImageView() {
  if (!noResultImageView_) {
    auto background = bgView();
    noResultImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 210, 210));
    noResultImageView_->setImage(ui::Image::named("bg_nomessage"));
    noResultImageView_->setAutoresizingMask(
        ui::AutoresizingMask::FlexibleLeftMargin | ui::AutoresizingMask::FlexibleRightMargin |
        ui::AutoresizingMask::FlexibleTopMargin | ui::AutoresizingMask::FlexibleBottomMargin);
    // Centred in the background's bounds of this moment; the flexible margins keep it centred when
    // those bounds change.
    noResultImageView_->setCenter({background->bounds().midX(), background->bounds().midY()});
    noResultImageView_->setHidden(true);
    background->addSubview(noResultImageView_);
  }
  return noResultImageView_;
}
