/*
 * The nearby stores screen: a filter bar over a store list, with area or distance, category and
 * sort drop-downs. viewDidLoad builds the table, then initData resets the request parameters and
 * asks for the filter configuration. The configuration's reply builds the three drop-downs and,
 * when it is usable, asks for the first store list. Each choice in a drop-down changes one request
 * parameter and asks for the list again, and only the latest request's reply fills the list.
 * Choosing a row pushes that store's page.
 */
#include "merchants/NearStoreViewController.h"

#include <algorithm>
#include <utility>

#include "core/network/InterfaceManager.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/FilterOptions.h"
#include "merchants/GetNearStoreListModel.h"
#include "merchants/MerchantPageAddress.h"
#include "merchants/NearStoreCell.h"
#include "merchants/NearStoreConfigModel.h"
#include "merchants/NearTicketListViewController.h"
#include "merchants/NearbySearchController.h"
#include "platform/text/NumberText.h"
#include "platform/ui/NavigationController.h"
#include "views/ScrollViewPullKit.h"

using platform::Json;

namespace {

// The filter bar's height; the table starts right under it.
constexpr double kNearStoreBarHeight = 44;

// The texts of the options under "text", in their order.
std::vector<std::string> nearStoreTexts(const std::vector<Json>& options) {
  std::vector<std::string> texts;
  texts.reserve(options.size());
  for (const Json& option : options) texts.push_back(filter_options::text(option, "text"));
  return texts;
}

}  // namespace

// Casts shared_from_this to this type, so the screen can be handed to the table, bar and
// drop-downs as their delegate and target.
std::shared_ptr<NearStoreViewController> NearStoreViewController::self() {
  return std::static_pointer_cast<NearStoreViewController>(shared_from_this());
}

void NearStoreViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto me = self();
  const ui::Rect bounds = view()->bounds();
  // This first frame comes from the view's bounds at load time; viewWillAppear sets it again.
  mainTableView_ = std::make_shared<FindTableView>(
      ui::Rect(0, kNearStoreBarHeight, bounds.width(), bounds.height() - kNearStoreBarHeight));
  mainTableView_->setAccessibilityIdentifier("stores.list");
  mainTableView_->setDataSource(me);
  mainTableView_->setDelegate(me);
  // Registered cells are made directly, and cellForRowAtIndexPath also makes one when the table
  // hands back none.
  mainTableView_->registerClass(NearStoreCell::kIdentifier, [] { return std::make_shared<NearStoreCell>(); });
  view()->addSubview(mainTableView_);

  // initData sends the configuration request, and initUI then adds the refresh header and the
  // filter bar.
  initData();
  initUI();
}

void NearStoreViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The view takes its final place under the navigation bar only once it is on its stack.
  const ui::Rect bounds = view()->bounds();
  customFilterBar_->setFrame({0, 0, bounds.width(), kNearStoreBarHeight});
  // std::max keeps the table's height at 0 or more when the view is shorter than the bar.
  mainTableView_->setFrame(
      {0, kNearStoreBarHeight, bounds.width(), std::max(0.0, bounds.height() - kNearStoreBarHeight)});
}

void NearStoreViewController::initData() {
  readCityList();
  initRequestParameters();
  getDistictData();
}

void NearStoreViewController::initUI() {
  setTitle(kTitle);
  mainTableView_->setTableFooterView(std::make_shared<ui::View>());
  pull_kit::addHeaderWithTarget(*mainTableView_, self(), &NearStoreViewController::dropRefresh);
  createCustomFilterBar();
}

void NearStoreViewController::readCityList() { areaArray_ = filter_options::areasOfCurrentCity(); }

void NearStoreViewController::initRequestParameters() {
  const auto& place = BaiduLocationManager::instance().locationModel();
  // Without a location model, the city is sent as the empty text.
  cityName_ = place ? place->city : std::string();
  ctype_ = "0";
  district_.clear();
  brandid_.clear();
  search_.clear();
  sortby_ = "pi";
  // A range of 1000 holds until a distance choice replaces it; the sort here holds until the
  // configuration's first sort option replaces it.
  range_ = 1000;
  pageIndex_ = 1;
  distance_ = 0;
}

