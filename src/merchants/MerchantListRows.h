// What the merchant lists (nearby stores, the merchant search, nearby tickets) answer alike for their table
// beyond how many rows there are, which cell shows a row and what a tap opens: every row has one height, and
// separators run the list's whole width. Main thread.
#pragma once

#include "platform/ui/TableView.h"

class MerchantListRows : public ui::TableViewDataSource, public ui::TableViewDelegate, public ui::TableViewRowHeights {
 public:
  explicit MerchantListRows(double rowHeight) : rowHeight_(rowHeight) {}

  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return rowHeight_; }
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) override {
    tableView.setSeparatorInset(ui::EdgeInsets{});
    tableView.setLayoutMargins(ui::EdgeInsets{});
    cell.setSeparatorInset(ui::EdgeInsets{});
    cell.setLayoutMargins(ui::EdgeInsets{});
  }

 private:
  double rowHeight_;
};
