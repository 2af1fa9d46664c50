/*
 * Shows nearby merchants page by page, with a pull-to-refresh header, a load-more footer, a
 * two-tab filter bar and a map button. Filter choices live in filter_. rebuildParameters turns
 * them into parameterDict_, and send merges those into every page request. Each reply goes through
 * land, which drops replies from an earlier generation, caches the merchants by store id, and then
 * replaces or extends appArray_. When the list is still empty, it falls back to the cached
 * merchants. The filter options come from the server, are saved to user defaults, and are read
 * back from there when the request fails.
 */
#include "merchants/MainViewController.h"

#include <utility>

#include "Utils/UserDefaultsUtils.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NeabyPageModel.h"
#include "core/session/BaiduLocationManager.h"
#include "core/storage/DBHelper.h"
#include "merchants/AllShopsMapViewController.h"
#include "merchants/CommendTableViewCell.h"
#include "merchants/FilterOptions.h"
#include "merchants/StroesListController.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"
#include "views/ScrollViewPullKit.h"

using platform::Json;

namespace {

// Heights: the filter bar is 44, the navigation bar 64 and the tab bar 49.
constexpr double kBarHeight = 44;
constexpr double kNavigationHeight = 64;
constexpr double kTabBarHeight = 49;

// The index in the options of the one whose "target" is the text; −1 when none is.
long indexOfTarget(const std::vector<Json>& options, const std::optional<std::string>& target) {
  // With no target there is no scan. With duplicate targets, the first match wins.
  if (!target || target->empty()) return -1;
  for (size_t i = 0; i < options.size(); ++i) {
    if (filter_options::text(options[i], "target") == *target) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

std::shared_ptr<MainViewController> MainViewController::self() {
  return std::static_pointer_cast<MainViewController>(shared_from_this());
}

void MainViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  setTitle(kTitle);
  auto me = self();
  appArray_.clear();
  lastArray_.clear();

  const ui::Rect screen = ui::Screen::mainBounds();
  // The table starts below the filter bar. For example, a 568-point screen gives y = 44 and a
  // height of 568 − 64 − 44 = 460.
  mainTableView_ = std::make_shared<ui::TableView>(
      ui::Rect(0, kBarHeight, screen.width(), screen.height() - kNavigationHeight - kBarHeight),
      ui::TableViewStyle::Plain);
  mainTableView_->setAccessibilityIdentifier("merchants.list");
  mainTableView_->setBackgroundColor(ui::Color::clearColor());
  mainTableView_->setTableFooterView(std::make_shared<ui::View>());
  mainTableView_->setDataSource(me);
  mainTableView_->setDelegate(me);
  mainTableView_->registerClass(CommendTableViewCell::kIdentifier,
                                [] { return std::make_shared<CommendTableViewCell>(); });
  view()->addSubview(mainTableView_);
  // The tips view is added as a subview of the table, so it must be created after the table.
  createTipsView();

  // Distance options saved on an earlier run are used until the configuration reply arrives.
  // filter_ starts from the widest of them, or from kDefaultRange.
  distanceArray_ = filter_options::fromPlist(user_defaults_utils::objectForKey(kDistanceArrayKey));
  filter_.startWithWidest(distanceArray_, kDefaultRange);
  // The parameters must exist before the header starts refreshing on the line below, since every
  // page request reads them.
  rebuildParameters();

  pull_kit::addHeaderWithTarget(*mainTableView_, me, &MainViewController::headerRereshing);
  pull_kit::addFooterWithTarget(*mainTableView_, me, &MainViewController::footerRereshing);
  pull_kit::headerBeginRefreshing(*mainTableView_);

  // Whichever way this reply ends, takeFilterOptions replaces both option lists.
  requestFilterConfig();

  customFilterBar_ = std::make_shared<CustomFilterBar>(ui::Rect(0, 0, view()->frame().width(), kBarHeight),
                                                       std::vector<std::string>{"全城", "推荐排序"});
  customFilterBar_->setBaseSuperView(view());
  customFilterBar_->setDelegate(me);
  view()->addSubview(customFilterBar_);

  initRightButtonWithImage(kMapButtonImage);
  if (rightButton()) rightButton()->setAccessibilityIdentifier("merchants.map");

  // The areas of the current city are read once here; the area drop-down created later takes this
  // list.
  loadAreas();
}

void MainViewController::createTipsView() {
  const ui::Rect screen = ui::Screen::mainBounds();
  const double height = screen.height() - kNavigationHeight - kTabBarHeight;
  // The tips view covers the space between the bars. For example, a 568-point screen gives a
  // height of 455 and a picture at y = (455 − 360) / 2 = 47.5.
  tipsView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, height));
  tipsView_->setBackgroundColor(ui::Color::rgb255(245, 245, 245));
  auto picture = std::make_shared<ui::ImageView>(ui::Rect(0, (height - 360) / 2, 320, 275));
  picture->setImage(ui::Image::named(kTipsImage));
  tipsView_->addSubview(picture);
  // The label sits directly under the picture, starting at its bottom edge.
  auto text = std::make_shared<ui::Label>(ui::Rect(30, picture->frame().maxY(), 260, 40));
  text->setText(kTipsText);
  text->setTextAlignment(ui::TextAlignment::Center);
  text->setNumberOfLines(10);
  text->setFont(ui::Font::systemFont(14));
  text->setTextColor(ui::Color::rgb255(112, 112, 112));
  text->setBackgroundColor(ui::Color::clearColor());
  tipsView_->addSubview(text);
  // The tips view is hidden until a reply leaves the list empty; headerRereshing hides it again.
  tipsView_->setHidden(true);
  mainTableView_->addSubview(tipsView_);
}

