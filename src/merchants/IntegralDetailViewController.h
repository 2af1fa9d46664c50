// The points history ("墨币明细"): the logged-in user's points records, newest first as the server sends them, in
// pages of 10 with pull-down refresh and pull-up paging. Every page that arrives also carries the user's current
// total, which becomes the session's points total. Pushed without arguments by the points screen and the own
// page, both only for a logged-in user; made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/network/IntegralModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomPromptView.h"

// One points record: its time, what it was for, the points it moved and the total after it.
class IntegraDetailCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "IntegraDetailCellIdentifier";

  IntegraDetailCell();
  // Every label takes the record's text, so a reused row keeps nothing of the record it showed before.
  void configWithData(const IntegralModel& record);

  const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<ui::Label>& remarkLabel() const { return remarkLabel_; }
  const std::shared_ptr<ui::Label>& paymentLabel() const { return paymentLabel_; }
  const std::shared_ptr<ui::Label>& integraLabel() const { return integraLabel_; }

 private:
  std::shared_ptr<ui::Label> timeLabel_;
  std::shared_ptr<ui::Label> remarkLabel_;
  std::shared_ptr<ui::Label> paymentLabel_;
  std::shared_ptr<ui::Label> integraLabel_;
};

class IntegralDetailViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public ui::TableViewRowHeights,
                                     public CustomPromptViewDelegate {
 public:
  static constexpr const char* kTitle = "墨币明细";
  static constexpr int64_t kPageSize = 10;
  static constexpr double kRowHeight = 48;
  // A server that keeps sending records is not followed past this many: the list is held and drawn whole.
  static constexpr size_t kMaxRecords = 5000;

  void viewDidLoad() override;

  void headerRereshing();
  void footerRereshing();
  void retryFetchingData() override;

  int64_t pageIndex() const { return pageIndex_; }
  const std::vector<IntegralModel>& lastArray() const { return lastArray_; }
  const std::vector<IntegralModel>& integralListArray() const { return integralListArray_; }
  const std::shared_ptr<ui::TableView>& mainTable() const { return mainTable_; }
  const std::shared_ptr<ui::View>& headView() const { return headView_; }
  const std::shared_ptr<CustomPromptView>& promptView() const { return promptView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<IntegralDetailViewController> self();
  void requestPage(int64_t page);
  void showFailure();

  int64_t pageIndex_ = 0;
  std::vector<IntegralModel> lastArray_;
  std::shared_ptr<ui::TableView> mainTable_;
  std::shared_ptr<ui::View> headView_;
  std::shared_ptr<ui::View> tableViewHead_;
  std::shared_ptr<CustomPromptView> promptView_;
  std::vector<IntegralModel> integralListArray_;
};
