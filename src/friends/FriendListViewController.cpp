/*
 * Drives the friends screen, where one table shows either the friends from the shared friends
 * cache or the collected hot-chat groups. Friends are grouped by the cache's letter list and its
 * letter-to-friends map, and the segmented control switches between the two; a second table, owned
 * by the search display controller, shows the nickname matches. viewDidLoad builds the views,
 * starts both fetches and subscribes to the two reload notifications, which refetch on the main
 * thread. Each fetch records a request number and the asking user's id, and its reply is dropped
 * unless the screen still exists, the number is still the latest and the same user id is current.
 * A good friends reply refills the cache, a good groups reply replaces the group list and saves
 * each group, and a failed reply only shows a toast.
 */
#include "friends/FriendListViewController.h"

#include <algorithm>

#include "Utils/NotificationNames.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/storage/UserDataHelper.h"
#include "friends/AddFriendViewController.h"
#include "friends/FriendCell.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendsManager.h"
#include "friends/GetFriendListModel.h"
#include "friends/GetUserGroupModel.h"
#include "friends/HotChatCell.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"
#include "views/ViewSetBorder.h"

namespace {

constexpr const char* kFriendListFailedText = "获取好友列表失败";
constexpr const char* kGroupsFailedText = "获取热聊列表失败";

// A static empty list, so friendsInSection can return a reference even for a section with no
// entry.
const std::vector<DBUserInfoModel>& noFriends() {
  static const std::vector<DBUserInfoModel> none;
  return none;
}

// The logged-in user the screen asks for. A reply that comes back after that user logged out (or another
// logged in) belongs to nobody on screen any more.
std::optional<std::string> currentUserId() {
  if (!AppDataService::instance().isLogin()) return std::nullopt;
  auto profile = AppDataService::instance().userInfo();
  // Being logged out and having a profile without an id both give none.
  return profile ? profile->userId : std::nullopt;
}

// The message label is full width, centred and 120 points down; callers may add more subviews
// under it, such as the add button at 160.
std::shared_ptr<ui::View> emptyView(ui::Rect frame, const std::string& text, const std::string& id) {
  auto view = std::make_shared<ui::View>(frame);
  view->setAccessibilityIdentifier(id);
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 120, frame.width(), 24));
  label->setText(text);
  label->setFont(ui::Font::systemFont(15));
  label->setTextColor(color::colorFromHexRGB("999999"));
  label->setTextAlignment(ui::TextAlignment::Center);
  view->addSubview(label);
  return view;
}

}  // namespace

FriendListViewController::~FriendListViewController() {
  // The control is a subview of the navigation bar, not of this screen's view, so it is removed
  // here as well as in viewWillDisappear, keeping it from staying in the bar after the screen is
  // gone.
  if (segmentedControl_) segmentedControl_->removeFromSuperview();
}

std::shared_ptr<FriendListViewController> FriendListViewController::self() {
  // Requires the controller to be owned by a shared_ptr already, since shared_from_this has no
  // owner to share otherwise.
  return std::static_pointer_cast<FriendListViewController>(shared_from_this());
}

void FriendListViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Must be set before initData, which reads the cache through it.
  friendsManager_ = &FriendsManager::shareInstance();
  initUI();
  initData();
}

