/*
 * Builds the friend picker from the friends in the user store. viewDidLoad reads the friends
 * through initData and then builds the list, the search bar and the search results table.
 * friendsDictionary_ maps each letter key to its friends in store order, and
 * friendNameLetterArray_ lists those keys in section order. Both tables use this controller as
 * data source and delegate and are told apart by isFriendsTable; the results table shows
 * searchResultArray_, which is refilled for every search string. A chosen row goes to
 * chooseFriend, which fetches the single chat, closes the picker and calls the opener's block once
 * the close has finished.
 */
#include "chat/SelectSingleFriendViewController.h"

#include <algorithm>

#include "chat/ImSessionManager.h"
#include "core/network/DBUserInfoModel.h"
#include "core/storage/Friend.h"
#include "friends/FriendCell.h"
#include "friends/FriendsManager.h"
#include "platform/im/ImConversation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"

namespace {

// Only ASCII a to z are upper-cased; every other byte, including each byte of a multibyte UTF-8
// character, is left as it is. For example, "tom中" becomes "TOM中".
std::string selectFriendUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return upper;
}

// The first UTF-16 unit of a key: "#" (U+0023) sorts before every letter.
char16_t selectFriendFirstUnit(const std::string& key) {
  // An empty key gives 0, which sorts before every other key.
  if (key.empty()) return 0;
  const auto lead = static_cast<unsigned char>(key[0]);
  // Any key whose lead byte is not ASCII gives 0xFFFF, so all such keys sort after the ASCII ones
  // and compare equal to each other.
  return lead < 0x80 ? static_cast<char16_t>(lead) : static_cast<char16_t>(0xFFFF);
}

}  // namespace

std::shared_ptr<SelectSingleFriendViewController> SelectSingleFriendViewController::self() {
  return std::static_pointer_cast<SelectSingleFriendViewController>(shared_from_this());
}

void SelectSingleFriendViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The picker is the first screen of its stack: the base neither starts its view below the navigation bar nor
  // gives it a back button by itself. Under the bar, the search bar heading the list would be covered.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  initData();
  initBackButton();
  setupTableViews();
}

void SelectSingleFriendViewController::initData() {
  setTitle(kTitle);
  // Only allFriends_ is replaced here. The section map, the key list and the search results are
  // cleared before they are rebuilt, so a second call does not file any friend twice.
  allFriends_ = UserDataHelper::instance().findAllFriends();
  searchResultArray_.clear();
  friendNameLetterArray_.clear();
  friendsDictionary_.clear();
  getDataSourceFromLocalFriends();
}

DBUserInfoModel SelectSingleFriendViewController::friendInfoOf(const UserDataHelper::Record& friendRecord) {
  DBUserInfoModel info;
  if (!friendRecord) return info;
  info.userId = friendRecord->get(Friend::friendId);
  info.nickName = friendRecord->get(Friend::nickName);
  info.remark = friendRecord->get(Friend::remarkName);
  info.logo = friendRecord->get(Friend::logo);
  return info;
}

void SelectSingleFriendViewController::getDataSourceFromLocalFriends() {
  for (const auto& friendRecord : allFriends_) {
    // A friend with neither a remark nor a nickname has no first character: it is filed under "#".
    friendsDictionary_[FriendsManager::letterKey(friendInfoOf(friendRecord))].push_back(friendRecord);
  }
  // The map yields its keys in byte order. The stable sort compares only first units, so keys that
  // tie, such as all non-ASCII ones, keep that byte order. For example, the keys "#", "A" and "B"
  // sort as 0x23 < 0x41 < 0x42.
  for (const auto& [key, friends] : friendsDictionary_) friendNameLetterArray_.push_back(key);
  std::stable_sort(
      friendNameLetterArray_.begin(), friendNameLetterArray_.end(),
      [](const std::string& a, const std::string& b) { return selectFriendFirstUnit(a) < selectFriendFirstUnit(b); });
}