void MainViewController::loadAreas() { areaArray_ = filter_options::areasOfCurrentCity(); }

void MainViewController::requestFilterConfig() {
  std::weak_ptr<MainViewController> weak = self();
  InterfaceManager::getNearbyMessage(
      Json::object(), 1, [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        auto config = reply.as<NearbyFilterModel>();
        // Lists of another shape would wipe the options kept from an earlier reply: they count as a failure.
        if (success && config && config->nears && config->nears->is_array() && config->sorts &&
            config->sorts->is_array()) {
          auto distances = filter_options::fromJson(*config->nears);
          auto sorts = filter_options::fromJson(*config->sorts);
          // Saved so that a later failed reply, or the next launch, can still offer these options.
          user_defaults_utils::setObject(filter_options::toPlist(distances), kDistanceArrayKey);
          user_defaults_utils::setObject(filter_options::toPlist(sorts), kSortsArrayKey);
          screen->takeFilterOptions(std::move(distances), std::move(sorts));
        } else {
          // On failure, the last saved options are used, which are empty if none were ever saved.
          screen->takeFilterOptions(filter_options::fromPlist(user_defaults_utils::objectForKey(kDistanceArrayKey)),
                                    filter_options::fromPlist(user_defaults_utils::objectForKey(kSortsArrayKey)));
        }
      });
}

void MainViewController::takeFilterOptions(std::vector<Json> distances, std::vector<Json> sorts) {
  distanceArray_ = std::move(distances);
  sortsArray_ = std::move(sorts);
  // Drop-downs opened before the configuration came show its options from now on; the distance marked is the
  // one the list is asking with, if the new options have it.
  if (customFilterTable_) customFilterTable_->setDataArray(sortsArray_);
  if (customItemView_) {
    // No distance is marked while a district is chosen; otherwise the mark goes to the current
    // distance's index, or −1 if the new options lack it.
    const long marked =
        filter_.district && !filter_.district->empty() ? -1 : indexOfTarget(distanceArray_, filter_.distance);
    customItemView_->setDetailDatas(distanceArray_, marked);
  }
}

