/*
 * Runs one category's hot-chat list. viewDidLoad() builds the table and the "换一批" footer, then
 * initUI() starts the pull-down spinner and sends the first request. Each request carries a rising
 * number. A reply is shown only if it is not older than the reply already shown, and then it
 * replaces the rows, the total and the footer's visibility. Footer taps advance currentPageNo_ and
 * the pull-down resets it, and both go through requestChatList().
 */
#include "chat/NearHotChatListViewController.h"

#include <algorithm>
#include <numbers>

#include "chat/FindGetNearHotChatModel.h"
#include "chat/ImSessionManager.h"
#include "chat/NearHotChatCell.h"
#include "core/network/InterfaceManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"
#include "views/ScrollViewPullKit.h"

namespace {

// The list screen's view: its table fills it at whatever size the tab strip gives the page.
class NearHotChatListPage : public ui::View {
 public:
  using ui::View::View;
  // On every layout each table child is resized to the page's bounds, so the table follows
  // whatever size the page is given.
  void layoutSubviews() override {
    ui::View::layoutSubviews();
    for (const auto& table : subviews()) {
      if (std::dynamic_pointer_cast<FindTableView>(table)) table->setFrame(bounds());
    }
  }
};

// Whether the pages asked for so far reach past the last room.
bool nearHotChatPastTheEnd(int32_t pageNo, int32_t pageSize, int32_t total) {
  // The product is taken in 64 bits so that it cannot overflow int32. With page 3, size 20 and
  // total 45, 60 >= 45 gives true.
  return int64_t{pageNo} * pageSize >= total;
}

}  // namespace

std::shared_ptr<NearHotChatListViewController> NearHotChatListViewController::self() {
  return std::static_pointer_cast<NearHotChatListViewController>(shared_from_this());
}

void NearHotChatListViewController::loadView() {
  setView(std::make_shared<NearHotChatListPage>(ui::Screen::mainBounds()));
}

void NearHotChatListViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  auto me = self();
  const ui::Rect bounds = view()->bounds();
  mainTableView_ = std::make_shared<FindTableView>(bounds);
  mainTableView_->setAccessibilityIdentifier("hotChats.list." + typeId_);
  // The screen serves as both data source and delegate through its own shared pointer.
  mainTableView_->setDataSource(me);
  mainTableView_->setDelegate(me);
  mainTableView_->setRowHeight(kRowHeight);
  view()->addSubview(mainTableView_);

  // The table widens its footer to its own width; image and button keep their place in the middle.
  refreshView_ = std::make_shared<ui::View>(ui::Rect(0, 0, bounds.width(), kFooterHeight));
  // On a 375-wide table the middle is 187.5: the button spans 137.5 to 237.5, and the icon sits at
  // 143.5, inside the button's left part.
  const double middle = bounds.width() / 2;
  refreshImageView_ = std::make_shared<ui::ImageView>(ui::Image::named("icon_change"));
  refreshImageView_->setFrame({middle - 44, 12, 20, 20});
  refreshView_->addSubview(refreshImageView_);
  refreshButton_ = std::make_shared<ui::Button>(ui::Rect(middle - 50, 0, 100, kFooterHeight));
  refreshButton_->setTitle("换一批", ui::ControlState::Normal);
  refreshButton_->setTitleColor(color::colorFromHexRGB("55b700"), ui::ControlState::Normal);
  refreshButton_->setAccessibilityIdentifier("hotChats.next");
  refreshButton_->addTarget(me, &NearHotChatListViewController::onRefreshButtonClicked,
                            ui::ControlEvents::TouchUpInside);
  refreshView_->addSubview(refreshButton_);

  initData();
  initUI();
}

void NearHotChatListViewController::initData() {
  currentPageNo_ = 1;
  pageSize_ = 20;
}

