/*
 * Runs the vouchers screen: two lists, one per tab, each with its own page number, rows, pull-down
 * count (epoch) and pending state, indexed by Status. Pull-down and pull-up go through
 * headerRereshing and footerRereshing, which build a Request and hand it to send. The reply comes
 * back to land, which drops it if the tab was pulled down since. Otherwise land fills or keeps the
 * rows, sets the footer and shows the empty notice. Switching tabs shows one table and sets up the
 * history the first time. A use tap from a voucher row opens the shared pop-up, whose steps
 * popStyle_ follows through the use request.
 */
#include "merchants/MyVoucherViewController.h"

#include <string>

#include "core/network/InterfaceManager.h"
#include "merchants/MyTicketCell.h"
#include "merchants/TicketInfoViewController.h"
#include "merchants/VoucherDetails.h"
#include "platform/json/Json.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "views/CustomToastView.h"
#include "views/ScrollViewPullKit.h"

namespace {

constexpr double kFilterBarHeight = 44;
constexpr double kVoucherBarsHeight = 64;
// The empty notice is centred in the height the bars leave: on a 568 high screen it starts at (568
// − 64 − 158) / 2 = 173.
constexpr double kPromptHeight = 158;

}  // namespace

// Gives the screen as its own type, for handing out as delegate, data source and refresh target.
std::shared_ptr<MyVoucherViewController> MyVoucherViewController::self() {
  return std::static_pointer_cast<MyVoucherViewController>(shared_from_this());
}

void MyVoucherViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  setTitle(kTitle);
  rows_[kCurrent].clear();
  rows_[kHistory].clear();
  const ui::Rect screen = ui::Screen::mainBounds();
  customFilterBar_ =
      std::make_shared<CustomFilterBar>(ui::Rect(0, 0, view()->frame().width(), kFilterBarHeight),
                                        std::vector<std::string>{"当前", "历史"}, CustomFilterBar::Form::Voucher);
  customFilterBar_->setDelegate(self());
  view()->addSubview(customFilterBar_);
  view()->addSubview(tableFor(kCurrent));
  view()->addSubview(tableFor(kHistory));
  customPromptView_ = std::make_shared<CustomPromptView>(
      ui::Rect(0, (screen.height() - kVoucherBarsHeight - kPromptHeight) / 2, 320, kPromptHeight),
      ui::Image::named("icon_no_myvoucher"), "您目前没有礼券哦！");
  view()->addSubview(customPromptView_);
  customPromptView_->setHidden(true);
  // Only the current list shows at first, and only it starts loading; the history is set up when
  // its tab is first chosen.
  tables_[kHistory]->setHidden(true);
  setupCurrentRefresh();
}

void MyVoucherViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

std::shared_ptr<ui::TableView> MyVoucherViewController::makeTable() {
  const ui::Rect screen = ui::Screen::mainBounds();
  // Each table fills the screen below the filter bar, less the bars: on a 568 high screen 568 − 64
  // − 44 = 460 high. The screen serves both tables, and statusOf tells them apart.
  auto table = std::make_shared<ui::TableView>(
      ui::Rect(0, kFilterBarHeight, screen.width(), screen.height() - kVoucherBarsHeight - kFilterBarHeight));
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table->setBackgroundColor(ui::Color::clearColor());
  table->setDelegate(self());
  table->setDataSource(self());
  table->registerClass(MyTicketCell::kIdentifier, [] { return std::make_shared<MyTicketCell>(); });
  return table;
}

std::shared_ptr<ui::TableView> MyVoucherViewController::tableFor(Status status) {
  // Made once per tab; later calls return the same table.
  if (!tables_[status]) {
    tables_[status] = makeTable();
    tables_[status]->setAccessibilityIdentifier(status == kCurrent ? "vouchers.current" : "vouchers.history");
  }
  return tables_[status];
}

MyVoucherViewController::Status MyVoucherViewController::activeStatus() const {
  // Before the current table exists, the current tab counts as shown.
  return tables_[kCurrent] && tables_[kCurrent]->isHidden() ? kHistory : kCurrent;
}

