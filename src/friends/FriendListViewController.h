// The friends list: a segmented control in the navigation bar switches one table between the user's friends
// ("我的好友"), in letter sections with an A–Z index and a search by nickname, and the hot-chat groups the user
// has collected ("热聊"). A friend opens the user card, a group its room through the messaging manager, the add
// button the add-friend screen. The friends live in the shared friends cache, which this screen fills; a failed
// reload keeps what the cache holds. Pushed without arguments; made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "friends/DBUserGroupModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/SegmentedControl.h"
#include "views/BaseViewController.h"
#include "views/DYTableView.h"

class FriendsManager;

class FriendListViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TableViewRowHeights,
                                 public ui::TableViewSectionHeights,
                                 public ui::SearchDisplayDelegate {
 public:
  static constexpr long kFriendsSegment = 0;
  static constexpr long kGroupsSegment = 1;
  static constexpr double kRowHeight = 72;
  static constexpr double kSectionHeaderHeight = 24;
  static constexpr double kSearchBarHeight = 44;
  // A reply with more groups than anyone collects is shown up to this many.
  static constexpr size_t kMaxGroups = 1000;

  FriendListViewController() = default;
  ~FriendListViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void onTapRightButton() override;

  void getFriendListData();
  void getUserGroupsData();
  void onSegmentClicked();
  void onAddFriendButtonClicked();

  long selectedIndex() const { return selectedIndex_; }
  const std::vector<DBUserGroupModel>& hotChatArray() const { return hotChatArray_; }
  const std::vector<DBUserInfoModel>& searchFriendsArray() const { return searchFriendsArray_; }
  const std::shared_ptr<DYTableView>& friendListTableView() const { return friendListTableView_; }
  const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const { return segmentedControl_; }
  const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ui::SearchDisplayController>& searchDisplayController() const {
    return searchDisplayController_;
  }
  const std::shared_ptr<ui::View>& noFriendView() const { return noFriendView_; }
  const std::shared_ptr<ui::View>& noGroupChatView() const { return noGroupChatView_; }

  // --- Both tables: the screen's own and the search results.
  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView&, long) override { return 0; }
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  bool shouldReloadTableForSearchString(ui::SearchDisplayController& controller,
                                        const std::string& searchString) override;

 private:
  std::shared_ptr<FriendListViewController> self();
  void initUI();
  void initData();
  bool isMainTable(const ui::TableView& tableView) const { return &tableView == friendListTableView_.get(); }
  // The friends under that section's letter; empty for a section the cache no longer has.
  const std::vector<DBUserInfoModel>& friendsInSection(long section) const;
  // The search bar shows only while the shown segment has rows.
  void showSearchBarFor(size_t count);
  void openFriend(const DBUserInfoModel& friendInfo);
  // The friends whose nickname holds the text, in cache order, as the search results.
  void findFriends(const std::string& searchString);
  // While a search is on, its results follow the cache.
  void refreshSearchResults();

  FriendsManager* friendsManager_ = nullptr;
  std::vector<DBUserGroupModel> hotChatArray_;
  long selectedIndex_ = kFriendsSegment;
  std::shared_ptr<ui::SearchDisplayController> searchDisplayController_;
  std::vector<DBUserInfoModel> searchFriendsArray_;
  std::shared_ptr<ui::SegmentedControl> segmentedControl_;
  std::shared_ptr<DYTableView> friendListTableView_;
  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::View> noGroupChatView_;
  std::shared_ptr<ui::View> noFriendView_;
  // Only the reply to the latest request of each kind lands: a reload that overtakes an earlier request must
  // not be undone by that request's late reply.
  uint64_t friendsRequest_ = 0;
  uint64_t groupsRequest_ = 0;
  platform::ObserverToken reloadFriendsObserver_;
  platform::ObserverToken reloadHotChatObserver_;
};