void NearStoreViewController::getDistictData() {
  std::weak_ptr<NearStoreViewController> weak = self();
  InterfaceManager::getNearStoreConfigCompletion(
      [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        auto config = reply.as<NearStoreConfigModel>();
        // The reply is usable only with a success flag, a parsed model, and a Result that is
        // present and is an object.
        const bool usable = success && config && config->Result && config->Result->is_object();
        if (usable) screen->takeConfiguration(*config->Result);
        // The drop-downs come either way: after a failure they have no options and nothing is asked.
        screen->createCustomFilterTable();
        screen->createCustomItemView();
        screen->createStoreTypeTable();
        // The first store list is asked for only after a usable configuration, so sortby_ already
        // holds the configuration's first sort.
        if (usable) screen->getStoreList();
      });
}

void NearStoreViewController::takeConfiguration(const Json& result) {
  // A missing key gives an empty array, which leaves that drop-down without options.
  const auto list = [&result](const char* key) {
    const auto entry = result.find(key);
    return entry == result.end() ? Json::array() : *entry;
  };
  distanceArray_ = filter_options::fromJson(list("nears"));
  sortsCategorys_ = filter_options::fromJson(list("sorts"));
  sortsArray_ = nearStoreTexts(sortsCategorys_);
  storeCategorys_ = NearTicketListViewController::categoriesAllFirst(list("category"));
  storeTypeArray_ = nearStoreTexts(storeCategorys_);
  // The store request needs every value: without a first sort option, or one without a "target", the sort is
  // sent as the empty text.
  sortby_ = sortsCategorys_.empty() ? std::string() : filter_options::text(sortsCategorys_.front(), "target");
}

// Each call numbers its request. If request 3 is sent and then request 4, a late reply to 3 still
// ends the header but is dropped.
void NearStoreViewController::getStoreList() {
  pull_kit::headerBeginRefreshing(*mainTableView_);
  const uint64_t request = ++storeRequests_;
  std::weak_ptr<NearStoreViewController> weak = self();
  InterfaceManager::getStoreListWith(
      cityName_, ctype_, district_, brandid_, sortby_, range_, pageIndex_, search_, distance_,
      [weak, request](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        // The header ends on every reply, including a superseded or failed one.
        pull_kit::headerEndRefreshing(*screen->mainTableView_);
        // Replies can overtake one another: only the latest choices' stores are shown.
        if (request != screen->storeRequests_) return;
        auto list = reply.as<GetNearStoreListModel>();
        // A failed or unparsed reply leaves the stores already shown in place.
        if (!success || !list) return;
        // At most kMaxStores stores are kept; the rest of the reply is dropped.
        const size_t count = std::min(list->Result.size(), kMaxStores);
        screen->storeListArray_.assign(list->Result.begin(), list->Result.begin() + static_cast<std::ptrdiff_t>(count));
        screen->mainTableView_->reloadTable();
      });
}

// A pull-down only closes the header; the list is not asked for again.
void NearStoreViewController::dropRefresh() { pull_kit::headerEndRefreshing(*mainTableView_); }

// --- Filters --------------------------------------------------------------------------------------------------------

void NearStoreViewController::createCustomFilterBar() {
  // There is one title for each index that tabBarButtonClicked handles: 0 for area, 1 for
  // category, 2 for sort.
  customFilterBar_ = std::make_shared<CustomFilterBar>(ui::Rect(0, 0, view()->frame().width(), kNearStoreBarHeight),
                                                       std::vector<std::string>{"全城", "全部", "距离最近"});
  customFilterBar_->setBaseSuperView(view());
  customFilterBar_->setDelegate(self());
  view()->addSubview(customFilterBar_);
}

void NearStoreViewController::createCustomFilterTable() {
  // Each drop-down starts above the view's top, out of sight, until showDropDown hands it to the
  // bar.
  sortTable_ = std::make_shared<DYSelectTableView>(ui::Rect(0, -206, view()->frame().width(), 133), sortsArray_);
  sortTable_->setAccessibilityIdentifier("stores.sorts");
  sortTable_->setDelegate(self());
}

void NearStoreViewController::createCustomItemView() {
  areaSelectView_ =
      std::make_shared<AreaItemSeletView>(ui::Rect(0, -350, view()->frame().width(), 310), distanceArray_, areaArray_);
  areaSelectView_->setAccessibilityIdentifier("stores.areas");
  areaSelectView_->setDelegate(self());
}

