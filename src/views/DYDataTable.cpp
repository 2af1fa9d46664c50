/*
 * Lazily creates a table view from the stored frame and registers this object as both its delegate
 * and data source, so each text in dataArry becomes one row at a fixed height. Cells are reused
 * under one identifier and restyled on every request; display zeroes insets and margins so
 * separators reach both edges, and a tap only clears the selection again.
 */
#include "views/DYDataTable.h"

namespace {

const char* const kTableCellIdentifier = "tableViewCell";

}  // namespace

DYDataTable::DYDataTable(ui::Rect frame, std::vector<std::string> data)
    : tableViewFrame_(frame), dataArry_(std::move(data)) {}

void DYDataTable::init() {
  // Only the first call builds the table, so a frame set afterwards does not reach an existing
  // table.
  if (tableView_) return;
  tableView_ = std::make_shared<ui::TableView>(tableViewFrame_);
  // Needs this object to be owned by a shared_ptr before init or tableView is first called.
  auto self = shared_from_this();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  tableView_->setScrollEnabled(false);
}

const std::shared_ptr<ui::TableView>& DYDataTable::tableView() {
  init();
  return tableView_;
}

// Every section gets the whole list; the section number is not looked at.
long DYDataTable::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(dataArry_.size()); }

double DYDataTable::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

std::shared_ptr<ui::TableViewCell> DYDataTable::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kTableCellIdentifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kTableCellIdentifier);
  cell->textLabel()->setFont(ui::Font::systemFont(15));
  // A row outside dataArry is left unset instead of being indexed, so it cannot read past the
  // vector.
  if (indexPath.row >= 0 && indexPath.row < static_cast<long>(dataArry_.size())) {
    cell->textLabel()->setText(dataArry_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

void DYDataTable::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Separators run the full width.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins({});
  cell.setLayoutMargins({});
}

void DYDataTable::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // Deselects with animation, so a tap gives brief feedback but leaves no row selected.
  tableView.deselectRowAtIndexPath(indexPath, true);
}
