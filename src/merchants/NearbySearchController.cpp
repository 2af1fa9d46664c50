/*
 * Runs the merchant search screen: a search field placed in the navigation bar, a merchant list
 * under a filter bar that waits above the view, and a tips label for an empty result. At load it
 * asks for the filter options and reads the city's areas. An accepted text sets the search string,
 * resets the distance, rebuilds the request entries and asks for page 1. Each request raises a
 * counter, and only the reply carrying the latest count fills the list. A filter choice must
 * rebuild parameterDict_ before reloading, because pageReload only sends that snapshot.
 */
#include "merchants/NearbySearchController.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Utils/StringUtils.h"
#include "Utils/UserDefaultsUtils.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NeabyPageModel.h"
#include "merchants/CommendTableViewCell.h"
#include "merchants/FilterOptions.h"
#include "merchants/StroesListController.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"
#include "views/ScrollViewPullKit.h"

using platform::Json;

namespace {

// The list starts at this y, so the filter bar sits right above it once it slides to y 0.
constexpr double kSearchFilterBarHeight = 44;
constexpr double kSearchNavigationHeight = 64;
constexpr double kSearchBarWidth = 270;
constexpr double kSearchFilterSlide = 1.0;  // seconds

}  // namespace

// Works only while the controller is owned by a shared_ptr, as shared_from_this requires. The
// delegates and the reply callbacks all take the controller from here.
std::shared_ptr<NearbySearchController> NearbySearchController::self() {
  return std::static_pointer_cast<NearbySearchController>(shared_from_this());
}

NearbySearchController::~NearbySearchController() {
  // A screen that leaves its stack other than by its back button must not leave its field in the shared bar.
  if (searchBarView_) searchBarView_->removeFromSuperview();
}

void NearbySearchController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto me = self();
  // Both lists start empty whenever the view loads.
  appArray_.clear();
  lastArray_.clear();
  createSearchBarView();

  const ui::Rect screen = ui::Screen::mainBounds();
  // The height leaves room for the navigation bar and the filter bar: on a 568-point screen it is
  // 568 - 64 - 44 = 460.
  mainTableView_ = std::make_shared<ui::TableView>(
      ui::Rect(0, kSearchFilterBarHeight, 320, screen.height() - kSearchNavigationHeight - kSearchFilterBarHeight),
      ui::TableViewStyle::Plain);
  mainTableView_->setAccessibilityIdentifier("search.list");
  mainTableView_->setBackgroundColor(ui::Color::clearColor());
  mainTableView_->setTableFooterView(std::make_shared<ui::View>());
  mainTableView_->setDataSource(me);
  mainTableView_->setDelegate(me);
  mainTableView_->registerClass(kCellIdentifier, [] { return std::make_shared<CommendTableViewCell>(); });
  view()->addSubview(mainTableView_);

  // Out of sight above the list until the first accepted search.
  customFilterBar_ = std::make_shared<CustomFilterBar>(
      ui::Rect(0, -kSearchFilterBarHeight, view()->frame().width(), kSearchFilterBarHeight),
      std::vector<std::string>{"全城", "推荐排序"});
  customFilterBar_->setBaseSuperView(view());
  customFilterBar_->setDelegate(me);
  view()->addSubview(customFilterBar_);

  createTipsLabel();
  // The options come back asynchronously, while the areas are read at once.
  getDistictData();
  readCityList();
}

