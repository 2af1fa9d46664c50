// A self-contained list of texts: a non-scrolling table of 30-point rows whose data source and delegate is
// this object. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"

class DYDataTable : public ui::TableViewDataSource,
                    public ui::TableViewDelegate,
                    public ui::TableViewRowHeights,
                    public std::enable_shared_from_this<DYDataTable> {
 public:
  static constexpr double kRowHeight = 30;

  DYDataTable() = default;
  DYDataTable(ui::Rect frame, std::vector<std::string> data);

  // Makes the table (once) with tableViewFrame; the first read of tableView does it when no one did.
  void init();
  const std::shared_ptr<ui::TableView>& tableView();

  const ui::Rect& tableViewFrame() const { return tableViewFrame_; }
  void setTableViewFrame(const ui::Rect& frame) { tableViewFrame_ = frame; }
  const std::vector<std::string>& dataArry() const { return dataArry_; }
  void setDataArry(std::vector<std::string> data) { dataArry_ = std::move(data); }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  ui::Rect tableViewFrame_;
  std::vector<std::string> dataArry_;
  std::shared_ptr<ui::TableView> tableView_;
};
