/*
 * Shows the paged list of followed merchants. It loads on pull-down and pull-up, and again when a
 * merchant page posts kBusinessShouldRefreshNotification. Every request goes through send, which
 * sets inFlight_, and its reply reaches land. land drops replies from an older epoch, restores the
 * page number on failure, and otherwise replaces or appends rows up to kMaxBusinesses. Refreshes
 * raise epoch_ so earlier replies are dropped, while pull-ups reuse it. pageBeforeMore_ holds the
 * page before a pending pull-up, so a refresh started meanwhile can roll pageIndex_ back. Tapping
 * a row opens that merchant's page.
 */
#include "merchants/AttentionBusinessListViewController.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/network/InterfaceManager.h"
#include "merchants/AttentionBusinessCell.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/GetAttentionListModel.h"
#include "merchants/MerchantPageAddress.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/ScrollViewPullKit.h"

std::shared_ptr<AttentionBusinessListViewController> AttentionBusinessListViewController::self() {
  return std::static_pointer_cast<AttentionBusinessListViewController>(shared_from_this());
}

void AttentionBusinessListViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The content starts under the bars whether the screen is its stack's first or a pushed one.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  // Paging starts on page 1 with 10 rows a page.
  pageIndex_ = 1;
  pageSize_ = 10;
  businessArray_.clear();
  auto me = self();
  std::weak_ptr<AttentionBusinessListViewController> weak = me;
  // The observer holds the screen weakly, so a notification that arrives after the screen is gone
  // does nothing.
  businessObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      BusinessInfoViewController::kBusinessShouldRefreshNotification, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->bussinessShouldRefresh();
      });

  setTitle(kTitle);
  // The view takes its place under the bars only once it is on its stack: the list is sized for that place.
  const ui::Rect screen = ui::Screen::mainBounds();
  // The height is 64 points short of the screen, which is the room left for the bars above the
  // view.
  const ui::Rect bounds(0, 0, screen.width(), screen.height() - 64);
  listTableView_ = std::make_shared<DYTableView>(bounds);
  listTableView_->setAccessibilityIdentifier("followed.list");
  listTableView_->setDataSource(me);
  listTableView_->setDelegate(me);
  listTableView_->registerClass(AttentionBusinessCell::kIdentifier,
                                [] { return std::make_shared<AttentionBusinessCell>(); });
  listTableView_->setTableFooterView(std::make_shared<ui::View>());
  noResultView_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), bounds.height()));
  auto picture = std::make_shared<ui::ImageView>(ui::Rect((bounds.width() - 64) / 2, 120, 64, 64));
  picture->setImage(ui::Image::named(AttentionBusinessCell::kPlaceholderLogo));
  noResultView_->addSubview(picture);
  auto text = std::make_shared<ui::Label>(ui::Rect(0, 196, bounds.width(), 20));
  text->setText("您还没有收藏店铺");
  text->setFont(ui::Font::systemFont(14));
  text->setTextColor(color::colorFromHexRGB("999999"));
  text->setTextAlignment(ui::TextAlignment::Center);
  noResultView_->addSubview(text);
  listTableView_->setNoResultView(noResultView_);
  view()->addSubview(listTableView_);

  pull_kit::addHeaderWithTarget(*listTableView_, me, &AttentionBusinessListViewController::dropRefresh);
  pull_kit::addFooterWithTarget(*listTableView_, me, &AttentionBusinessListViewController::dragRefresh);
  pull_kit::headerBeginRefreshing(*listTableView_);
}

void AttentionBusinessListViewController::dropRefresh() {
  // A pending pull-up is undone first: pageIndex_ returns to the page before it, and the new epoch
  // makes its reply be dropped.
  if (pageBeforeMore_) pageIndex_ = *std::exchange(pageBeforeMore_, std::nullopt);
  const int32_t before = pageIndex_;
  pageIndex_ = 1;
  shouldRefresh_ = true;
  // previousPage is where paging resumes if this refresh fails. For example, on page 3 a failed
  // refresh leaves pageIndex_ at 3.
  send({1, pageSize_, before, true, ++epoch_});
}

void AttentionBusinessListViewController::dragRefresh() {
  // A page asked for while the list is still on its way would be counted from the wrong rows: the footer waits.
  if (inFlight_) {
    pull_kit::footerEndRefreshing(*listTableView_);
    return;
  }
  // Loading stops once the loaded pages cover totalCount_. With 10 rows a page and 25 merchants,
  // page 3 gives 30 ≥ 25. The int64_t cast keeps the product from overflowing. The size cap also
  // stops loading.
  if (static_cast<int64_t>(pageIndex_) * pageSize_ >= totalCount_ || businessArray_.size() >= kMaxBusinesses) {
    pull_kit::footerEndRefreshing(*listTableView_);
    CustomToastView::toast(kAllLoadedText);
    return;
  }
  const int32_t before = pageIndex_;
  ++pageIndex_;
  pageBeforeMore_ = before;
  // The current epoch is sent, so a refresh started after this request drops its reply.
  send({pageIndex_, pageSize_, before, false, epoch_});
}

