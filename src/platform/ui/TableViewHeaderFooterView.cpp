/*
 * Lays out a bold dark-grey title label inset 15 points on each side, over the view's full height.
 */
#include "platform/ui/TableViewHeaderFooterView.h"

namespace ui {

TableViewHeaderFooterView::TableViewHeaderFooterView(Rect frame) : View(frame), textLabel_(std::make_shared<Label>()) {
  textLabel_->setFont(Font::boldSystemFont(14));
  textLabel_->setTextColor(Color::rgb255(51, 51, 51));
  addSubview(textLabel_);
}

void TableViewHeaderFooterView::layoutSubviews() {
  const double w = bounds().width();
  // Below 30 points of width the label gets width 0 instead of a negative one.
  textLabel_->setFrame({15, 0, w > 30 ? w - 30 : 0, bounds().height()});
}

}  // namespace ui
