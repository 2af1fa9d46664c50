// The nearby tickets ("附近礼券"): ten tickets near the user under a filter bar of category and sort order. The
// categories come from the store-list configuration, "全部" first; choosing a filter asks again with it. A tapped
// ticket opens its coupon page, and the list loads again each time a coupon page is about to disappear. Pushed by
// the Discover tab and the WiFi-business screen, made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "merchants/MerchantListRows.h"
#include "merchants/NearTicketModel.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomFilterBar.h"
#include "views/DYSelectTableView.h"
#include "views/FindTableView.h"

class NearTicketListViewController : public BaseViewController,
                                     public MerchantListRows,
                                     public CustomFilterBarDelegate,
                                     public DYSelectTableViewDelegate {
 public:
  static constexpr const char* kTitle = "附近礼券";
  static constexpr double kRowHeight = 80;
  // More categories than any list of the service holds are left out: the list is walked and drawn whole.
  static constexpr size_t kMaxCategories = 200;

  NearTicketListViewController() : MerchantListRows(kRowHeight) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void initData();
  void initUI();
  void requestCategroys();
  void requestTicketList();
  void createTypeSelectUI();
  void createCustomFilterBar();
  // The pull-down only ends its own refreshing: the list asks for its tickets when a filter changes.
  void dropRefresh();
  void ticketListShouldRefresh() { requestTicketList(); }

  void tabBarButtonClicked() override;
  void selectTableView(DYSelectTableView& view, const ui::IndexPath& didSelectIndex) override;

  // The category entries with "全部" moved to the front, the others in their order.
  static std::vector<platform::Json> categoriesAllFirst(const platform::Json& list);

  const std::shared_ptr<CustomFilterBar>& customFilterBar() const { return customFilterBar_; }
  const std::shared_ptr<DYSelectTableView>& ticketTypeTable() const { return ticketTypeTable_; }
  const std::shared_ptr<DYSelectTableView>& sortTable() const { return sortTable_; }
  const std::vector<platform::Json>& storeCategorys() const { return storeCategorys_; }
  const std::vector<std::string>& storeTypeArray() const { return storeTypeArray_; }
  const std::vector<std::string>& sortsArray() const { return sortsArray_; }
  const std::vector<NearTicketModel>& ticketArray() const { return ticketArray_; }
  int32_t businessCategory() const { return businessCategory_; }
  int32_t orderField() const { return orderField_; }
  int32_t orderType() const { return orderType_; }
  int32_t pageIndex() const { return pageIndex_; }
  int32_t pageSize() const { return pageSize_; }
  const std::shared_ptr<FindTableView>& mainTableView() const { return mainTableView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<NearTicketListViewController> self();

  std::shared_ptr<CustomFilterBar> customFilterBar_;
  std::shared_ptr<DYSelectTableView> ticketTypeTable_;
  std::shared_ptr<DYSelectTableView> sortTable_;
  std::vector<platform::Json> storeCategorys_;
  std::vector<std::string> storeTypeArray_;
  std::vector<std::string> sortsArray_;
  std::vector<NearTicketModel> ticketArray_;
  int32_t businessCategory_ = -1;
  int32_t orderField_ = 1;
  int32_t orderType_ = 1;
  int32_t pageIndex_ = 1;
  int32_t pageSize_ = 10;
  std::shared_ptr<FindTableView> mainTableView_;
  platform::ObserverToken ticketObserver_;
};