void AttentionBusinessListViewController::bussinessShouldRefresh() {
  if (pageBeforeMore_) pageIndex_ = *std::exchange(pageBeforeMore_, std::nullopt);
  shouldRefresh_ = true;
  // The loaded range again in one page; never less than a first page, so that a list that had nothing yet (or
  // lost its rows) asks for something.
  const auto loaded = static_cast<int32_t>(std::min(businessArray_.size(), kMaxBusinesses));
  send({1, std::max(loaded, pageSize_), pageIndex_, true, ++epoch_});
}

void AttentionBusinessListViewController::requestAttentionData() { requestAttentionDataWith(pageIndex_, pageSize_); }

void AttentionBusinessListViewController::requestAttentionDataWith(int32_t pageIndex, int32_t pageSize) {
  if (shouldRefresh_) {
    // While a refresh is pending, this request replaces the list under a new epoch. Otherwise it
    // appends, and on failure steps back one page; from page 1 it falls back to pageIndex_.
    send({pageIndex, pageSize, pageIndex_, true, ++epoch_});
  } else {
    send({pageIndex, pageSize, pageIndex > 1 ? pageIndex - 1 : pageIndex_, false, epoch_});
  }
}

void AttentionBusinessListViewController::send(const Request& request) {
  // inFlight_ is cleared only by a reply that lands under the current epoch, and pull-ups wait
  // until then.
  inFlight_ = true;
  std::weak_ptr<AttentionBusinessListViewController> weak = self();
  InterfaceManager::getAttentionBusinessListPageIndex(
      request.page, request.size, "BusinessID", 1,
      [weak, request](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        // land treats a null model in the reply as a failed request.
        if (auto screen = weak.lock()) screen->land(request, success, message, reply.as<GetAttentionListModel>().get());
      });
}

void AttentionBusinessListViewController::land(const Request& request, bool success,
                                               const std::optional<std::string>& message,
                                               const GetAttentionListModel* reply) {
  // A reply overtaken by a later refresh would mix two lists.
  if (request.epoch != epoch_) return;
  inFlight_ = false;
  // This reply settles any pull-up, so there is nothing left to roll back.
  pageBeforeMore_.reset();
  pull_kit::headerEndRefreshing(*listTableView_);
  pull_kit::footerEndRefreshing(*listTableView_);
  if (!success || !reply) {
    if (message && !message->empty()) CustomToastView::toast(*message);
    // The page did not arrive: the next pull-up asks for it again.
    pageIndex_ = request.previousPage;
    return;
  }
  totalCount_ = reply->totalCount;
  if (request.replace) {
    // shouldRefresh_ is cleared only when a replacing reply succeeds, so until then
    // requestAttentionData keeps sending replacing requests.
    shouldRefresh_ = false;
    businessArray_.clear();
  }
  for (const AttentionBusinessModel& business : reply->Result) {
    // Rows past kMaxBusinesses are dropped; dragRefresh checks the same cap.
    if (businessArray_.size() >= kMaxBusinesses) break;
    businessArray_.push_back(business);
  }
  listTableView_->reloadTable();
}

long AttentionBusinessListViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(businessArray_.size());
}

std::shared_ptr<ui::TableViewCell> AttentionBusinessListViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<AttentionBusinessCell>(
      tableView.dequeueReusableCellWithIdentifier(AttentionBusinessCell::kIdentifier));
  if (!cell) cell = std::make_shared<AttentionBusinessCell>();
  if (static_cast<size_t>(indexPath.row) < businessArray_.size()) {
    cell->setBusinessModel(businessArray_[static_cast<size_t>(indexPath.row)]);
  } else if (!reloadPosted_) {
    // The table asks for a row the list no longer has: it reloads once the current layout is over.
    reloadPosted_ = true;
    std::weak_ptr<AttentionBusinessListViewController> weak = self();
    platform::Process::current().mainLoop().post([weak] {
      if (auto screen = weak.lock()) {
        screen->reloadPosted_ = false;
        screen->listTableView_->reloadTable();
      }
    });
  }
  return cell;
}

double AttentionBusinessListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

void AttentionBusinessListViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                          const ui::IndexPath&) {
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void AttentionBusinessListViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // A tap on a row the list no longer has, or on a merchant with no ID, opens nothing.
  if (businessArray_.empty() || static_cast<size_t>(indexPath.row) >= businessArray_.size()) return;
  const auto& id = businessArray_[static_cast<size_t>(indexPath.row)].BusinessID;
  if (!id || id->empty()) return;
  auto page = std::make_shared<BusinessInfoViewController>();
  page->setBaseUrlString(merchant_page_address::merchantPage(*id));
  // The page is pushed only when this screen sits in a navigation stack.
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}
