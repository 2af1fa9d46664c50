// The category merchant list ("美食"): the merchants around the device page by page under a filter bar of "全城"
// (a distance around the device or an area of the current city) and "推荐排序" (the sort order). A pull-down
// reloads the list, a pull-up asks for the next page; every merchant received is kept in the merchant cache,
// which the list shows whenever a reply leaves it empty. The filter options of the last configuration reply
// are kept in the user defaults for when the configuration cannot be had. The map button opens the all-shops
// map, a row the merchant's page. Opened by the nearby home's tile; made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/NearbyMerchantsModel.h"
#include "merchants/AreaItemSeletView.h"
#include "merchants/CustomFilterTableView.h"
#include "merchants/FilterOptions.h"
#include "platform/json/Json.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomFilterBar.h"

class MainViewController : public BaseViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::TableViewRowHeights,
                           public CustomFilterBarDelegate,
                           public CustomFilterTableDelegate,
                           public AreaItemSeletViewDelegate {
 public:
  static constexpr const char* kTitle = "美食";
  static constexpr const char* kDistanceArrayKey = "distanceArray";
  static constexpr const char* kSortsArrayKey = "sortsArray";
  static constexpr const char* kCacheTable = "nearbyInfo";
  static constexpr const char* kDefaultRange = "10000";
  static constexpr const char* kMapButtonImage = "baidu_map_icon";
  static constexpr const char* kNoNetworkText = "无网络连接，请检查网络设置";
  static constexpr const char* kTipsText = "商户优惠信息正在招商中!";
  static constexpr const char* kTipsImage = "photo_zb_03.png";
  // The rows a server can make the list hold, cached ones included: the list is kept and drawn whole.
  static constexpr size_t kMaxMerchants = 1000;

  void viewDidLoad() override;
  void onTapRightButton() override;

  // Pull-down (or the code): page 1 with the current filters, replacing the list once it arrives.
  void headerRereshing();
  // Pull-up: the page after the last one received, or the same page again when that one was empty.
  void footerRereshing();
  // A reload after a filter choice: through the header, so that it shows, or at once while it is busy.
  void startReload();

  void tabBarButtonClicked() override;
  void didFilterDataWithIndex(long index) override;
  void didFilterDataWithDistance(const platform::Json& entry, bool isDistance) override;

  // The page the list last received for its current filters; 0 while none has arrived.
  int64_t pageIndex() const { return pageIndex_; }
  const std::vector<NearbyMerchantsModel>& lastArray() const { return lastArray_; }
  const std::vector<NearbyMerchantsModel>& appArray() const { return appArray_; }
  const std::vector<platform::Json>& distanceArray() const { return distanceArray_; }
  const std::vector<platform::Json>& sortsArray() const { return sortsArray_; }
  const std::vector<platform::Json>& areaArray() const { return areaArray_; }
  const platform::Json& parameterDict() const { return parameterDict_; }
  // The chosen filter values: none until set, so that the request leaves them out; a distance and an area
  // never apply together, so choosing one sets the other to the empty text.
  const std::optional<std::string>& distanceString() const { return filter_.distance; }
  const std::optional<std::string>& districtString() const { return filter_.district; }
  const std::optional<std::string>& sortString() const { return filter_.sort; }
  const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }
  const std::shared_ptr<ui::View>& tipsView() const { return tipsView_; }
  const std::shared_ptr<CustomFilterBar>& customFilterBar() const { return customFilterBar_; }
  const std::shared_ptr<CustomFilterTableView>& customFilterTable() const { return customFilterTable_; }
  const std::shared_ptr<AreaItemSeletView>& customItemView() const { return customItemView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  // What a request was made for: its reply is read by that, not by the screen's state when it arrives.
  struct Request {
    int64_t page;
    uint64_t generation;  // reloads started so far; a later one makes this reply stale
  };

  std::shared_ptr<MainViewController> self();
  void createTipsView();
  void createFilterViews();
  void loadAreas();
  void requestFilterConfig();
  void takeFilterOptions(std::vector<platform::Json> distances, std::vector<platform::Json> sorts);
  void rebuildParameters();
  void send(const Request& request);
  void land(const Request& request, bool success, const std::optional<std::string>& message,
            const NearbyMerchantsListModel* reply);
  void showCachedIfEmpty();

  int64_t pageIndex_ = 0;
  std::vector<NearbyMerchantsModel> lastArray_;
  std::vector<platform::Json> distanceArray_;
  std::vector<platform::Json> sortsArray_;
  std::vector<platform::Json> areaArray_;
  platform::Json parameterDict_ = platform::Json::object();
  filter_options::ListFilter filter_;
  std::shared_ptr<ui::TableView> mainTableView_;
  std::vector<NearbyMerchantsModel> appArray_;
  std::shared_ptr<ui::View> tipsView_;
  std::shared_ptr<CustomFilterBar> customFilterBar_;
  std::shared_ptr<CustomFilterTableView> customFilterTable_;
  std::shared_ptr<AreaItemSeletView> customItemView_;
  uint64_t generation_ = 0;
  bool inFlight_ = false;
};
