// "逛逛其它店": the nearby stores that have a hot-chat room, ten at a time, with an another-batch control that
// turns to the next ten and back to the first ten after the last. Choosing a store makes it the WiFi-business
// screen's merchant; on one of the service's networks a row on top returns to the merchant of the location.
// Both pop back to the WiFi-business screen, which renders the shared merchant state as it shows again.
// Made with std::make_shared and pushed. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "merchants/ChatGroupSayData.h"
#include "merchants/WiFiBusinessManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

class NearBusinessViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
 public:
  static constexpr const char* kTitle = "逛逛其它店";
  static constexpr int32_t kPageSize = 10;
  // The store query's method that lists the nearby stores page by page.
  static constexpr int kListMethod = 0;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // Returns to the merchant of the location.
  void locationButtonClicked();
  // Another batch: the icon spins and the next page is asked for.
  void onRefreshButtonClicked();
  // Asks for the next page, or for the first after the last.
  void getHotChat();

  const std::vector<ChatGroupSayData>& groupChatList() const { return groupChatList_; }
  int32_t totalCount() const { return totalCount_; }
  int32_t pageNo() const { return pageNo_; }
  const std::shared_ptr<ui::TableView>& contentTableView() const { return contentTableView_; }
  const std::shared_ptr<ui::View>& storeNameView() const { return storeNameView_; }
  const std::shared_ptr<ui::Label>& currentBusinessLabel() const { return currentBusinessLabel_; }
  const std::shared_ptr<ui::View>& refreshView() const { return refreshView_; }
  const std::shared_ptr<ui::View>& locationView() const { return locationView_; }
  const std::shared_ptr<ui::ImageView>& refreshImageView() const { return refreshImageView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void showPage(std::vector<ChatGroupSayData> stores, int32_t total);

  std::vector<ChatGroupSayData> groupChatList_;
  WiFiBusinessManager* businessManager_ = nullptr;
  int32_t totalCount_ = 0;
  int32_t pageNo_ = 0;
  std::shared_ptr<ui::TableView> contentTableView_;
  std::shared_ptr<ui::View> storeNameView_;
  std::shared_ptr<ui::Label> currentBusinessLabel_;
  std::shared_ptr<ui::View> refreshView_;
  std::shared_ptr<ui::View> locationView_;
  std::shared_ptr<ui::ImageView> refreshImageView_;
};