void MainViewController::rebuildParameters() {
  // The parameters are rebuilt from scratch, so a filter that has been cleared drops its key.
  parameterDict_ = Json::object();
  if (filter_.distance) parameterDict_["range"] = *filter_.distance;
  if (filter_.district) parameterDict_["district"] = *filter_.district;
  if (filter_.sort) parameterDict_["sortby"] = *filter_.sort;
}

void MainViewController::headerRereshing() {
  if (tipsView_) tipsView_->setHidden(true);
  // A reload starts the paging over: what is still on its way belongs to the list before.
  ++generation_;
  // Page 0 and an empty lastArray_ make footerRereshing count from page 1 again.
  pageIndex_ = 0;
  lastArray_.clear();
  send({1, generation_});
}

void MainViewController::startReload() {
  auto header = pull_kit::header(*mainTableView_);
  // A header that is still refreshing (a reload on its way, or the last one just ending) starts nothing.
  if (header && header->window() && !header->isRefreshing()) {
    pull_kit::headerBeginRefreshing(*mainTableView_);
  } else {
    headerRereshing();
  }
}

void MainViewController::footerRereshing() {
  // One page at a time: a page asked for while another is on its way would be counted from the wrong one.
  if (inFlight_) {
    pull_kit::footerEndRefreshing(*mainTableView_);
    return;
  }
  int64_t page = 1;
  // With pageIndex_ at 0, page 1 is asked for. After page 3 returned rows, the next request is for
  // page 4. After page 3 came back empty, page 3 is asked for again.
  if (pageIndex_ > 0) page = lastArray_.empty() ? pageIndex_ : pageIndex_ + 1;
  send({page, generation_});
}

void MainViewController::send(const Request& request) {
  // inFlight_ is cleared only in land, and only by a reply of the current generation.
  inFlight_ = true;
  Json parameters = Json::object();
  parameters["page_index"] = request.page;
  // Filter keys are copied in after page_index.
  for (const auto& [key, value] : parameterDict_.items()) parameters[key] = value;
  std::weak_ptr<MainViewController> weak = self();
  InterfaceManager::getNearbyMerchantsMessage(
      parameters, [weak, request](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        if (auto screen = weak.lock())
          screen->land(request, success, message, reply.as<NearbyMerchantsListModel>().get());
      });
}

void MainViewController::land(const Request& request, bool success, const std::optional<std::string>& message,
                              const NearbyMerchantsListModel* reply) {
  // A reply for the filters or the list before a reload would mix two lists.
  if (request.generation != generation_) return;
  inFlight_ = false;
  // Both spinners are stopped, since either end may have started the request.
  pull_kit::headerEndRefreshing(*mainTableView_);
  pull_kit::footerEndRefreshing(*mainTableView_);
  if (success && reply) {
    // A page larger than kMaxMerchants is cut.
    lastArray_.assign(reply->data.begin(),
                      reply->data.begin() + static_cast<std::ptrdiff_t>(std::min(reply->data.size(), kMaxMerchants)));
    // pageIndex_ advances only on success, so after a failure the footer asks for the same page
    // again.
    pageIndex_ = request.page;
    auto& cache = DBHelper::instance();
    for (const NearbyMerchantsModel& merchant : lastArray_) {
      // The cache keeps one row per store id: a merchant without one would be added again with every reply.
      if (merchant.sid && !merchant.sid->empty()) cache.insertOrUpdateNearbyInfo(merchant, kCacheTable);
    }
    // Page 1 replaces the list; later pages are appended until kMaxMerchants rows are held.
    if (request.page == 1) appArray_.clear();
    for (const NearbyMerchantsModel& merchant : lastArray_) {
      if (appArray_.size() >= kMaxMerchants) break;
      appArray_.push_back(merchant);
    }
  } else {
    auto delegate = AppDelegate::shared();
    // When the network is available, or there is no app delegate, the server's message is shown,
    // and nothing if it is empty. Otherwise a fixed no-network text is shown.
    const std::string text =
        !delegate || delegate->isNetworkAvailable() ? message.value_or("") : std::string(kNoNetworkText);
    if (!text.empty()) CustomToastView::toast(text);
  }
  // An empty list after a reply, successful or not, is filled from the cache.
  showCachedIfEmpty();
  mainTableView_->reloadData();
  // The tips view shows only when both the reply and the cache left the list empty.
  tipsView_->setHidden(!appArray_.empty());
}