void NearbySearchController::createSearchBarView() {
  // This view is not in the controller's view: viewWillAppear puts it in the navigation bar, 42
  // points from the left.
  searchBarView_ = std::make_shared<ui::View>(ui::Rect(42, 0, 320, 44));
  searchBarView_->setBackgroundColor(ui::Color::clearColor());
  auto background = std::make_shared<ui::ImageView>(ui::Image::named("icon_nearby_searchback"));
  background->setFrame({0, 7, kSearchBarWidth, 30});
  searchBarView_->addSubview(background);

  // The platform's field has no left view: the magnifier sits before the bar, whose field starts after it.
  auto icon = std::make_shared<ui::ImageView>(ui::Image::named("icon_search_small"));
  icon->setFrame({0, 10, 24, 24});
  searchBarView_->addSubview(icon);
  // The field runs from x 16 to 270, ending with the background image.
  searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect(16, 0, kSearchBarWidth - 16, 44));
  searchBar_->setPlaceholder(kPlaceholder);
  searchBar_->setShowsCancelButton(false);
  searchBar_->setTintColor(ui::Color::whiteColor());
  searchBar_->setBackgroundColor(ui::Color::clearColor());
  searchBar_->setDelegate(self());
  const auto& field = searchBar_->textField();
  field->setAccessibilityIdentifier("search.field");
  field->setTextColor(ui::Color::whiteColor());
  field->setBackgroundColor(ui::Color::clearColor());
  field->setBorderStyle(ui::TextBorderStyle::None);
  field->setKeyboardType(ui::KeyboardType::Default);
  searchBarView_->addSubview(searchBar_);
}

void NearbySearchController::createTipsLabel() {
  const ui::Rect screen = ui::Screen::mainBounds();
  tipsLabel_ = std::make_shared<ui::Label>(ui::Rect(0, (screen.height() - 104) / 2, screen.width(), 42));
  tipsLabel_->setAccessibilityIdentifier("search.tips");
  tipsLabel_->setFont(ui::Font::systemFont(15));
  tipsLabel_->setNumberOfLines(0);
  tipsLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipsLabel_->setTextColor(ui::Color::grayColor());
  tipsLabel_->setShadowColor(ui::Color::whiteColor());
  tipsLabel_->setShadowOffset({0, 1});
  tipsLabel_->setBackgroundColor(ui::Color::clearColor());
  tipsLabel_->setText(kTipsText);
  tipsLabel_->setHidden(true);
  view()->addSubview(tipsLabel_);
}

void NearbySearchController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) {
    ui::NavigationBar& bar = navigation->navigationBar();
    // It is added only if it is not already there, so coming back from a store page does not add
    // it again. The line below then shows it, since viewWillDisappear hid it.
    if (searchBarView_->superview().get() != &bar) bar.addSubview(searchBarView_);
  }
  searchBarView_->setHidden(false);
  // The keyboard comes up each time the screen appears.
  searchBar_->textField()->becomeFirstResponder();
}

void NearbySearchController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  searchBar_->textField()->resignFirstResponder();
  // The bar is the stack's: the field stays in it, hidden, while a store page is on top.
  searchBarView_->setHidden(true);
}

void NearbySearchController::onTapLeftButton() {
  // The pop happens first, and the field leaves the bar even when there is no navigation
  // controller.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  searchBarView_->removeFromSuperview();
}

// --- Filter options -------------------------------------------------------------------------------------------------

void NearbySearchController::getDistictData() {
  // The callback holds only a weak pointer, so a reply that arrives after the screen is gone does
  // nothing.
  std::weak_ptr<NearbySearchController> weak = self();
  InterfaceManager::getNearbyMessage(
      Json::object(), 1, [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        auto config = reply.as<NearbyFilterModel>();
        // Lists of another shape would wipe the options kept from an earlier answer: they count as a failure.
        if (success && config && config->nears && config->nears->is_array() && config->sorts &&
            config->sorts->is_array()) {
          // The options are stored as a plist so a later failed request, or addEntirParameters,
          // can read them back.
          screen->sortsArray_ = filter_options::fromJson(*config->sorts);
          screen->distanceArray_ = filter_options::fromJson(*config->nears);
          user_defaults_utils::setObject(filter_options::toPlist(screen->sortsArray_), kSortsArrayKey);
          user_defaults_utils::setObject(filter_options::toPlist(screen->distanceArray_), kDistanceArrayKey);
        } else {
          screen->sortsArray_ = filter_options::fromPlist(user_defaults_utils::objectForKey(kSortsArrayKey));
          screen->distanceArray_ = filter_options::fromPlist(user_defaults_utils::objectForKey(kDistanceArrayKey));
        }
      });
}

void NearbySearchController::readCityList() { areaArray_ = filter_options::areasOfCurrentCity(); }