void FriendListViewController::initUI() {
  auto me = self();
  initRightButtonWithImage("icon_add");
  rightButton()->setAccessibilityIdentifier("friends.add");

  segmentedControl_ =
      std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"我的好友", "热聊"}, ui::Rect(80, 7, 160, 30));
  segmentedControl_->setAccessibilityIdentifier("friends.segments");
  segmentedControl_->setSelectedSegmentIndex(kFriendsSegment);
  // The control and selectedIndex_ both start on the friends segment, so the first reload shows
  // friends.
  selectedIndex_ = kFriendsSegment;
  segmentedControl_->setBackgroundColor(ui::Color::clearColor());
  const ui::Color tint = ui::Color::rgb255(110, 120, 120);
  segmentedControl_->setTintColor(tint);
  set_border::setborderWidth(*segmentedControl_, 1, tint, 15);
  segmentedControl_->addTarget(me, &FriendListViewController::onSegmentClicked, ui::ControlEvents::ValueChanged);

  const ui::Rect bounds = view()->bounds();
  friendListTableView_ = std::make_shared<DYTableView>(ui::Rect(0, 0, bounds.width(), bounds.height() - 64));
  friendListTableView_->setAccessibilityIdentifier("friends.table");
  friendListTableView_->setDataSource(me);
  friendListTableView_->setDelegate(me);
  friendListTableView_->setRowHeight(kRowHeight);
  friendListTableView_->registerClass(FriendCell::kIdentifier, [] { return std::make_shared<FriendCell>(); });
  friendListTableView_->registerClass(HotChatCell::kIdentifier, [] { return std::make_shared<HotChatCell>(); });
  friendListTableView_->setTableFooterView(std::make_shared<ui::View>());
  friendListTableView_->setSectionIndexBackgroundColor(ui::Color::clearColor());
  friendListTableView_->setSectionIndexColor(ui::Color::rgb255(107, 107, 107));
  view()->addSubview(friendListTableView_);

  searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect(0, 0, bounds.width(), kSearchBarHeight));
  searchBar_->setPlaceholder("搜索");
  searchBar_->setBackgroundColor(color::colorFromHexRGB("f8f8f8"));
  searchBar_->textField()->setAccessibilityIdentifier("friends.search");
  friendListTableView_->setTableHeaderView(searchBar_);
  // This controller is data source and delegate of both the screen's table and the results table,
  // and isMainTable tells them apart by address.
  searchDisplayController_ = ui::SearchDisplayController::make(searchBar_, me);
  searchDisplayController_->setSearchResultsDataSource(me);
  searchDisplayController_->setSearchResultsDelegate(me);
  searchDisplayController_->setDelegate(me);
  auto& results = *searchDisplayController_->searchResultsTableView();
  results.setAccessibilityIdentifier("friends.searchResults");
  results.setRowHeight(kRowHeight);
  results.registerClass(FriendCell::kIdentifier, [] { return std::make_shared<FriendCell>(); });

  if (auto navigation = navigationController()) {
    navigation->view()->setBackgroundColor(ui::Color::rgb255(31, 41, 42));
  }

  const ui::Rect emptyFrame(0, 0, bounds.width(), bounds.height() - 64);
  noFriendView_ = emptyView(emptyFrame, "还没有好友，快去添加吧", "friends.noFriend");
  auto addButton = std::make_shared<ui::Button>(ui::Rect((bounds.width() - 120) / 2, 160, 120, 36));
  addButton->setTitle("添加好友", ui::ControlState::Normal);
  addButton->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  addButton->setBackgroundColor(color::colorFromHexRGB("55b700"));
  set_border::setborderCornerRadius(*addButton, 18);
  addButton->addTarget(me, &FriendListViewController::onAddFriendButtonClicked, ui::ControlEvents::TouchUpInside);
  noFriendView_->addSubview(addButton);
  noGroupChatView_ = emptyView(emptyFrame, "还没有收藏的热聊", "friends.noGroupChat");
  // The friends segment starts selected, so its empty view is set first; onSegmentClicked swaps in
  // the groups one.
  friendListTableView_->setNoResultView(noFriendView_);
}

void FriendListViewController::initData() {
  // The bar first follows whatever the cache already holds, before any reply comes back.
  showSearchBarFor(friendsManager_->friendsArray().size());
  getFriendListData();
  getUserGroupsData();
  // The observers capture the screen weakly, so a notification after the screen is gone does
  // nothing, and the refetch is always dispatched to the main thread, whatever thread posts it.
  std::weak_ptr<FriendListViewController> weak = self();
  auto& center = platform::NotificationCenter::defaultCenter();
  reloadFriendsObserver_ = center.addObserver(kReloadFriendsListNotification, [weak](const platform::Notification&) {
    platform::dispatch::onMainThread([weak] {
      // The list on screen stays until the new one arrives, so a reload that fails loses nothing.
      if (auto screen = weak.lock()) screen->getFriendListData();
    });
  });
  reloadHotChatObserver_ = center.addObserver(kReloadHotChatListNotification, [weak](const platform::Notification&) {
    platform::dispatch::onMainThread([weak] {
      if (auto screen = weak.lock()) screen->getUserGroupsData();
    });
  });
}

void FriendListViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The control is added on every appearance and removed on every disappearance, so it is in the
  // bar only while this screen is shown.
  if (auto navigation = navigationController()) navigation->navigationBar().addSubview(segmentedControl_);
  // Reloading on each appearance picks up changes made to the cache while another screen was on
  // top, such as a remark set on a card.
  friendListTableView_->reloadTable();
  refreshSearchResults();
}

void FriendListViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  segmentedControl_->removeFromSuperview();
}

void FriendListViewController::onTapRightButton() { onAddFriendButtonClicked(); }

void FriendListViewController::onAddFriendButtonClicked() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<AddFriendViewController>(), true);
  }
}