MyVoucherViewController::Status MyVoucherViewController::statusOf(const ui::TableView& tableView) const {
  // Any table that is not the history one is taken as the current one.
  return &tableView == tables_[kHistory].get() ? kHistory : kCurrent;
}

void MyVoucherViewController::isHiddenPromptView(bool hidden) {
  // Hiding also sets alpha to 0, and showing starts from 0 and fades to 1 over kPromptFadeIn, so
  // each showing fades in afresh.
  if (hidden) {
    customPromptView_->setHidden(true);
    customPromptView_->setAlpha(0);
    return;
  }
  customPromptView_->setHidden(false);
  customPromptView_->setAlpha(0);
  auto prompt = customPromptView_;
  // The block holds its own pointer to the notice while the animation runs.
  ui::View::animate(kPromptFadeIn, [prompt] { prompt->setAlpha(1); });
}

void MyVoucherViewController::setupRefresh(Status status) {
  auto table = tableFor(status);
  // The header is added and started at once rather than waiting for a pull; the footer comes
  // after.
  pull_kit::addHeaderWithTarget(*table, self(), &MyVoucherViewController::headerRereshing);
  pull_kit::headerBeginRefreshing(*table);
  pull_kit::addFooterWithTarget(*table, self(), &MyVoucherViewController::footerRereshing);
}

void MyVoucherViewController::setupCurrentRefresh() { setupRefresh(kCurrent); }

void MyVoucherViewController::setupHistoryRefresh() { setupRefresh(kHistory); }

void MyVoucherViewController::headerRereshing() {
  const Status status = activeStatus();
  // A next page still on its way is overtaken and will not land: the page before it is what the rows hold.
  const int64_t before = pending_[status] == Pending::kMore ? pageIndex_[status] - 1 : pageIndex_[status];
  // With page 3 shown and page 4 pending, pageIndex_ already reads 4, so before is 3; the tab
  // restarts at 1 and a failed reload returns it to 3.
  pageIndex_[status] = 1;
  // The common fields mirror the latest request, and getVoucherData and getMoreVoucherData read
  // them.
  common_status_ = status;
  common_pageIndex_ = 1;
  isHiddenPromptView(true);
  // A pull-down replaces the tab's list, so whatever the tab still waits for is of no use any more.
  ++epoch_[status];
  pending_[status] = Pending::kFirst;
  send({status, 1, before, true, epoch_[status]});
}

void MyVoucherViewController::footerRereshing() {
  const Status status = activeStatus();
  // A page asked for while the tab's list is still on its way would land on the wrong rows: the footer waits.
  if (pending_[status] != Pending::kNone) {
    pull_kit::footerEndRefreshing(*tableFor(status));
    return;
  }
  const int64_t before = pageIndex_[status];
  // The page number moves before the reply comes; a failed page moves it back to before. The
  // request carries the current epoch, so a later pull-down drops this reply.
  pageIndex_[status] = before + 1;
  common_status_ = status;
  common_pageIndex_ = pageIndex_[status];
  pending_[status] = Pending::kMore;
  send({status, pageIndex_[status], before, false, epoch_[status]});
}

void MyVoucherViewController::getVoucherData() {
  // Tab and page come from the common fields the latest header or footer refresh set; any status
  // other than history is taken as current. Like a pull-down, it makes earlier replies for the tab
  // stale.
  const auto status = static_cast<Status>(common_status_ == kHistory ? kHistory : kCurrent);
  ++epoch_[status];
  pending_[status] = Pending::kFirst;
  send({status, common_pageIndex_, pageIndex_[status], true, epoch_[status]});
}

void MyVoucherViewController::getMoreVoucherData() {
  const auto status = static_cast<Status>(common_status_ == kHistory ? kHistory : kCurrent);
  pending_[status] = Pending::kMore;
  // Asks again for common_pageIndex_ as a next page, falling back to the page before it: common 3
  // gives previousPage 2. The epoch stays, so a later pull-down still overtakes it.
  send({status, common_pageIndex_, common_pageIndex_ - 1, false, epoch_[status]});
}

