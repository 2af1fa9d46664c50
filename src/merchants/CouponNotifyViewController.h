// The message box of offers ("消息盒子"): ten empty conversation rows that can be swiped, and whose deletion
// keeps them. Nothing in the app opens it; it stays as the place its rows are meant to fill. Made with
// std::make_shared. Main thread.
#pragma once

#include <memory>

#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/PrivateMessageCell.h"

class CouponNotifyViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewCommitEditing,
                                   public ui::TableViewDelegate,
                                   public ui::TableViewRowHeights {
 public:
  static constexpr const char* kTitle = "消息盒子";
  static constexpr const char* kCellIdentifier = PrivateMessageCell::kIdentifier;
  static constexpr long kRows = 10;
  static constexpr double kRowHeight = 84;

  void viewDidLoad() override;
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  // The rows are not records of anything, so there is nothing to delete.
  void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                          const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ui::TableView> tableView_;
};
