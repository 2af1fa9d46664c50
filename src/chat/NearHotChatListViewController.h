// One category's tab of hot-chat discovery: the category's rooms near the device, 20 to a page. Each page
// received replaces the rows shown; the footer's button asks for the next page while there are more, and the
// pull-down asks for the first again. A room opens through the messaging manager on the discovery screen's
// navigation stack. Made by the discovery screen, which sets its title, category and stack. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/FindHotChatModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "views/FindTableView.h"

class NearHotChatListViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::TableViewRowHeights {
 public:
  static constexpr double kRowHeight = 72;
  static constexpr double kFooterHeight = 44;
  // More rooms than a page of any sensible size are left out: the rows are kept and drawn whole.
  static constexpr size_t kMaxRooms = 1000;

  void loadView() override;
  void viewDidLoad() override;

  void initData();
  void initUI();
  // The pull-down: the first page again.
  void dropRefresh();
  void requestChatList();
  // The footer's button: the next page, unless the last one asked for went past the rooms.
  void onRefreshButtonClicked();

  const std::string& typeId() const { return typeId_; }
  void setTypeId(std::string typeId) { typeId_ = std::move(typeId); }
  std::shared_ptr<ui::NavigationController> currentNavigationController() const {
    return currentNavigationController_.lock();
  }
  void setCurrentNavigationController(const std::shared_ptr<ui::NavigationController>& navigation) {
    currentNavigationController_ = navigation;
  }
  const std::shared_ptr<FindTableView>& mainTableView() const { return mainTableView_; }
  // The footer with the next-page button; the table's footer view from the start, hidden until a page says
  // there are more.
  const std::shared_ptr<ui::View>& refreshView() const { return refreshView_; }
  const std::shared_ptr<ui::ImageView>& refreshImageView() const { return refreshImageView_; }
  const std::shared_ptr<ui::Button>& refreshButton() const { return refreshButton_; }
  int32_t currentPageNo() const { return currentPageNo_; }
  int32_t pageSize() const { return pageSize_; }
  int32_t totalCount() const { return totalCount_; }
  const std::vector<FindHotChatModel>& hotChatArray() const { return hotChatArray_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<NearHotChatListViewController> self();

  std::string typeId_;
  std::weak_ptr<ui::NavigationController> currentNavigationController_;
  std::shared_ptr<FindTableView> mainTableView_;
  std::shared_ptr<ui::View> refreshView_;
  std::shared_ptr<ui::ImageView> refreshImageView_;
  std::shared_ptr<ui::Button> refreshButton_;
  int32_t currentPageNo_ = 1;
  int32_t pageSize_ = 20;
  int32_t totalCount_ = 0;
  std::vector<FindHotChatModel> hotChatArray_;
  // Requests sent, and the newest whose reply the rows show: a reply that overtook a later one's is not
  // shown over it.
  uint64_t sentRequests_ = 0;
  uint64_t shownRequest_ = 0;
};