void MyVoucherViewController::send(const Request& request) {
  // Page and status go out as decimal strings, with a page size of 20.
  const platform::Json parameters = {{"pageindex", std::to_string(request.page)},
                                     {"status", std::to_string(static_cast<int64_t>(request.status))},
                                     {"pagesize", kPageSize}};
  // The reply holds the screen weakly, so a screen closed first gets nothing; a reply that is not
  // a MyVoucherModel reaches land as null and counts as a failure.
  std::weak_ptr<MyVoucherViewController> weak = self();
  InterfaceManager::getMyVoucherList(
      parameters, [weak, request](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        if (auto screen = weak.lock()) screen->land(request, success, reply.as<MyVoucherModel>().get());
      });
}

void MyVoucherViewController::land(const Request& request, bool success, const MyVoucherModel* reply) {
  const Status status = request.status;
  // A stale reply changes nothing, not even pending, which the newer request has set.
  if (request.epoch != epoch_[status]) return;
  pending_[status] = Pending::kNone;
  auto table = tableFor(status);
  auto& rows = rows_[status];
  if (success && reply) {
    // A first page replaces the rows and a next page adds to them; no tab holds more than
    // kMaxVouchers.
    if (request.firstPage) rows.clear();
    for (const SingleMyVoucherModel& voucher : reply->data) {
      if (rows.size() >= kMaxVouchers) break;
      rows.push_back(voucher);
    }
    const int64_t total = platform::number_text::longLongValue(reply->totalcount.value_or(""));
    // The footer hides once the rows reach the server's totalcount or the cap: with a total of 45,
    // pages of 20 give 20, 40 and then 45, and the third page hides it.
    pull_kit::setFooterHidden(*table, static_cast<int64_t>(rows.size()) >= total || rows.size() >= kMaxVouchers);
  } else {
    CustomToastView::toast(kFailureText);
    // The page did not arrive: the tab goes on from the rows it still shows, and a next page that failed stays
    // available to be asked for again. A tab without rows has nothing to page after.
    pageIndex_[status] = request.previousPage;
    if (rows.empty()) pull_kit::setFooterHidden(*table, true);
  }
  // The spinner ended is the one that started the request: the header for a first page, the footer
  // for a next one.
  if (request.firstPage) {
    pull_kit::headerEndRefreshing(*table);
  } else {
    pull_kit::footerEndRefreshing(*table);
  }
  // The notice belongs to the tab that shows; a reply for the other tab only fills that tab's list.
  if (request.firstPage && rows.empty() && status == activeStatus()) isHiddenPromptView(false);
  // Reloads after a failure too, so the table always matches its rows.
  table->reloadData();
}

void MyVoucherViewController::tabBarButtonClicked() {
  // Tab 0 is the current list; the notice is hidden because it belonged to the tab left behind.
  const bool current = customFilterBar_->currentIndex() == 0;
  tableFor(kCurrent)->setHidden(!current);
  tableFor(kHistory)->setHidden(current);
  isHiddenPromptView(true);
  // isFirstLoad_ marks that the history has been set up, so its refresh is added on the first
  // visit only.
  if (!current && !isFirstLoad_) {
    isFirstLoad_ = true;
    setupHistoryRefresh();
  }
}

void MyVoucherViewController::usedVoucher(ui::Button& button) {
  auto content = button.superview();
  // The row is the button's superview's superview, the content view's cell, and only the current
  // list is searched for it.
  auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(content ? content->superview() : nullptr);
  auto table = tables_[kCurrent];
  if (!cell || !table || rows_[kCurrent].empty()) return;
  const auto row = table->indexPathForCell(*cell);
  // Only a voucher the list shows can be used: a row the list no longer has opens no dialog.
  if (!row || static_cast<size_t>(row->row) >= rows_[kCurrent].size()) return;
  // The voucher is kept for the dialog's later use request; popStyle_ 0 marks the dialog at its
  // first step.
  myVoucherModel_ = rows_[kCurrent][static_cast<size_t>(row->row)];
  auto pop = customPopView();
  if (auto window = ui::Application::shared().appWindow()) window->addSubview(pop);
  popStyle_ = 0;
  pop->useVoucherPopViewFrame(0);
  pop->presentTipView(true);
}