void NearbySearchController::addEntirParameters() {
  // The distances are read from storage, not from the member, so a search sent before the options
  // reply uses what an earlier answer stored.
  distanceArray_ = filter_options::fromPlist(user_defaults_utils::objectForKey(kDistanceArrayKey));
  filter_.startWithWidest(distanceArray_, kDefaultRange);
  rebuildParameters();
}

// For example, distance "5000", no district, sortby "" and search "x" give {"sortby":"",
// "range":"5000", "search":"x"}.
Json NearbySearchController::paramatersWithDistance(const std::optional<std::string>& distance,
                                                    const std::optional<std::string>& district,
                                                    const std::optional<std::string>& sortby) const {
  Json parameters = Json::object();
  if (district) parameters["district"] = *district;
  if (sortby) parameters["sortby"] = *sortby;
  if (distance) parameters["range"] = *distance;
  parameters["search"] = searchString_;
  return parameters;
}

// Page 2 with {"search":"x"} gives {"page_index":"2","search":"x"}. The parameters are copied
// after page_index, so their own "page_index" would win. A non-object adds nothing.
Json NearbySearchController::appendingDictionaryWithPage(int64_t page, const Json& parameters) {
  Json merged = Json::object();
  merged["page_index"] = std::to_string(page);
  if (parameters.is_object()) {
    for (const auto& [key, value] : parameters.items()) merged[key] = value;
  }
  return merged;
}

void NearbySearchController::rebuildParameters() {
  // parameterDict_ is the only filter state that pageReload sends. Every change to filter_ or
  // searchString_ must pass through here before a reload.
  parameterDict_ = paramatersWithDistance(filter_.distance, filter_.district, filter_.sort);
}

// --- Searching ------------------------------------------------------------------------------------------------------

void NearbySearchController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
  searchBar.textField()->resignFirstResponder();
  const std::string text = searchBar.text();
  // Blank or emoji text shows a toast and leaves the previous search and list as they are. The
  // emoji check and the stored text both use the untrimmed input.
  if (string_utils::trim(text).empty()) {
    CustomToastView::toast(kEmptyText, 1);
    return;
  }
  if (string_utils::stringContainsEmoji(text)) {
    CustomToastView::toast(kEmojiText, 0);
    return;
  }
  // The text must be set before addEntirParameters, because that call copies it into
  // parameterDict_.
  searchString_ = text;
  addEntirParameters();
  showCustomFilterBar();
  headerRereshing();
}

void NearbySearchController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
  searchBar.textField()->resignFirstResponder();
}

void NearbySearchController::showCustomFilterBar() {
  const double width = view()->frame().width();
  auto bar = customFilterBar_;
  // It slides from y -44 to 0. After the first search it is already there, so the animation
  // changes nothing.
  ui::View::animate(kSearchFilterSlide, [bar, width] { bar->setFrame({0, 0, width, kSearchFilterBarHeight}); });
}

void NearbySearchController::headerRereshing() {
  tipsLabel_->setHidden(true);
  // pageIndex_ is 0 only before the first refresh. After that every request carries page_index
  // "1".
  if (pageIndex_ == 0) pageIndex_ = 1;
  pageReload(pageIndex_, parameterDict_);
}

void NearbySearchController::pageReload(int64_t page, const Json& parameters) {
  const Json request = appendingDictionaryWithPage(page, parameters);
  startLoading("");
  // If two searches go out, reloads_ becomes 2, and land drops the first reply because it carries
  // 1.
  const uint64_t reload = ++reloads_;
  std::weak_ptr<NearbySearchController> weak = self();
  InterfaceManager::getNearbyMerchantsMessage(
      request, [weak, reload](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        if (auto screen = weak.lock()) screen->land(reload, success, message, reply.as<NearbyMerchantsListModel>());
      });
}