void SelectSingleFriendViewController::setupTableViews() {
  auto me = self();
  // The list fills the space its stack leaves below the status and navigation bars, where the view is placed
  // once it has loaded.
  const ui::Rect screen = ui::Screen::mainBounds();
  const double bars = ui::NavigationController::kStatusBarHeight + ui::NavigationBar::kHeight;
  friendsTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), screen.height() - bars));
  friendsTableView_->setAccessibilityIdentifier("selectFriend.table");
  friendsTableView_->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
  friendsTableView_->setDataSource(me);
  friendsTableView_->setDelegate(me);
  friendsTableView_->setRowHeight(kRowHeight);
  friendsTableView_->setSectionHeaderHeight(kSectionHeaderHeight);
  // With the class registered, dequeuing with an index path gives a FriendCell for the friend
  // rows.
  friendsTableView_->registerClass(FriendCell::kIdentifier, [] { return std::make_shared<FriendCell>(); });
  friendsTableView_->setTableFooterView(std::make_shared<ui::View>());
  friendsTableView_->setSectionIndexBackgroundColor(ui::Color::clearColor());
  friendsTableView_->setSectionIndexColor(ui::Color::darkGrayColor());
  friendsTableView_->setSectionIndexTrackingBackgroundColor(ui::Color::clearColor());
  view()->addSubview(friendsTableView_);

  searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect(0, 0, screen.width(), kSearchBarHeight));
  searchBar_->setPlaceholder("搜索");
  searchBar_->setBackgroundColor(color::colorFromHexRGB("f8f8f8"));
  searchBar_->textField()->setAccessibilityIdentifier("selectFriend.search");
  // The search bar is the table's header, so it scrolls away with the list.
  friendsTableView_->setTableHeaderView(searchBar_);
  // The search display controller gets its own results table, which shares this controller as data
  // source and delegate with the friends table.
  searchDisplayController_ = ui::SearchDisplayController::make(searchBar_, me);
  searchDisplayController_->setSearchResultsDataSource(me);
  searchDisplayController_->setSearchResultsDelegate(me);
  searchDisplayController_->setDelegate(me);
  // The results table is set up the same way as the list, except that it has no section headers
  // and no index.
  auto& results = *searchDisplayController_->searchResultsTableView();
  results.setAccessibilityIdentifier("selectFriend.searchResults");
  results.setRowHeight(kRowHeight);
  results.registerClass(FriendCell::kIdentifier, [] { return std::make_shared<FriendCell>(); });
  results.setTableFooterView(std::make_shared<ui::View>());
}

void SelectSingleFriendViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) {
    // The picker is presented as the first screen of its own stack, so it is closed through that
    // stack when there is one.
    navigation->dismissViewController(true);
  } else {
    dismissViewController(true);
  }
}

// --- The tables.

UserDataHelper::Record SelectSingleFriendViewController::friendAt(const ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) const {
  // A negative row gives null for either table.
  if (indexPath.row < 0) return nullptr;
  const auto row = static_cast<size_t>(indexPath.row);
  // The results table is flat: its section is ignored and only the row indexes searchResultArray_.
  if (!isFriendsTable(tableView)) return row < searchResultArray_.size() ? searchResultArray_[row] : nullptr;
  if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= friendNameLetterArray_.size()) return nullptr;
  auto found = friendsDictionary_.find(friendNameLetterArray_[static_cast<size_t>(indexPath.section)]);
  if (found == friendsDictionary_.end() || row >= found->second.size()) return nullptr;
  return found->second[row];
}

long SelectSingleFriendViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
  // The results table always reports one section; the friends table reports one section per letter
  // key.
  return isFriendsTable(tableView) ? static_cast<long>(friendNameLetterArray_.size()) : 1;
}

long SelectSingleFriendViewController::numberOfRowsInSection(ui::TableView& tableView, long section) {
  if (!isFriendsTable(tableView)) return static_cast<long>(searchResultArray_.size());
  if (section < 0 || static_cast<size_t>(section) >= friendNameLetterArray_.size()) return 0;
  auto found = friendsDictionary_.find(friendNameLetterArray_[static_cast<size_t>(section)]);
  return found == friendsDictionary_.end() ? 0 : static_cast<long>(found->second.size());
}

