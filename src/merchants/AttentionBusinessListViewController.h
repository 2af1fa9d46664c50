// The merchants the logged-in user follows ("收藏的店铺"), in pages of 10 with pull-down refresh and pull-up
// paging; a tapped merchant opens its page, and whenever a merchant page closes the loaded range is fetched again,
// so that an unfollow made there leaves the list. Pushed without arguments by the own page for a logged-in user;
// made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "merchants/AttentionBusinessModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/DYTableView.h"

class GetAttentionListModel;

class AttentionBusinessListViewController : public BaseViewController,
                                            public ui::TableViewDataSource,
                                            public ui::TableViewDelegate,
                                            public ui::TableViewRowHeights {
 public:
  static constexpr const char* kTitle = "收藏的店铺";
  static constexpr double kRowHeight = 84;
  static constexpr const char* kAllLoadedText = "已全部加载完";
  // A server that keeps sending merchants is not followed past this many: the list is held and drawn whole,
  // and the refetch after a merchant page asks for all of it in one page.
  static constexpr size_t kMaxBusinesses = 1000;

  void viewDidLoad() override;

  void dropRefresh();
  void dragRefresh();
  void bussinessShouldRefresh();
  void requestAttentionData();
  void requestAttentionDataWith(int32_t pageIndex, int32_t pageSize);

  const std::vector<AttentionBusinessModel>& businessArray() const { return businessArray_; }
  int32_t pageIndex() const { return pageIndex_; }
  int32_t pageSize() const { return pageSize_; }
  int32_t totalCount() const { return totalCount_; }
  bool shouldRefresh() const { return shouldRefresh_; }
  const std::shared_ptr<DYTableView>& listTableView() const { return listTableView_; }
  const std::shared_ptr<ui::View>& noResultView() const { return noResultView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  // What a request was made for; its reply is read by that, not by the screen's state when it arrives.
  struct Request {
    int32_t page;
    int32_t size;
    int32_t previousPage;  // the page index before the request, which a failure returns to
    bool replace;          // the reply replaces the list
    uint64_t epoch;        // replacing requests made so far; a later one makes this reply stale
  };

  std::shared_ptr<AttentionBusinessListViewController> self();
  void send(const Request& request);
  void land(const Request& request, bool success, const std::optional<std::string>& message,
            const GetAttentionListModel* reply);

  std::vector<AttentionBusinessModel> businessArray_;
  int32_t pageIndex_ = 1;
  int32_t pageSize_ = 10;
  int32_t totalCount_ = 0;
  bool shouldRefresh_ = false;
  std::shared_ptr<DYTableView> listTableView_;
  std::shared_ptr<ui::View> noResultView_;
  uint64_t epoch_ = 0;
  bool inFlight_ = false;
  // The page index before a next page that is on its way; a refresh that overtakes it goes back to it.
  std::optional<int32_t> pageBeforeMore_;
  bool reloadPosted_ = false;
  platform::ObserverToken businessObserver_;
};
