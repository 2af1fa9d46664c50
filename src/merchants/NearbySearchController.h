// The merchant search: a search field in the navigation bar finds the merchants around the device by name. A
// submitted text asks the nearby-merchant list for its first page; after the first search a filter bar of
// "全城" (an area of the city or a distance around the device) and "推荐排序" (the sort order) slides in, and
// every choice asks again. Each new search starts from the widest distance and keeps an area and a sort
// chosen before. A row opens the store's page. Opened by the nearby home's search button, made with
// std::make_shared. Main thread.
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
#include "merchants/MerchantListRows.h"
#include "platform/json/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomFilterBar.h"

class NearbySearchController : public BaseViewController,
                               public MerchantListRows,
                               public ui::SearchBarDelegate,
                               public CustomFilterBarDelegate,
                               public CustomFilterTableDelegate,
                               public AreaItemSeletViewDelegate {
 public:
  static constexpr double kRowHeight = 74;
  static constexpr const char* kPlaceholder = " 请输入商户名称";
  static constexpr const char* kTipsText = "未搜索到相关商户\n换个名字重新搜索试试";
  static constexpr const char* kEmptyText = "请输入搜索内容";
  static constexpr const char* kEmojiText = "输入内容不合法";
  static constexpr const char* kNoNetworkText = "无网络连接，请检查网络设置";
  static constexpr const char* kDistanceArrayKey = "distanceArray";
  static constexpr const char* kSortsArrayKey = "sortsArray";
  static constexpr const char* kDefaultRange = "10000";
  static constexpr const char* kCellIdentifier = "cycleScrollerViewCell";
  // The rows a reply can make the list hold: the list is kept and drawn whole.
  static constexpr size_t kMaxMerchants = 1000;

  NearbySearchController() : MerchantListRows(kRowHeight) {}
  ~NearbySearchController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Pops the screen and takes its search field out of the navigation bar.
  void onTapLeftButton() override;

  // Set-up at load: the filter options (from the server, else those kept from an earlier answer) and the
  // areas of the current city.
  void getDistictData();
  void readCityList();
  // A new search: the widest stored distance, the area and sort chosen before.
  void addEntirParameters();
  // The request's filter entries: each given value under its key, the search text under "search"; a value
  // that is absent leaves its key out, an empty one is sent empty.
  platform::Json paramatersWithDistance(const std::optional<std::string>& distance,
                                        const std::optional<std::string>& district,
                                        const std::optional<std::string>& sortby) const;
  // "page_index" as decimal text, then the entries of the parameters.
  static platform::Json appendingDictionaryWithPage(int64_t page, const platform::Json& parameters);
  // Page 1 with the current filters, replacing the list.
  void headerRereshing();
  void pageReload(int64_t page, const platform::Json& parameters);
  void showCustomFilterBar();

  void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;
  void tabBarButtonClicked() override;
  void didFilterDataWithIndex(long index) override;
  void didFilterDataWithDistance(const platform::Json& entry, bool isDistance) override;

  const std::vector<platform::Json>& distanceArray() const { return distanceArray_; }
  const std::vector<platform::Json>& sortsArray() const { return sortsArray_; }
  const std::vector<platform::Json>& areaArray() const { return areaArray_; }
  const std::optional<std::string>& distanceString() const { return filter_.distance; }
  const std::optional<std::string>& districtString() const { return filter_.district; }
  const std::optional<std::string>& sortString() const { return filter_.sort; }
  const std::string& searchString() const { return searchString_; }
  const platform::Json& parameterDict() const { return parameterDict_; }
  int64_t pageIndex() const { return pageIndex_; }
  const std::vector<NearbyMerchantsModel>& lastArray() const { return lastArray_; }
  const std::shared_ptr<ui::View>& searchBarView() const { return searchBarView_; }
  const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
  const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }
  // The last successful reply; null before one.
  const std::shared_ptr<NearbyMerchantsListModel>& appModel() const { return appModel_; }
  const std::shared_ptr<CustomFilterBar>& customFilterBar() const { return customFilterBar_; }
  const std::shared_ptr<CustomFilterTableView>& customFilterTable() const { return customFilterTable_; }
  const std::shared_ptr<AreaItemSeletView>& customItemView() const { return customItemView_; }
  const std::vector<NearbyMerchantsModel>& appArray() const { return appArray_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<NearbySearchController> self();
  void createSearchBarView();
  void createTipsLabel();
  void rebuildParameters();
  void land(uint64_t request, bool success, const std::optional<std::string>& message,
            const std::shared_ptr<NearbyMerchantsListModel>& reply);

  std::vector<platform::Json> distanceArray_;
  std::vector<platform::Json> sortsArray_;
  std::vector<platform::Json> areaArray_;
  filter_options::ListFilter filter_;
  std::string searchString_;
  platform::Json parameterDict_ = platform::Json::object();
  int64_t pageIndex_ = 0;
  std::vector<NearbyMerchantsModel> lastArray_;
  std::shared_ptr<ui::View> searchBarView_;
  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::Label> tipsLabel_;
  std::shared_ptr<ui::TableView> mainTableView_;
  std::shared_ptr<NearbyMerchantsListModel> appModel_;
  std::shared_ptr<CustomFilterBar> customFilterBar_;
  std::shared_ptr<CustomFilterTableView> customFilterTable_;
  std::shared_ptr<AreaItemSeletView> customItemView_;
  std::vector<NearbyMerchantsModel> appArray_;
  // Reloads sent so far: a reply to any but the latest belongs to a search or a filter the list has left.
  uint64_t reloads_ = 0;
};