void FriendListViewController::getFriendListData() {
  // Pre-increment makes the first request number 1. For example, request 1 is sent and a reload
  // then sends 2; when 1's reply arrives friendsRequest_ is 2, so that reply is ignored.
  const uint64_t request = ++friendsRequest_;
  const auto asker = currentUserId();
  std::weak_ptr<FriendListViewController> weak = self();
  InterfaceManager::getFriendList(
      std::nullopt,
      [weak, request, asker](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen || request != screen->friendsRequest_ || currentUserId() != asker) return;
        auto list = reply.as<GetFriendListModel>();
        if (!success || !list) {
          // Shows the server's message if there is one, else the local text; the cache keeps its
          // previous list.
          CustomToastView::toast(message.value_or(kFriendListFailedText));
          return;
        }
        // The cache is refilled whatever segment is shown, but the table reloads only while
        // friends are on screen; a later switch to friends reloads through onSegmentClicked.
        screen->friendsManager_->setFriendsArrayWithFriendInfoList(list->userInfoList);
        screen->showSearchBarFor(screen->friendsManager_->friendsArray().size());
        if (screen->selectedIndex_ == kFriendsSegment) screen->friendListTableView_->reloadTable();
      });
}

void FriendListViewController::getUserGroupsData() {
  const uint64_t request = ++groupsRequest_;
  const auto asker = currentUserId();
  std::weak_ptr<FriendListViewController> weak = self();
  InterfaceManager::getUserCollectGroupsCompletion(
      [weak, request, asker](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen || request != screen->groupsRequest_ || currentUserId() != asker) return;
        auto groups = reply.as<GetUserGroupModel>();
        if (!success || !groups) {
          CustomToastView::toast(message.value_or(kGroupsFailedText));
          return;
        }
        // Keeps at most kMaxGroups groups in reply order: with 1200 groups, min gives 1000 and
        // only the first 1000 are copied.
        screen->hotChatArray_.assign(
            groups->groupDtos.begin(),
            groups->groupDtos.begin() + static_cast<std::ptrdiff_t>(std::min(groups->groupDtos.size(), kMaxGroups)));
        if (screen->selectedIndex_ == kGroupsSegment) screen->friendListTableView_->reloadTable();
        // Only the kept groups are saved to local storage, after the table has been asked to
        // reload.
        for (const DBUserGroupModel& group : screen->hotChatArray_) UserDataHelper::instance().saveChatGroup(group);
      });
}

void FriendListViewController::onSegmentClicked() {
  // Every data-source method reads selectedIndex_, so it must change before the empty view, the
  // search bar and the reload below.
  selectedIndex_ = segmentedControl_->selectedSegmentIndex();
  size_t count = 0;
  if (selectedIndex_ == kGroupsSegment) {
    friendListTableView_->setNoResultView(noGroupChatView_);
    count = hotChatArray_.size();
  } else {
    friendListTableView_->setNoResultView(noFriendView_);
    count = friendsManager_->friendsArray().size();
  }
  showSearchBarFor(count);
  friendListTableView_->reloadTable();
}

// A count of 0 hides the bar and any other count shows it.
void FriendListViewController::showSearchBarFor(size_t count) { searchBar_->setHidden(count == 0); }

// The section number indexes the letter list, and that letter then keys the map. A section past
// the list, for example section 5 when 3 letters remain, or a letter missing from the map, gives
// the empty list, so a stale section never reads past the cache.
const std::vector<DBUserInfoModel>& FriendListViewController::friendsInSection(long section) const {
  const auto& letters = friendsManager_->friendNameLettersArray();
  if (section < 0 || static_cast<size_t>(section) >= letters.size()) return noFriends();
  const auto& groups = friendsManager_->friendsDictionary();
  auto found = groups.find(letters[static_cast<size_t>(section)]);
  return found == groups.end() ? noFriends() : found->second;
}

long FriendListViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
  // The search results and the groups each form a single section, while friends get one section
  // per letter.
  if (isMainTable(tableView) && selectedIndex_ == kFriendsSegment) {
    return static_cast<long>(friendsManager_->friendNameLettersArray().size());
  }
  return 1;
}

long FriendListViewController::numberOfRowsInSection(ui::TableView& tableView, long section) {
  if (!isMainTable(tableView)) return static_cast<long>(searchFriendsArray_.size());
  if (selectedIndex_ == kGroupsSegment) return static_cast<long>(hotChatArray_.size());
  return static_cast<long>(friendsInSection(section).size());
}