std::shared_ptr<CustomPopView> MyVoucherViewController::customPopView() {
  if (!customPopView_) {
    auto window = ui::Application::shared().appWindow();
    // Made once, over the app window or, without one, the screen bounds, with this screen set as
    // its view controller.
    customPopView_ = std::make_shared<CustomPopView>(window ? window->bounds() : ui::Screen::mainBounds(), 6);
    customPopView_->setSuperViewController(self());
  }
  return customPopView_;
}

void MyVoucherViewController::popViewDimissAnimated() {
  // popStyle_ tells which step is closing. At 0, the dialog moves to step 1 and the use request
  // goes out. At 2, after a use succeeded, the current list reloads through its header. Any other
  // value does nothing.
  if (popStyle_ == 0) {
    customPopView()->useVoucherPopViewFrame(1);
    if (myVoucherModel_) usingVoucher(*myVoucherModel_);
  } else if (popStyle_ == 2) {
    pull_kit::headerBeginRefreshing(*tableFor(kCurrent));
  }
}

void MyVoucherViewController::usingVoucher(const SingleMyVoucherModel& voucher) {
  std::weak_ptr<MyVoucherViewController> weak = self();
  // Success moves the dialog to step 2 and failure to step 3, with popStyle_ set to match, so the
  // next dismissal knows which came.
  InterfaceManager::usingVoucher(platform::Json({{"vid", voucher.VId.value_or("")}}),
                                 [weak](bool success, const std::optional<std::string>&, const ReplyObject&) {
                                   auto screen = weak.lock();
                                   if (!screen) return;
                                   if (success) {
                                     screen->popStyle_ = 2;
                                     screen->customPopView()->useVoucherPopViewFrame(2);
                                   } else {
                                     screen->customPopView()->useVoucherPopViewFrame(3);
                                     screen->popStyle_ = 3;
                                   }
                                 });
}

long MyVoucherViewController::numberOfRowsInSection(ui::TableView& tableView, long) {
  // The section is ignored: each table has a single list.
  return static_cast<long>(rows_[statusOf(tableView)].size());
}

std::shared_ptr<ui::TableViewCell> MyVoucherViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<MyTicketCell>(tableView.dequeueReusableCellWithIdentifier(MyTicketCell::kIdentifier));
  // A fresh cell when the table has none to reuse.
  if (!cell) cell = std::make_shared<MyTicketCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const auto& rows = rows_[statusOf(tableView)];
  // The row is checked against the list before it is read.
  if (static_cast<size_t>(indexPath.row) < rows.size()) cell->setVoucherModel(rows[static_cast<size_t>(indexPath.row)]);
  return cell;
}

double MyVoucherViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  // Every row has the ticket cell's fixed height of 122.
  return MyTicketCell::kRowHeight;
}

void MyVoucherViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto& rows = rows_[statusOf(tableView)];
  if (static_cast<size_t>(indexPath.row) >= rows.size()) return;
  const SingleMyVoucherModel& voucher = rows[static_cast<size_t>(indexPath.row)];
  const std::string base = voucher_details::text(voucher.vc, "vUrl");
  // Without the page's base address the rest would name no page at all.
  if (base.empty()) return;
  auto page = std::make_shared<TicketInfoViewController>();
  // The voucher's page is vUrl from its details followed by CodeID, a slash and VId: base B, code
  // 7 and id 9 give B7/9.
  page->setBaseUrlString(base + voucher.CodeID.value_or("") + "/" + voucher.VId.value_or(""));
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
