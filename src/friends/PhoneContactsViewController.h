// Phone-contact matching ("手机通讯录"): the address book's mobile contacts, matched in one request against the
// service's users. Registered users who are not friends yet head the table ("未添加", a tap sends them a friend
// request as a message), friends close it ("已添加", a tap opens their card), and everyone else is filed by the
// initial of the name in between ("A" to "Z", "#"; a tap invites them by text message). A search filters by
// name or number. The match runs once, when the screen loads. Pushed by the contacts entry; made with
// std::make_shared. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "friends/AddressBookModel.h"
#include "platform/sharing/MessageComposeViewController.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

struct ResultModel;

class PhoneContactsViewController : public BaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::TableViewRowHeights,
                                    public ui::SearchDisplayDelegate,
                                    public platform::sharing::MessageComposeViewControllerDelegate {
 public:
  static constexpr const char* kTitle = "手机通讯录";
  // The section keys in table order: registered non-friends, the unregistered by initial, friends.
  static constexpr std::string_view kSectionKeys = "1ABCDEFGHIJKLMNOPQRSTUVWXYZ#3";
  static constexpr long kSectionCount = static_cast<long>(kSectionKeys.size());
  // The section index's first entry, the table index's search mark: it takes the list back to its top, under the
  // search bar.
  static constexpr const char* kIndexSearch = ui::TableView::kSectionIndexSearch;
  static constexpr const char* kMatchFailedText = "查询注册用户失败";
  static constexpr const char* kRequestSentText = "好友请求已发送";
  static constexpr const char* kNotFoundText = "您搜索的好友不存在";
  static constexpr double kSearchBarHeight = 44;

  void viewDidLoad() override;

  // Reads the address book (once access is answered) and matches its numbers.
  void queryRegisteredUser();
  // Files the matched contacts into their sections and reloads the table.
  void initContactData();
  // The section key of an unregistered contact's name.
  static std::string configSectionDataWithName(const std::string& name);
  // The invitation text a contact gets by text message.
  static std::string invitationText(const std::string& nickName, const std::string& phone);
  // Opens the text-message composer with the invitation, when the device sends texts.
  void inviteFriend(const AddressBookModel& contact);
  // Whether `text` contains `subString`, letter case ignored.
  static bool stringContentString(const std::string& text, const std::string& subString);
  void filterContentForSearchText(const std::string& searchText);
  AddressBookContacts filteredArrayBySortOrder(long sortOrder) const;

  bool isSearching() const { return isSearching_; }
  const std::shared_ptr<AddressBookContacts>& allContacts() const { return allContacts_; }
  const AddressBookContacts& filteredAllContacts() const { return filteredAllContacts_; }
  const AddressBookContacts& searchResults() const { return searchResults_; }
  // The rows of a section key; empty for a key without rows.
  const AddressBookContacts& contactsForKey(const std::string& key) const;
  const std::optional<ui::IndexPath>& selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
  const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ui::SearchDisplayController>& searchDisplayController() const {
    return searchDisplayController_;
  }

  // --- Both tables: the screen's own and the search results.
  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, long section) override;
  std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
  long sectionForSectionIndexTitle(ui::TableView& tableView, const std::string& title, long index) override;
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 57; }
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  bool shouldReloadTableForSearchString(ui::SearchDisplayController& controller,
                                        const std::string& searchString) override;
  void searchDisplayControllerDidEndSearch(ui::SearchDisplayController& controller) override;

  void messageComposeDidFinish(platform::sharing::MessageComposeViewController& controller,
                               platform::sharing::MessageComposeResult result) override;

 private:
  std::shared_ptr<PhoneContactsViewController> self();
  bool isMainTable(const ui::TableView& tableView) const { return &tableView == myTableView_.get(); }
  void contactsRead(const std::shared_ptr<AddressBookContacts>& contacts);
  void matched(bool success, const ResultModel& result);
  void sortAndShow();
  std::shared_ptr<AddressBookModel> contactAt(ui::TableView& tableView, const ui::IndexPath& indexPath) const;
  // Finds the contact's number among the users: a registered non-friend gets the friend request, a friend's
  // card opens.
  void findContact(const AddressBookModel& contact, bool openCard);

  bool isSearching_ = false;
  std::shared_ptr<ui::TableView> myTableView_;
  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::SearchDisplayController> searchDisplayController_;
  std::shared_ptr<AddressBookContacts> allContacts_ = std::make_shared<AddressBookContacts>();
  std::optional<ui::IndexPath> selectedIndex_;
  AddressBookContacts searchResults_;
  AddressBookContacts filteredAllContacts_;
  std::string sectionName_;
  std::map<std::string, AddressBookContacts, std::less<>> sectionDict_;
};
