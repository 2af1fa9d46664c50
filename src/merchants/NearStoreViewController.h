// The nearby stores list ("附近商家"): the stores around the device under a filter bar of "全城" (an area of the
// city or a distance around the device), "全部" (the store category) and "距离最近" (the sort order). It first
// asks for the store configuration (distances, sorts and categories), then for the stores with the first sort
// option; every choice asks again for page 1 and replaces the list, which has no paging. A tapped store opens
// its page on the merchant web site. Pushed by the Discover tab, made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "merchants/AreaItemSeletView.h"
#include "merchants/MerchantListRows.h"
#include "merchants/NearStoreModel.h"
#include "platform/json/Json.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomFilterBar.h"
#include "views/DYSelectTableView.h"
#include "views/FindTableView.h"

class NearStoreViewController : public BaseViewController,
                                public MerchantListRows,
                                public CustomFilterBarDelegate,
                                public AreaItemSeletViewDelegate,
                                public DYSelectTableViewDelegate {
 public:
  static constexpr const char* kTitle = "附近商家";
  static constexpr double kRowHeight = 84;
  // More stores than any reply of the service holds are left out: the list is kept and drawn whole.
  static constexpr size_t kMaxStores = 1000;

  NearStoreViewController() : MerchantListRows(kRowHeight) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The merchant search; the screen shows no button for it.
  void onTapRightButton() override;

  void initData();
  void initUI();
  void readCityList();
  void initRequestParameters();
  // The store configuration; its answer sends the first store request and makes the drop-downs.
  void getDistictData();
  void getStoreList();
  // The pull-down only ends its own refreshing: the list asks for its stores when a filter changes.
  void dropRefresh();
  void createCustomFilterBar();
  void createCustomFilterTable();
  void createCustomItemView();
  void createStoreTypeTable();

  void tabBarButtonClicked() override;
  void selectTableView(DYSelectTableView& view, const ui::IndexPath& didSelectIndex) override;
  void didFilterDataWithDistance(const platform::Json& entry, bool isDistance) override;

  const std::vector<platform::Json>& distanceArray() const { return distanceArray_; }
  const std::vector<platform::Json>& sortsCategorys() const { return sortsCategorys_; }
  const std::vector<std::string>& sortsArray() const { return sortsArray_; }
  const std::vector<platform::Json>& areaArray() const { return areaArray_; }
  const std::vector<platform::Json>& storeCategorys() const { return storeCategorys_; }
  const std::vector<std::string>& storeTypeArray() const { return storeTypeArray_; }
  const std::vector<NearStoreModel>& storeListArray() const { return storeListArray_; }
  const std::string& cityName() const { return cityName_; }
  const std::string& ctype() const { return ctype_; }
  const std::string& district() const { return district_; }
  const std::string& brandid() const { return brandid_; }
  const std::string& sortby() const { return sortby_; }
  int32_t range() const { return range_; }
  int32_t pageIndex() const { return pageIndex_; }
  const std::string& search() const { return search_; }
  double distance() const { return distance_; }
  const std::shared_ptr<FindTableView>& mainTableView() const { return mainTableView_; }
  const std::shared_ptr<CustomFilterBar>& customFilterBar() const { return customFilterBar_; }
  const std::shared_ptr<AreaItemSeletView>& areaSelectView() const { return areaSelectView_; }
  const std::shared_ptr<DYSelectTableView>& sortTable() const { return sortTable_; }
  const std::shared_ptr<DYSelectTableView>& storeTypeTable() const { return storeTypeTable_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<NearStoreViewController> self();
  void takeConfiguration(const platform::Json& result);
  void showDropDown(const std::shared_ptr<ui::View>& shown);

  std::vector<platform::Json> distanceArray_;
  std::vector<platform::Json> sortsCategorys_;
  std::vector<std::string> sortsArray_;
  std::vector<platform::Json> areaArray_;
  std::vector<platform::Json> storeCategorys_;
  std::vector<std::string> storeTypeArray_;
  std::vector<NearStoreModel> storeListArray_;
  std::string cityName_;
  std::string ctype_;
  std::string district_;
  std::string brandid_;
  std::string sortby_;
  int32_t range_ = 0;
  int32_t pageIndex_ = 0;
  std::string search_;
  double distance_ = 0;
  std::shared_ptr<FindTableView> mainTableView_;
  std::shared_ptr<CustomFilterBar> customFilterBar_;
  std::shared_ptr<AreaItemSeletView> areaSelectView_;
  std::shared_ptr<DYSelectTableView> sortTable_;
  std::shared_ptr<DYSelectTableView> storeTypeTable_;
  // Store requests sent so far: a reply to any but the latest is for choices the list no longer has.
  uint64_t storeRequests_ = 0;
};