void NearbySearchController::land(uint64_t request, bool success, const std::optional<std::string>& message,
                                  const std::shared_ptr<NearbyMerchantsListModel>& reply) {
  // Replies can overtake one another: the list shows the answer to the latest search and filters only.
  if (request != reloads_) return;
  // The loading indicator stops only for the latest request.
  stopLoading();
  // The shown rows are cleared before the reply is looked at, so a failure leaves an empty list
  // with the tips showing. lastArray_ keeps the last successful rows.
  appArray_.clear();
  if (success && reply) {
    appModel_ = reply;
    // A reply of 1500 merchants keeps the first 1000.
    const size_t count = std::min(reply->data.size(), kMaxMerchants);
    lastArray_.assign(reply->data.begin(), reply->data.begin() + static_cast<std::ptrdiff_t>(count));
    appArray_ = lastArray_;
  } else {
    auto delegate = AppDelegate::shared();
    // The server's message is shown when there is no delegate or the network is up. Otherwise the
    // fixed no-network text is shown, and an empty message shows no toast.
    const std::string text =
        !delegate || delegate->isNetworkAvailable() ? message.value_or("") : std::string(kNoNetworkText);
    if (!text.empty()) CustomToastView::toast(text, 0);
  }
  mainTableView_->reloadData();
  pull_kit::headerEndRefreshing(*mainTableView_);
  // The tips label is hidden again only when headerRereshing starts the next request.
  if (appArray_.empty()) {
    pull_kit::setFooterHidden(*mainTableView_, true);
    tipsLabel_->setHidden(false);
  }
}

// --- Filters --------------------------------------------------------------------------------------------------------

void NearbySearchController::tabBarButtonClicked() {
  // The keyboard goes down before a panel opens.
  searchBar_->textField()->resignFirstResponder();
  auto me = self();
  const double width = view()->frame().width();
  std::shared_ptr<ui::View> shown;
  // Index 0 is the "全城" area and distance panel, and any other index is the sort panel. Each panel
  // starts above the view, is built from the arrays on its first tap and is reused afterwards.
  if (customFilterBar_->currentIndex() == 0) {
    if (!customItemView_) {
      customItemView_ = std::make_shared<AreaItemSeletView>(ui::Rect(0, -350, width, 310), distanceArray_, areaArray_);
      customItemView_->setAccessibilityIdentifier("search.areas");
      customItemView_->setDelegate(me);
    }
    // The other panel is hidden so only one shows.
    if (customFilterTable_) customFilterTable_->setHidden(true);
    customItemView_->setHidden(false);
    shown = customItemView_;
  } else {
    if (!customFilterTable_) {
      customFilterTable_ = std::make_shared<CustomFilterTableView>(ui::Rect(0, -206, width, 133), sortsArray_);
      customFilterTable_->setAccessibilityIdentifier("search.sorts");
      customFilterTable_->setDelegate(me);
    }
    if (customItemView_) customItemView_->setHidden(true);
    customFilterTable_->setHidden(false);
    shown = customFilterTable_;
  }
  customFilterBar_->setExtendedView(shown);
  customFilterBar_->showExtendedView();
}

void NearbySearchController::didFilterDataWithIndex(long index) {
  // Nothing reloads if the sort panel was never built or takeSort turns the choice down.
  if (!customFilterTable_ || !filter_.takeSort(*customFilterBar_, customFilterTable_->dataArray(), index)) return;
  rebuildParameters();
  headerRereshing();
}

void NearbySearchController::didFilterDataWithDistance(const Json& entry, bool isDistance) {
  // An area or distance choice always reloads.
  filter_.takeDistance(*customFilterBar_, entry, isDistance);
  rebuildParameters();
  headerRereshing();
}

// --- The list -------------------------------------------------------------------------------------------------------

long NearbySearchController::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(appArray_.size()); }

std::shared_ptr<ui::TableViewCell> NearbySearchController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
  return CommendTableViewCell::rowOf(tableView, kCellIdentifier, appArray_, indexPath);
}

void NearbySearchController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  // A row outside appArray_ does nothing.
  if (row >= appArray_.size()) return;
  // While the store page is on top, viewWillDisappear keeps the search field hidden in the bar.
  auto page = std::make_shared<StroesListController>();
  page->loadChainListDatail(appArray_[row]);
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
