// The logged-in user's vouchers ("我的礼券") in two tabs, "当前" (status 0) and "历史" (status 1), each a list of
// pages of 20 with pull-down reload and pull-up paging; a tapped voucher opens its page. The history loads when
// its tab first shows. The screen also keeps the voucher-use dialog of the alternative voucher row, which no list
// shows today. Made with std::make_shared and pushed without arguments (own page, store-list page, the web
// bridge's openMyVouchers); its requests carry the login token. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/network/MyVoucherModel.h"
#include "merchants/MyVoucherCell.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomFilterBar.h"
#include "views/CustomPopView.h"
#include "views/CustomPromptView.h"

class MyVoucherViewController : public BaseViewController,
                                public CustomFilterBarDelegate,
                                public MyVoucherCellDelegate,
                                public CustomPopViewOwner,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::TableViewRowHeights {
 public:
  static constexpr const char* kTitle = "我的礼券";
  static constexpr const char* kPageSize = "20";
  static constexpr const char* kFailureText = "未获取到礼券信息";
  static constexpr double kPromptFadeIn = 1.0;  // seconds
  // A server that keeps sending vouchers is not followed past this many in one tab: each list is held and
  // drawn whole.
  static constexpr size_t kMaxVouchers = 2000;
  enum Status : int64_t { kCurrent = 0, kHistory = 1 };

  void viewDidLoad() override;
  // Back goes to the root of the stack, as every opener expects.
  void onTapLeftButton() override;

  void isHiddenPromptView(bool hidden);
  void headerRereshing();
  void footerRereshing();
  void setupCurrentRefresh();
  void setupHistoryRefresh();
  void getVoucherData();
  void getMoreVoucherData();
  void usingVoucher(const SingleMyVoucherModel& voucher);
  void tabBarButtonClicked() override;
  void usedVoucher(ui::Button& button) override;
  void popViewDimissAnimated() override;

  // The tab shown: the history while the current list is hidden.
  Status activeStatus() const;

  int64_t current_pageIndex() const { return pageIndex_[kCurrent]; }
  int64_t history_pageIndex() const { return pageIndex_[kHistory]; }
  int64_t common_pageIndex() const { return common_pageIndex_; }
  int64_t common_status() const { return common_status_; }
  bool isFirstLoad() const { return isFirstLoad_; }
  int64_t popStyle() const { return popStyle_; }
  const std::optional<SingleMyVoucherModel>& myVoucherModel() const { return myVoucherModel_; }
  const std::shared_ptr<ui::TableView>& currentTableView() const { return tables_[kCurrent]; }
  const std::shared_ptr<ui::TableView>& historyTableView() const { return tables_[kHistory]; }
  const std::vector<SingleMyVoucherModel>& currentArray() const { return rows_[kCurrent]; }
  const std::vector<SingleMyVoucherModel>& historyArray() const { return rows_[kHistory]; }
  const std::shared_ptr<CustomFilterBar>& customFilterBar() const { return customFilterBar_; }
  const std::shared_ptr<CustomPromptView>& customPromptView() const { return customPromptView_; }
  // Made on first use.
  std::shared_ptr<CustomPopView> customPopView();

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  // What a request was made for; its reply lands there, whatever tab shows when it arrives.
  struct Request {
    Status status;
    int64_t page;
    int64_t previousPage;  // the tab's page before the request, which a failure returns to
    bool firstPage;
    uint64_t epoch;  // the tab's pull-down count when it was sent; a later pull-down makes the reply stale
  };
  // Nothing on its way, the first page, or a next page, per tab.
  enum class Pending { kNone, kFirst, kMore };

  std::shared_ptr<MyVoucherViewController> self();
  std::shared_ptr<ui::TableView> makeTable();
  std::shared_ptr<ui::TableView> tableFor(Status status);
  void setupRefresh(Status status);
  void send(const Request& request);
  void land(const Request& request, bool success, const MyVoucherModel* reply);
  Status statusOf(const ui::TableView& tableView) const;

  std::array<int64_t, 2> pageIndex_{0, 0};
  int64_t common_pageIndex_ = 0;
  int64_t common_status_ = kCurrent;
  bool isFirstLoad_ = false;
  int64_t popStyle_ = 0;
  std::optional<SingleMyVoucherModel> myVoucherModel_;
  std::array<std::shared_ptr<ui::TableView>, 2> tables_;
  std::array<std::vector<SingleMyVoucherModel>, 2> rows_;
  std::array<uint64_t, 2> epoch_{0, 0};
  std::array<Pending, 2> pending_{Pending::kNone, Pending::kNone};
  std::shared_ptr<CustomFilterBar> customFilterBar_;
  std::shared_ptr<CustomPromptView> customPromptView_;
  std::shared_ptr<CustomPopView> customPopView_;
};