std::shared_ptr<ui::TableViewCell> FriendListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                   const ui::IndexPath& indexPath) {
  // A negative row wraps to a huge size_t and so fails the bound checks below, which leave the
  // cell unfilled rather than read past a list that has shrunk.
  const auto row = static_cast<size_t>(indexPath.row);
  if (isMainTable(tableView) && selectedIndex_ == kGroupsSegment) {
    auto cell = std::dynamic_pointer_cast<HotChatCell>(
        tableView.dequeueReusableCellWithIdentifier(HotChatCell::kIdentifier, indexPath));
    if (cell && row < hotChatArray_.size()) cell->setGroup(hotChatArray_[row]);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<FriendCell>(
      tableView.dequeueReusableCellWithIdentifier(FriendCell::kIdentifier, indexPath));
  // The results table always gets friend cells, whichever segment is selected.
  const auto& friends = isMainTable(tableView) ? friendsInSection(indexPath.section) : searchFriendsArray_;
  if (cell && row < friends.size()) cell->setFriend(friends[row]);
  return cell;
}

std::vector<std::string> FriendListViewController::sectionIndexTitlesForTableView(ui::TableView& tableView) {
  // An empty list means no index is shown, which is the case for groups and for the search
  // results.
  if (isMainTable(tableView) && selectedIndex_ == kFriendsSegment) return friendsManager_->friendNameLettersArray();
  return {};
}

std::shared_ptr<ui::View> FriendListViewController::viewForHeaderInSection(ui::TableView& tableView, long section) {
  if (!isMainTable(tableView) || selectedIndex_ != kFriendsSegment) return nullptr;
  const auto& letters = friendsManager_->friendNameLettersArray();
  if (section < 0 || static_cast<size_t>(section) >= letters.size()) return nullptr;
  // The header spans the view's width and shows the section's letter at 12 points in from the
  // left.
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, view()->bounds().width(), kSectionHeaderHeight));
  header->setBackgroundColor(ui::Color::rgb255(233, 233, 233));
  auto label = std::make_shared<ui::Label>(ui::Rect(12, 0, 200, kSectionHeaderHeight));
  label->setBackgroundColor(ui::Color::clearColor());
  label->setFont(ui::Font::systemFont(12));
  label->setText(letters[static_cast<size_t>(section)]);
  header->addSubview(label);
  return header;
}

double FriendListViewController::heightForHeaderInSection(ui::TableView& tableView, long) {
  return isMainTable(tableView) && selectedIndex_ == kFriendsSegment ? kSectionHeaderHeight : 0;
}

void FriendListViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                               const ui::IndexPath&) {
  // Zero insets on both the table and each cell make the separators run edge to edge.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setSeparatorInset(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void FriendListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto row = static_cast<size_t>(indexPath.row);
  if (!isMainTable(tableView)) {
    if (row < searchFriendsArray_.size()) openFriend(searchFriendsArray_[row]);
    return;
  }
  if (selectedIndex_ == kGroupsSegment) {
    if (row >= hotChatArray_.size()) return;
    // With no current messaging manager, or a group without an id, the tap does nothing.
    auto* messaging = MessagingManager::current();
    const auto& groupId = hotChatArray_[row].groupId;
    if (messaging && groupId) messaging->addGroupChat(*groupId, navigationController());
    return;
  }
  const auto& friends = friendsInSection(indexPath.section);
  if (row < friends.size()) openFriend(friends[row]);
}

void FriendListViewController::openFriend(const DBUserInfoModel& friendInfo) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto card = std::make_shared<FriendInfoViewController>();
  // The card gets its own copy of the record and is marked a friend before the push, which the
  // card needs from every opener.
  card->setFriendInfo(friendInfo);
  card->setIsFriend(true);
  navigation->pushViewController(card, true);
}

bool FriendListViewController::shouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                const std::string& searchString) {
  // Returning true makes the results table reload from the list just rebuilt.
  findFriends(searchString);
  return true;
}

void FriendListViewController::findFriends(const std::string& searchString) {
  searchFriendsArray_.clear();
  for (const DBUserInfoModel& friendInfo : friendsManager_->friendsArray()) {
    // A plain, case-sensitive byte substring match. A friend without a nickname never matches, and
    // an empty text matches every friend that has one, since find of an empty string returns 0.
    if (friendInfo.nickName && friendInfo.nickName->find(searchString) != std::string::npos) {
      searchFriendsArray_.push_back(friendInfo);
    }
  }
}

void FriendListViewController::refreshSearchResults() {
  // The results are copies of the cache's records: a remark set on a card opened from them reaches the cache
  // only, so the results are found again for the text still in the bar.
  if (!searchDisplayController_->isActive()) return;
  findFriends(searchBar_->text());
  // Only the results table reloads here; viewWillAppear reloads the main table itself.
  searchDisplayController_->searchResultsTableView()->reloadData();
}
