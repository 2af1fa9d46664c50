/*
 * Hides the platform cell's own picture and texts as soon as the cell is made, so only the kit's
 * own subviews show.
 */
#include "chatkit/XHBaseTableViewCell.h"

#include <utility>

XHBaseTableViewCell::XHBaseTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
  baseSetup();
}

void XHBaseTableViewCell::baseSetup() {
  imageView()->setImage(nullptr);
  imageView()->setHidden(true);
  textLabel()->setText({});
  textLabel()->setHidden(true);
  // Not every cell style has a detail label, so it may be null.
  if (detailTextLabel()) {
    detailTextLabel()->setText({});
    detailTextLabel()->setHidden(true);
  }
}