std::shared_ptr<ui::TableViewCell> SelectSingleFriendViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<FriendCell>(
      tableView.dequeueReusableCellWithIdentifier(FriendCell::kIdentifier, indexPath));
  // When the cell or the record is null, the dequeued cell is returned without being filled.
  if (auto friendRecord = friendAt(tableView, indexPath); cell && friendRecord) {
    cell->setFriend(friendInfoOf(friendRecord));
  }
  return cell;
}

std::shared_ptr<ui::View> SelectSingleFriendViewController::viewForHeaderInSection(ui::TableView& tableView,
                                                                                   long section) {
  // Only the friends table has section headers; for the results table, or a section past the keys,
  // null means no header.
  if (!isFriendsTable(tableView) || section < 0 || static_cast<size_t>(section) >= friendNameLetterArray_.size()) {
    return nullptr;
  }
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, view()->bounds().width(), kSectionHeaderHeight));
  header->setBackgroundColor(ui::Color::rgb255(233, 233, 233));
  // The letter label sits 12 points from the left edge and is as tall as the header.
  auto label = std::make_shared<ui::Label>(ui::Rect(12, 0, 200, kSectionHeaderHeight));
  label->setBackgroundColor(ui::Color::clearColor());
  label->setFont(ui::Font::systemFont(12));
  label->setText(friendNameLetterArray_[static_cast<size_t>(section)]);
  header->addSubview(label);
  return header;
}

std::vector<std::string> SelectSingleFriendViewController::sectionIndexTitlesForTableView(ui::TableView& tableView) {
  // The letter index appears only beside the friends table.
  return isFriendsTable(tableView) ? friendNameLetterArray_ : std::vector<std::string>{};
}

void SelectSingleFriendViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell,
                                                       const ui::IndexPath&) {
  // Unlike the conversation list, the inset here is zeroed on every call.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void SelectSingleFriendViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (auto friendRecord = friendAt(tableView, indexPath)) chooseFriend(friendRecord);
}

void SelectSingleFriendViewController::chooseFriend(const UserDataHelper::Record& friendRecord) {
  // A record without a friend id is looked up with an empty string.
  const std::string friendId = friendRecord->get(Friend::friendId).value_or("");
  std::weak_ptr<SelectSingleFriendViewController> weak = self();
  ImSessionManager::instance().fetchConversationWithUserId(
      friendId, [weak, friendRecord](std::shared_ptr<platform::im::ImConversation> conversation,
                                     const std::optional<platform::im::ImError>& error) {
        auto picker = weak.lock();
        if (!picker) return;
        if (error || !conversation) {
          CustomToastView::toast(kFailureText);
          return;
        }
        // The block is read when the reply arrives, so a block set during the lookup is the one
        // used. The error passed to it is always empty.
        auto block = picker->didReceiveSelectFriendBlock_;
        auto deliver = [block, conversation, friendRecord] {
          if (block) block(conversation, friendRecord, std::nullopt);
        };
        if (auto navigation = picker->navigationController()) {
          // The close is not animated, and the block runs as its completion, after the picker is
          // gone.
          navigation->dismissViewController(false, deliver);
        } else {
          picker->dismissViewController(false, deliver);
        }
      });
}

// --- The search.

bool SelectSingleFriendViewController::stringContentString(std::string_view string, std::string_view subString) {
  // An empty search text matches no friend, so clearing the search leaves the results table empty.
  if (subString.empty()) return false;
  return selectFriendUpper(string).find(selectFriendUpper(subString)) != std::string::npos;
}

void SelectSingleFriendViewController::filterContentForSearchText(const std::string& searchText,
                                                                  const std::string& /*scope*/) {
  searchResultArray_.clear();
  for (const auto& friendRecord : allFriends_) {
    // Only the nickname is searched, not the remark. For example, "to" matches the nickname "Tom"
    // because both sides are upper-cased.
    if (stringContentString(friendRecord->get(Friend::nickName).value_or(""), searchText)) {
      searchResultArray_.push_back(friendRecord);
    }
  }
}

bool SelectSingleFriendViewController::shouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                        const std::string& searchString) {
  filterContentForSearchText(searchString, "");
  // Returning true has the results table reload after each new filter.
  return true;
}