void NearStoreViewController::createStoreTypeTable() {
  storeTypeTable_ =
      std::make_shared<DYSelectTableView>(ui::Rect(0, -300, view()->frame().width(), 300), storeTypeArray_);
  storeTypeTable_->setAccessibilityIdentifier("stores.categories");
  storeTypeTable_->setDelegate(self());
}

void NearStoreViewController::tabBarButtonClicked() {
  // Any other index opens nothing.
  switch (customFilterBar_->currentIndex()) {
    case 0:
      showDropDown(areaSelectView_);
      break;
    case 1:
      showDropDown(storeTypeTable_);
      break;
    case 2:
      showDropDown(sortTable_);
      break;
    default:
      break;
  }
}

void NearStoreViewController::showDropDown(const std::shared_ptr<ui::View>& shown) {
  // Until the configuration has answered there are no drop-downs to open.
  if (!shown) return;
  for (const std::shared_ptr<ui::View>& dropDown :
       std::initializer_list<std::shared_ptr<ui::View>>{areaSelectView_, storeTypeTable_, sortTable_}) {
    // Only drop-downs that exist are touched: the chosen one shows and the others are hidden, so
    // the extended area shows a single list.
    if (dropDown) dropDown->setHidden(dropDown != shown);
  }
  customFilterBar_->setExtendedView(shown);
  customFilterBar_->showExtendedView();
}

// The list is told apart by its address. The area view is not one of these lists; its choices
// arrive through didFilterDataWithDistance.
void NearStoreViewController::selectTableView(DYSelectTableView& list, const ui::IndexPath& didSelectIndex) {
  // A row of either list: its title shows on the bar and its option's "target" is asked with; a row the list
  // no longer holds changes nothing.
  auto choose = [&](const std::vector<std::string>& titles, const std::vector<Json>& options, std::string& target) {
    const Json* option = filter_options::optionAt(options, didSelectIndex.row);
    // Both the options and their titles are checked, so a row outside either one changes nothing.
    if (!option || static_cast<size_t>(didSelectIndex.row) >= titles.size()) return false;
    customFilterBar_->changeTitle(titles[static_cast<size_t>(didSelectIndex.row)]);
    customFilterBar_->hideExtendedView();
    target = filter_options::text(*option, "target");
    return true;
  };
  // Row 1 of the sort list, for example, puts sortsArray_[1] on the bar, sets sortby_ to the
  // "target" of sortsCategorys_[1], and asks for the list.
  const bool chosen = &list == sortTable_.get()        ? choose(sortsArray_, sortsCategorys_, sortby_)
                      : &list == storeTypeTable_.get() ? choose(storeTypeArray_, storeCategorys_, ctype_)
                                                       : false;
  if (chosen) getStoreList();
}

void NearStoreViewController::didFilterDataWithDistance(const Json& entry, bool isDistance) {
  // An area keeps the range asked before: the list is asked within the area alone.
  const auto choice = filter_options::distanceChoice(entry, isDistance);
  customFilterBar_->changeTitle(choice.title);
  // Only a distance choice changes range_, which is parsed from the choice's distance text; the
  // district is set from the choice either way.
  if (isDistance) range_ = platform::number_text::intValue(choice.distance);
  district_ = choice.district;
  customFilterBar_->hideExtendedView();
  // A new distance or area asks for the first page again.
  pageIndex_ = 1;
  getStoreList();
}

void NearStoreViewController::onTapRightButton() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<NearbySearchController>(), true);
  }
}

// --- The list -------------------------------------------------------------------------------------------------------

long NearStoreViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(storeListArray_.size());
}

std::shared_ptr<ui::TableViewCell> NearStoreViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  const ui::IndexPath& indexPath) {
  // The dequeue here passes no index path and may return no cell, in which case a new one is made.
  auto cell =
      std::dynamic_pointer_cast<NearStoreCell>(tableView.dequeueReusableCellWithIdentifier(NearStoreCell::kIdentifier));
  if (!cell) cell = std::make_shared<NearStoreCell>();
  const auto row = static_cast<size_t>(indexPath.row);
  // A row outside the list is returned unfilled.
  if (row < storeListArray_.size()) cell->setStoreModel(storeListArray_[row]);
  return cell;
}

void NearStoreViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= storeListArray_.size()) return;
  auto page = std::make_shared<BusinessInfoViewController>();
  // A store without an id passes the empty text to storePage.
  page->setBaseUrlString(merchant_page_address::storePage(storeListArray_[row].sid.value_or("")));
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