void MainViewController::showCachedIfEmpty() {
  if (!appArray_.empty()) return;
  // The cache fills the list up to the same kMaxMerchants cap.
  for (NearbyMerchantsModel& merchant : DBHelper::instance().getAllNearbyMessage()) {
    if (appArray_.size() >= kMaxMerchants) break;
    appArray_.push_back(std::move(merchant));
  }
}

// --- Filters --------------------------------------------------------------------------------------------------------

void MainViewController::createFilterViews() {
  auto me = self();
  const double width = view()->frame().width();
  // Both drop-downs start off screen, above the view, with the options held at that moment;
  // takeFilterOptions updates them later.
  customFilterTable_ = std::make_shared<CustomFilterTableView>(ui::Rect(0, -206, width, 133), sortsArray_);
  customFilterTable_->setAccessibilityIdentifier("merchants.sorts");
  customFilterTable_->setDelegate(me);
  customItemView_ = std::make_shared<AreaItemSeletView>(ui::Rect(0, -350, width, 310), distanceArray_, areaArray_);
  customItemView_->setAccessibilityIdentifier("merchants.areas");
  customItemView_->setDelegate(me);
}

void MainViewController::tabBarButtonClicked() {
  // The drop-downs are created on the first tap of the filter bar.
  if (!customFilterTable_ || !customItemView_) createFilterViews();
  std::shared_ptr<ui::View> shown;
  // Tab 0 opens the area and distance view; any other tab opens the sorts.
  if (customFilterBar_->currentIndex() != 0) {
    customFilterTable_->setHidden(false);
    customItemView_->setHidden(true);
    shown = customFilterTable_;
  } else {
    customItemView_->setHidden(false);
    customFilterTable_->setHidden(true);
    shown = customItemView_;
  }
  customFilterBar_->setExtendedView(shown);
  customFilterBar_->showExtendedView();
}

void MainViewController::didFilterDataWithIndex(long index) {
  // A sort that takeSort rejects leaves the parameters and the list unchanged.
  if (!customFilterTable_ || !filter_.takeSort(*customFilterBar_, customFilterTable_->dataArray(), index)) return;
  rebuildParameters();
  startReload();
}

void MainViewController::didFilterDataWithDistance(const Json& entry, bool isDistance) {
  // The same path handles both a distance and an area choice, as isDistance tells filter_.
  filter_.takeDistance(*customFilterBar_, entry, isDistance);
  rebuildParameters();
  startReload();
}

// --- The list -------------------------------------------------------------------------------------------------------

long MainViewController::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(appArray_.size()); }

std::shared_ptr<ui::TableViewCell> MainViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
  // CommendTableViewCell builds the row from appArray_.
  return CommendTableViewCell::rowOf(tableView, CommendTableViewCell::kIdentifier, appArray_, indexPath);
}

double MainViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return CommendTableViewCell::kRowHeight;
}

// Separators run the whole width of the list, under the logo as well.
void MainViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  cell.setSeparatorInset(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void MainViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  // An out-of-range row is ignored after the deselect.
  if (row >= appArray_.size()) return;
  auto page = std::make_shared<StroesListController>();
  page->loadChainListDatail(appArray_[row]);
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void MainViewController::onTapRightButton() {
  auto map = std::make_shared<AllShopsMapViewController>();
  Json points = Json::array();
  // The distance options are handed to the map screen as its location points.
  for (const Json& option : distanceArray_) points.push_back(option);
  map->setLocationPoints(std::move(points));
  map->setTitle("商户");
  if (auto navigation = navigationController()) navigation->pushViewController(map, true);
}
