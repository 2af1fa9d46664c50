/*
 * Runs the nearby tickets screen: viewDidLoad builds the table under a 44-point filter bar, then
 * initData sends the category request and the first ticket request with the default filters
 * (category -1, first sort, page 1 of 10). The category reply fills storeCategorys_ and the
 * parallel title list storeTypeArray_, then builds both drop-down tables. A tab of the filter bar
 * shows one of them, and a row chosen in it updates businessCategory_ or orderField_ and asks for
 * the tickets again. Each ticket reply replaces ticketArray_ whole and reloads the table, and
 * every reply callback holds the screen weakly and does nothing once it is gone.
 */
#include "merchants/NearTicketListViewController.h"

#include <cmath>

#include "core/network/InterfaceManager.h"
#include "merchants/GetNearTicketListModel.h"
#include "merchants/NearStoreConfigModel.h"
#include "merchants/TicketCell.h"
#include "merchants/TicketInfoViewController.h"
#include "platform/text/NumberText.h"
#include "platform/ui/NavigationController.h"
#include "views/ScrollViewPullKit.h"

namespace {

constexpr const char* kAll = "全部";

// Gives the entry's "text" when it is a string, else an empty string, so an entry without a title
// gets a blank row and never matches "全部".
std::string textOf(const platform::Json& entry) {
  const auto text = entry.find("text");
  return text != entry.end() && text->is_string() ? text->get<std::string>() : std::string();
}

// The category code of an entry's "target": its integer value, text or number; 0 when it has none.
int32_t codeOf(const platform::Json& entry) {
  const auto target = entry.find("target");
  if (target == entry.end()) return 0;
  if (target->is_string()) return platform::number_text::intValue(target->get<std::string>());
  if (target->is_number_integer()) {
    const auto value = target->get<int64_t>();
    return value > INT32_MAX || value < INT32_MIN ? 0 : static_cast<int32_t>(value);
  }
  return 0;
}

}  // namespace

// Works only once the screen is owned by a std::shared_ptr, since shared_from_this needs an owner;
// every delegate, data source and callback in this file gets its pointer here.
std::shared_ptr<NearTicketListViewController> NearTicketListViewController::self() {
  return std::static_pointer_cast<NearTicketListViewController>(shared_from_this());
}

void NearTicketListViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto me = self();
  const ui::Rect bounds = view()->bounds();
  // The table starts 44 points down, the height of the filter bar that createCustomFilterBar
  // places above it.
  mainTableView_ = std::make_shared<FindTableView>(ui::Rect(0, 44, bounds.width(), bounds.height() - 44));
  mainTableView_->setDataSource(me);
  mainTableView_->setDelegate(me);
  mainTableView_->registerClass(TicketCell::kIdentifier, [] { return std::make_shared<TicketCell>(); });
  view()->addSubview(mainTableView_);

  // initData runs before initUI, so the category and ticket requests are already sent when the
  // filter bar and the pull-down header are made.
  initData();
  initUI();
  // The observer holds the screen weakly, so the notification center does not keep it alive; its
  // token is kept in ticketObserver_.
  std::weak_ptr<NearTicketListViewController> weak = me;
  ticketObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      TicketInfoViewController::kTicketListShouldRefreshNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->ticketListShouldRefresh();
      });
}

void NearTicketListViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The view takes its final place under the navigation bar only once it is on its stack.
  const ui::Rect bounds = view()->bounds();
  customFilterBar_->setFrame({0, 0, bounds.width(), 44});
  mainTableView_->setFrame({0, 44, bounds.width(), bounds.height() - 44});
}

void NearTicketListViewController::initData() {
  // Row i of the sort table sends orderField_ i + 1, so "按距离排序" is 1 and "按人气排序" is 2.
  sortsArray_ = {"按距离排序", "按人气排序"};
  // -1 is the category sent before any choice, the same value selectTableView sends for an entry
  // whose code is 0.
  businessCategory_ = -1;
  orderField_ = 1;
  orderType_ = 1;
  pageIndex_ = 1;
  // Only page 1 is ever asked for: nothing changes pageIndex_ after this.
  pageSize_ = 10;
  requestCategroys();
  requestTicketList();
}

