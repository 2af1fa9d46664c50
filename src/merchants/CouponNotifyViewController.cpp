/*
 * Shows a fixed list of ten blank message rows. viewDidLoad builds a table that uses this
 * controller as both its data source and its delegate, and the table then asks the controller for
 * the row count, cells, heights and edit rules. Cells come from the PrivateMessageCell nib and are
 * handed back unfilled. Swiping offers a delete, but committing it changes no state.
 */
#include "merchants/CouponNotifyViewController.h"

#include "platform/ui/Screen.h"
#include "views/PrivateMessageCell.h"
#include "views/TableViewCellUtils.h"

void CouponNotifyViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  setTitle(kTitle);
  auto me = std::static_pointer_cast<CouponNotifyViewController>(shared_from_this());
  const ui::Rect screen = ui::Screen::mainBounds();
  tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), screen.height() - 64));
  tableView_->setAccessibilityIdentifier("couponNotify.list");
  tableView_->setDataSource(me);
  tableView_->setDelegate(me);
  // When a reuse of kCellIdentifier finds no free cell, a new one is built from the
  // PrivateMessageCell nib.
  tableView_->registerClass(kCellIdentifier, [] { return table_view_cell_utils::cellFromNib<PrivateMessageCell>(); });
  view()->addSubview(tableView_);
}

long CouponNotifyViewController::numberOfRowsInSection(ui::TableView&, long) { return kRows; }

std::shared_ptr<ui::TableViewCell> CouponNotifyViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                     const ui::IndexPath& indexPath) {
  // The dequeued cell is returned without anything written into it, so every row looks the same.
  return tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
}

bool CouponNotifyViewController::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return true; }

// Leaving this empty keeps the row, because numberOfRowsInSection still answers kRows after a
// delete.
void CouponNotifyViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle,
                                                    const ui::IndexPath&) {}

double CouponNotifyViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

void CouponNotifyViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                 const ui::IndexPath&) {
  // Zero insets on both the table and each cell let the separators run across the whole width.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}
