// The friend picker "选择联系人": the logged-in user's friends as the user store keeps them, in sections by the
// upper-case initial of the name shown (the remark, else the nickname; "#" first, for a name without a letter),
// with a letter index and a search by nickname. A choice finds or makes the single chat with that friend,
// closes the picker and then hands the chat and the friend's record to the block its opener gave; the back
// button closes it and hands over nothing. It reads the friends once, when its view loads. Presented as the
// first screen of a navigation controller of its own. Made with std::make_shared. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/UserDataHelper.h"
#include "platform/im/ImError.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

class DBUserInfoModel;
namespace platform::im {
class ImConversation;
}

class SelectSingleFriendViewController : public BaseViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate,
                                         public ui::TableViewRowHeights,
                                         public ui::SearchDisplayDelegate {
 public:
  static constexpr const char* kTitle = "选择联系人";
  static constexpr const char* kFailureText = "服务端异常，请您稍后再试";
  static constexpr double kRowHeight = 72;
  static constexpr double kSectionHeaderHeight = 24;
  static constexpr double kSearchBarHeight = 44;

  // The single chat, the chosen friend's `Friend` record and an error, which is always none.
  using DidSelectFriendBlock = std::function<void(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                                  const UserDataHelper::Record& friendRecord,
                                                  const std::optional<platform::im::ImError>& error)>;

  SelectSingleFriendViewController() = default;

  // A later block replaces the earlier one.
  void setupDidSelectFriendBlock(DidSelectFriendBlock block) { didReceiveSelectFriendBlock_ = std::move(block); }

  void viewDidLoad() override;
  // The back button: the picker closes, and nothing is handed over.
  void onTapLeftButton() override;

  void initData();
  void getDataSourceFromLocalFriends();
  void setupTableViews();

  const std::shared_ptr<ui::TableView>& friendsTableView() const { return friendsTableView_; }
  const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ui::SearchDisplayController>& searchDisplayController() const {
    return searchDisplayController_;
  }
  const std::vector<UserDataHelper::Record>& allFriends() const { return allFriends_; }
  const std::map<std::string, std::vector<UserDataHelper::Record>>& friendsDictionary() const {
    return friendsDictionary_;
  }
  const std::vector<std::string>& friendNameLetterArray() const { return friendNameLetterArray_; }
  const std::vector<UserDataHelper::Record>& searchResultArray() const { return searchResultArray_; }

  // --- Both tables: the friends and the search results.
  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, long section) override;
  std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // --- The search, on nicknames only; the scope is not used.
  void filterContentForSearchText(const std::string& searchText, const std::string& scope);
  // Whether `subString` occurs in `string`, letter case aside; never for an empty `subString`.
  static bool stringContentString(std::string_view string, std::string_view subString);
  bool shouldReloadTableForSearchString(ui::SearchDisplayController& controller,
                                        const std::string& searchString) override;

  // The record as the friend rows show it.
  static DBUserInfoModel friendInfoOf(const UserDataHelper::Record& friendRecord);

 private:
  std::shared_ptr<SelectSingleFriendViewController> self();
  bool isFriendsTable(const ui::TableView& tableView) const { return &tableView == friendsTableView_.get(); }
  // The friend of that row of either table; null past the rows.
  UserDataHelper::Record friendAt(const ui::TableView& tableView, const ui::IndexPath& indexPath) const;
  void chooseFriend(const UserDataHelper::Record& friendRecord);

  std::shared_ptr<ui::TableView> friendsTableView_;
  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::SearchDisplayController> searchDisplayController_;
  std::vector<UserDataHelper::Record> allFriends_;
  std::map<std::string, std::vector<UserDataHelper::Record>> friendsDictionary_;
  std::vector<std::string> friendNameLetterArray_;
  std::vector<UserDataHelper::Record> searchResultArray_;
  DidSelectFriendBlock didReceiveSelectFriendBlock_;
};