void NearHotChatListViewController::initUI() {
  // Order: the pull-down header must exist before it is set refreshing. The footer is attached but
  // hidden until a reply says there are more.
  pull_kit::addHeaderWithTarget(*mainTableView_, self(), &NearHotChatListViewController::dropRefresh);
  mainTableView_->setTableFooterView(refreshView_);
  refreshView_->setHidden(true);
  pull_kit::headerBeginRefreshing(*mainTableView_);
  requestChatList();
}

void NearHotChatListViewController::dropRefresh() {
  currentPageNo_ = 1;
  requestChatList();
}

void NearHotChatListViewController::requestChatList() {
  // Numbers this request, so that its reply can be compared with the one already shown.
  const uint64_t request = ++sentRequests_;
  std::weak_ptr<NearHotChatListViewController> weak = self();
  InterfaceManager::getNearHotChatWithType(
      typeId_, currentPageNo_, pageSize_,
      [weak, request](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto list = weak.lock();
        if (!list) return;
        // The spinner is stopped for every reply, including failed and outdated ones.
        pull_kit::headerEndRefreshing(*list->mainTableView_);
        auto page = reply.as<FindGetNearHotChatModel>();
        // If requests 1 and 2 are out and reply 2 comes first, shownRequest_ becomes 2, and reply
        // 1 is then dropped because 1 < 2.
        if (!success || !page || request < list->shownRequest_) return;
        list->shownRequest_ = request;
        // Rows beyond kMaxRooms are left out.
        const size_t count = std::min(page->dtoList.size(), kMaxRooms);
        list->hotChatArray_.assign(page->dtoList.begin(), page->dtoList.begin() + static_cast<std::ptrdiff_t>(count));
        list->totalCount_ = page->count;
        // Uses the page number as it stands when the reply arrives.
        list->refreshView_->setHidden(nearHotChatPastTheEnd(list->currentPageNo_, list->pageSize_, list->totalCount_));
        list->mainTableView_->reloadTable();
      });
}

void NearHotChatListViewController::onRefreshButtonClicked() {
  // With page 2, size 20 and total 45, 40 is not greater than 45, so the tap goes on to ask for
  // page 3.
  if (int64_t{currentPageNo_} * pageSize_ > totalCount_) return;
  // The page advances before the reply comes back.
  ++currentPageNo_;
  requestChatList();
  // Two turns of one second each; the reply does not stop them.
  ui::KeyframeAnimation spin;
  spin.keyPath = "transform.rotation.z";
  // 0 to 4π over two seconds is two full turns.
  spin.values = {0, 2 * std::numbers::pi, 4 * std::numbers::pi};
  spin.duration = 2.0;
  refreshImageView_->addAnimation(spin, "rotationAnimation");
}

long NearHotChatListViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(hotChatArray_.size());
}

std::shared_ptr<ui::TableViewCell> NearHotChatListViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<NearHotChatCell>(
      tableView.dequeueReusableCellWithIdentifier(NearHotChatCell::kIdentifier));
  if (!cell) cell = std::make_shared<NearHotChatCell>();
  // A row outside the array gets the cell back without any room set on it.
  if (indexPath.row >= 0 && indexPath.row < static_cast<long>(hotChatArray_.size())) {
    cell->setChatModel(hotChatArray_[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

void NearHotChatListViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                    const ui::IndexPath&) {
  // Separators run from edge to edge.
  const ui::EdgeInsets none{};
  // The table's inset is set only when it differs, while the margins are cleared for each cell
  // shown.
  if (tableView.separatorInset() != none) tableView.setSeparatorInset(none);
  tableView.setLayoutMargins(none);
  cell.setLayoutMargins(none);
}

void NearHotChatListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<long>(hotChatArray_.size())) return;
  // A room without an id is passed on as an empty string.
  ImSessionManager::instance().addGroupChat(hotChatArray_[static_cast<size_t>(indexPath.row)].groupId.value_or(""),
                                            currentNavigationController());
}