void NearTicketListViewController::initUI() {
  setTitle(kTitle);
  mainTableView_->setTableFooterView(std::make_shared<ui::View>());
  pull_kit::addHeaderWithTarget(*mainTableView_, self(), &NearTicketListViewController::dropRefresh);
  createCustomFilterBar();
}

void NearTicketListViewController::createCustomFilterBar() {
  // The two titles match the state initData sets, no category and the distance sort; tab 0 is the
  // category and tab 1 the sort, as tabBarButtonClicked reads them.
  customFilterBar_ = std::make_shared<CustomFilterBar>(ui::Rect(0, 0, view()->frame().width(), 44),
                                                       std::vector<std::string>{kAll, "按距离排序"});
  customFilterBar_->setBaseSuperView(view());
  customFilterBar_->setDelegate(self());
  view()->addSubview(customFilterBar_);
}

void NearTicketListViewController::dropRefresh() { pull_kit::headerEndRefreshing(*mainTableView_); }

// Keeps at most kMaxCategories object entries, skipping any non-object, and returns an empty list
// for anything but an array.
std::vector<platform::Json> NearTicketListViewController::categoriesAllFirst(const platform::Json& list) {
  std::vector<platform::Json> entries;
  if (!list.is_array()) return entries;
  for (const platform::Json& entry : list) {
    if (entries.size() == kMaxCategories) break;
    if (entry.is_object()) entries.push_back(entry);
  }
  // Each "全部" entry is copied to the front and its old slot, now one further on, erased; the
  // entries before it shift one place, so slot i then holds one already checked. Example: [A, 全部,
  // B] becomes [全部, A, 全部, B], then [全部, A, B]. With two "全部" entries the later one ends first.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (textOf(entries[i]) != kAll) continue;
    entries.insert(entries.begin(), entries[i]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
  return entries;
}

void NearTicketListViewController::requestCategroys() {
  std::weak_ptr<NearTicketListViewController> weak = self();
  InterfaceManager::getNearStoreConfigCompletion(
      [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        // Any failure leaves the categories as they were and makes no drop-down: the reply needs
        // success, a model whose Result is an object, and a "category" key.
        auto screen = weak.lock();
        auto config = reply.as<NearStoreConfigModel>();
        if (!screen || !success || !config || !config->Result || !config->Result->is_object()) return;
        const auto list = config->Result->find("category");
        if (list == config->Result->end()) return;
        screen->storeCategorys_ = categoriesAllFirst(*list);
        // storeTypeArray_ is rebuilt in step with storeCategorys_, so row i of the category table
        // names entry i.
        screen->storeTypeArray_.clear();
        for (const auto& entry : screen->storeCategorys_) screen->storeTypeArray_.push_back(textOf(entry));
        // Each category reply rebuilds both tables, replacing any sort table tabBarButtonClicked
        // made before it.
        screen->createTypeSelectUI();
      });
}

void NearTicketListViewController::createTypeSelectUI() {
  const double width = view()->frame().width();
  ticketTypeTable_ = std::make_shared<DYSelectTableView>(ui::Rect(0, -300, width, 300), storeTypeArray_);
  ticketTypeTable_->setDelegate(self());
  ticketTypeTable_->setAccessibilityIdentifier("tickets.categories");
  sortTable_ = std::make_shared<DYSelectTableView>(ui::Rect(0, -206, width, 100), sortsArray_);
  sortTable_->setDelegate(self());
  sortTable_->setAccessibilityIdentifier("tickets.sorts");
}

void NearTicketListViewController::tabBarButtonClicked() {
  const long index = customFilterBar_->currentIndex();
  if (index == 0) {
    // Until the categories arrive there is no list to drop down.
    if (!ticketTypeTable_) return;
    if (sortTable_) sortTable_->setHidden(true);
    ticketTypeTable_->setHidden(false);
    customFilterBar_->setExtendedView(ticketTypeTable_);
    customFilterBar_->showExtendedView();
  } else if (index == 1) {
    // The sort titles are local, so the sort table is made here when no category reply has made it
    // yet; the category tab instead waits for its reply.
    if (!sortTable_) {
      sortTable_ = std::make_shared<DYSelectTableView>(ui::Rect(0, -206, view()->frame().width(), 100), sortsArray_);
      sortTable_->setDelegate(self());
      sortTable_->setAccessibilityIdentifier("tickets.sorts");
    }
    if (ticketTypeTable_) ticketTypeTable_->setHidden(true);
    sortTable_->setHidden(false);
    customFilterBar_->setExtendedView(sortTable_);
    customFilterBar_->showExtendedView();
  }
}

void NearTicketListViewController::selectTableView(DYSelectTableView& list, const ui::IndexPath& didSelectIndex) {
  const auto i = static_cast<size_t>(didSelectIndex.row);
  // The list is told apart by address; a row past the end of its titles, or a list of neither
  // kind, sends nothing.
  if (&list == ticketTypeTable_.get()) {
    if (i >= storeCategorys_.size()) return;
    customFilterBar_->changeTitle(storeTypeArray_[i]);
    customFilterBar_->hideExtendedView();
    const int32_t code = codeOf(storeCategorys_[i]);
    // Example: a target of "12" sends 12; a "全部" entry without a target gives 0 and so sends -1.
    businessCategory_ = code == 0 ? -1 : code;
  } else if (&list == sortTable_.get()) {
    if (i >= sortsArray_.size()) return;
    customFilterBar_->changeTitle(sortsArray_[i]);
    customFilterBar_->hideExtendedView();
    orderField_ = static_cast<int32_t>(i) + 1;
  } else {
    return;
  }
  // Only the changed filter moves; the other filter and the page stay, and the reply replaces the
  // whole list.
  requestTicketList();
}

void NearTicketListViewController::requestTicketList() {
  // The header spins from here until the reply, which ends it on success and on failure alike.
  pull_kit::headerBeginRefreshing(*mainTableView_);
  std::weak_ptr<NearTicketListViewController> weak = self();
  InterfaceManager::getNearTicketWith(
      businessCategory_, orderField_, orderType_, pageIndex_, pageSize_,
      [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        pull_kit::headerEndRefreshing(*screen->mainTableView_);
        auto list = reply.as<GetNearTicketListModel>();
        // A failed reply keeps the tickets already shown.
        if (!success || !list) return;
        screen->ticketArray_ = list->Result;
        screen->mainTableView_->reloadTable();
      });
}

long NearTicketListViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(ticketArray_.size());
}

std::shared_ptr<ui::TableViewCell> NearTicketListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<TicketCell>(tableView.dequeueReusableCellWithIdentifier(TicketCell::kIdentifier));
  // A cell is made here when the table gives none or one of another type.
  if (!cell) cell = std::make_shared<TicketCell>();
  // A row the list no longer holds (asked for before the table took a shorter reply) is left blank rather than
  // read past the list's end.
  const auto row = static_cast<size_t>(indexPath.row);
  cell->setTicketModel(indexPath.row >= 0 && row < ticketArray_.size() ? ticketArray_[row] : NearTicketModel{});
  return cell;
}

void NearTicketListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // The cast turns a negative row into a huge index, which this check also stops.
  if (static_cast<size_t>(indexPath.row) >= ticketArray_.size()) return;
  auto page = std::make_shared<TicketInfoViewController>();
  page->setBaseUrlString(ticketArray_[static_cast<size_t>(indexPath.row)].H5Url);
  // Off a navigation stack the tap only deselects the row.
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
