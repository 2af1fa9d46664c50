/*
 * Matches the address book against the service's users and runs the screen's two tables from the
 * result. queryRegisteredUser reads the contacts and contactsRead sends every non-empty number in
 * one request. matched, or its failure branch, sets each contact's sortOrder, and initContactData
 * files the contacts into sectionDict_, whose keys follow kSectionKeys. The main table and the
 * search display's results table share one set of data-source and delegate methods, and
 * isMainTable tells them apart. A tap acts on the contact's sortOrder: a lookup that sends a
 * friend request, a lookup that opens a card, or a text-message invitation.
 */
#include "friends/PhoneContactsViewController.h"

#include <algorithm>
#include <unordered_map>

#include "Utils/JudgeString.h"
#include "Utils/PinyinInitials.h"
#include "Utils/StringUtils.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "core/storage/UserDataHelper.h"
#include "friends/AddressBookManager.h"
#include "friends/FindFriendByPhoneModel.h"
#include "friends/FriendInfoViewController.h"
#include "friends/GetFriendInfoModel.h"
#include "friends/LocalPhoneCell.h"
#include "platform/intl/Utf.h"
#include "platform/json/Json.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"

namespace {

// Shown when the lookup by number fails and the server gives no message of its own.
constexpr const char* kPhoneContactsSearchFailedText = "查询失败，请稍后重试";

// One static empty list, so contactsForKey can return a reference even for a key that has no
// entry.
const AddressBookContacts& phoneContactsNone() {
  static const AddressBookContacts none;
  return none;
}

// Only ASCII letters change case; every other byte, including each byte of a multi-byte UTF-8
// character, passes unchanged. Case-blind search therefore works only for Latin letters.
char phoneContactsUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string phoneContactsUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = phoneContactsUpper(c);
  return upper;
}

// Turns a table section into its key: 0 gives "1", 1 gives "A", 27 gives "#" and 28 gives "3". A
// section outside 0..28 gives an empty key, which has no entry in sectionDict_, so contactsForKey
// returns no rows for it.
std::string phoneContactsKeyAt(long section) {
  if (section < 0 || section >= PhoneContactsViewController::kSectionCount) return {};
  return std::string(1, PhoneContactsViewController::kSectionKeys[static_cast<size_t>(section)]);
}

}  // namespace

// Needs the screen to be owned by a shared_ptr, so it must be made with std::make_shared; the
// tables, the search display and the composer hold it through this pointer.
std::shared_ptr<PhoneContactsViewController> PhoneContactsViewController::self() {
  return std::static_pointer_cast<PhoneContactsViewController>(shared_from_this());
}

void PhoneContactsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  auto me = self();
  if (auto navigation = navigationController()) {
    navigation->view()->setBackgroundColor(ui::Color::rgb255(31, 41, 42));
  }
  // The table begins under the search bar, and its height subtracts the bar's height and another
  // 64 points.
  const ui::Rect bounds = view()->bounds();
  // The search bar stands above the list rather than heading it, so the list's section index runs down the
  // list's right edge below the bar instead of over the bar's field.
  myTableView_ = std::make_shared<ui::TableView>(
      ui::Rect(0, kSearchBarHeight, bounds.width(), bounds.height() - 64 - kSearchBarHeight));
  myTableView_->setAccessibilityIdentifier("phoneContacts.table");
  myTableView_->setDataSource(me);
  myTableView_->setDelegate(me);
  myTableView_->setRowHeight(LocalPhoneCell::kHeight);
  myTableView_->registerClass(LocalPhoneCell::kIdentifier, [] { return std::make_shared<LocalPhoneCell>(); });
  myTableView_->setTableFooterView(std::make_shared<ui::View>());
  myTableView_->setSectionIndexBackgroundColor(ui::Color::clearColor());
  myTableView_->setSectionIndexColor(ui::Color::withWhite(1.0 / 3.0, 1));
  myTableView_->setSectionIndexTrackingBackgroundColor(ui::Color::clearColor());
  view()->addSubview(myTableView_);

  searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect(0, 0, bounds.width(), kSearchBarHeight));
  searchBar_->setPlaceholder("搜索");
  searchBar_->setBackgroundColor(color::colorFromHexRGB("f8f8f8"));
  searchBar_->textField()->setAccessibilityIdentifier("phoneContacts.search");
  view()->addSubview(searchBar_);
  // The results table gets this same object as its data source and delegate, so every table method
  // below checks which table is asking.
  searchDisplayController_ = ui::SearchDisplayController::make(searchBar_, me);
  searchDisplayController_->setSearchResultsDataSource(me);
  searchDisplayController_->setSearchResultsDelegate(me);
  searchDisplayController_->setDelegate(me);
  auto& results = *searchDisplayController_->searchResultsTableView();
  results.setAccessibilityIdentifier("phoneContacts.searchResults");
  results.setRowHeight(LocalPhoneCell::kHeight);
  results.registerClass(LocalPhoneCell::kIdentifier, [] { return std::make_shared<LocalPhoneCell>(); });
  results.setTableFooterView(std::make_shared<ui::View>());

  // The match runs once per screen, here; nothing else in this file starts it again.
  queryRegisteredUser();
}

void PhoneContactsViewController::queryRegisteredUser() {
  // Held weakly, so an address-book answer that arrives after the screen has gone is dropped.
  std::weak_ptr<PhoneContactsViewController> weak = self();
  AddressBookManager::instance().getPersonInfo([weak](const std::shared_ptr<AddressBookContacts>& contacts) {
    if (auto screen = weak.lock()) screen->contactsRead(contacts);
  });
}

void PhoneContactsViewController::contactsRead(const std::shared_ptr<AddressBookContacts>& contacts) {
  // The pointer is shared, not copied, so removing the user's own entry below changes the list the
  // manager handed over.
  allContacts_ = contacts;
  auto profile = AppDataService::instance().userInfo();
  const std::optional<std::string> ownPhone = profile ? profile->phone : std::nullopt;
  if (ownPhone) {
    // Only the first contact whose number equals the user's own phone is removed; a second entry
    // with the same number stays.
    auto own = std::find_if(allContacts_->begin(), allContacts_->end(),
                            [&](const auto& contact) { return contact->tel == *ownPhone; });
    if (own != allContacts_->end()) allContacts_->erase(own);
  }
  sectionDict_.clear();
  // operator[] creates each of the 29 keys with an empty list. A key with no rows therefore still
  // exists, and the header and row counts for it come out empty.
  for (char key : kSectionKeys) sectionDict_[std::string(1, key)];
  filteredAllContacts_.clear();

  // Numbers are joined with ';'; contacts without a number are left out of the request, e.g. "a;b"
  // for two numbered contacts.
  std::string numbers;
  for (const auto& contact : *allContacts_) {
    if (contact->tel.empty()) continue;
    if (!numbers.empty()) numbers += ';';
    numbers += contact->tel;
  }
  // With no number to ask about, the table reloads with every section empty, and search finds
  // nothing because filteredAllContacts_ was just cleared.
  if (numbers.empty()) {
    myTableView_->reloadData();
    return;
  }
  std::weak_ptr<PhoneContactsViewController> weak = self();
  HttpServiceWrapper::instance().sendBlockRequest(platform::Json{{"phoneList", numbers}}, kRequestTypeGetFriendByPhone,
                                                  [weak](bool success, const ResultModel& result) {
                                                    if (auto screen = weak.lock()) screen->matched(success, result);
                                                  });
}

void PhoneContactsViewController::matched(bool success, const ResultModel& result) {
  auto reply = result.response.as<GetFriendInfoModel>();
  // On a failed request or an unreadable reply, every contact is treated as unregistered and filed
  // only by initial, in address-book order.
  if (!success || !reply) {
    CustomToastView::toast(kMatchFailedText);
    for (const auto& contact : *allContacts_) contact->sortOrder = AddressBookModel::kSortUnregistered;
    filteredAllContacts_ = *allContacts_;
    initContactData();
    return;
  }
  // The last user the reply gives for a number is the one that counts; a map keeps a long reply from being
  // walked once per contact.
  std::unordered_map<std::string, std::string> userByPhone;
  // A user without an id is stored under an empty id.
  for (const GetFriendModel& user : reply->friendInfoByPhoneDtos) {
    if (user.phone) userByPhone[*user.phone] = user.id.value_or("");
  }
  // Caches isFriend per user id, so each id is asked about once even when several contacts share
  // it.
  std::unordered_map<std::string, bool> friendById;
  for (const auto& contact : *allContacts_) {
    // Reset first, so a contact the reply does not name never keeps an earlier state.
    contact->sortOrder = AddressBookModel::kSortUnregistered;
    auto user = userByPhone.find(contact->tel);
    if (user != userByPhone.end()) {
      auto known = friendById.find(user->second);
      if (known == friendById.end()) {
        known = friendById.emplace(user->second, UserDataHelper::instance().isFriend(user->second)).first;
      }
      contact->sortOrder = known->second ? AddressBookModel::kSortFriend : AddressBookModel::kSortRegistered;
    }
  }
  sortAndShow();
}

void PhoneContactsViewController::sortAndShow() {
  filteredAllContacts_ = *allContacts_;
  // stable_sort keeps the address-book order among contacts with the same sortOrder.
  std::stable_sort(filteredAllContacts_.begin(), filteredAllContacts_.end(),
                   [](const auto& a, const auto& b) { return a->sortOrder < b->sortOrder; });
  initContactData();
}

AddressBookContacts PhoneContactsViewController::filteredArrayBySortOrder(long sortOrder) const {
  AddressBookContacts found;
  for (const auto& contact : filteredAllContacts_) {
    if (contact->sortOrder == sortOrder) found.push_back(contact);
  }
  return found;
}

void PhoneContactsViewController::initContactData() {
  // Empties each key's rows but keeps the keys, so a second filing never leaves stale rows behind.
  for (auto& [key, rows] : sectionDict_) rows.clear();
  sectionDict_["1"] = filteredArrayBySortOrder(AddressBookModel::kSortRegistered);
  sectionDict_["3"] = filteredArrayBySortOrder(AddressBookModel::kSortFriend);
  for (const auto& contact : filteredAllContacts_) {
    // Registered users and friends went into "1" and "3" above. Only unregistered contacts are
    // filed by initial, and a contact with any other sortOrder lands in no section.
    if (contact->sortOrder != AddressBookModel::kSortUnregistered) continue;
    // A contact without a name is filed by its number, which normally ends up in "#". sectionName_
    // keeps only the last key computed.
    sectionName_ = configSectionDataWithName(contact->name.empty() ? contact->tel : contact->name);
    sectionDict_[sectionName_].push_back(contact);
  }
  myTableView_->reloadData();
}

std::string PhoneContactsViewController::configSectionDataWithName(const std::string& name) {
  // Surnames that read differently from the character's everyday reading.
  static constexpr std::pair<const char*, const char*> kSurnames[] = {
      {"曾", "Z"}, {"解", "X"}, {"仇", "Q"}, {"朴", "P"}, {"查", "Z"}, {"能", "N"}, {"乐", "Y"}, {"单", "S"}};
  // These characters are checked before any other rule, in table order, so a name this check
  // matches for "曾" gets "Z" whatever its first letter.
  for (const auto& [surname, key] : kSurnames) {
    if (judge_string::doesContainText(name, surname)) return key;
  }
  // Blank names, and names that judge_string::isHasfixNumber accepts, go to "#".
  if (string_utils::trim(name).empty() || judge_string::isHasfixNumber(name)) return "#";
  // Only the first UTF-16 unit is read. The first 4 bytes are enough to hold any single UTF-8
  // character, so they cover the first character.
  const std::u16string first = platform::intl::toUtf16(std::string_view(name).substr(0, 4));
  if (first.empty()) return "#";
  const char16_t unit = first.front();
  char letter = '#';
  // A character with a pinyin initial takes that initial, and an ASCII character stands for
  // itself. For example, "alice" gives 'a', then "A", while "@bob" gives '@', which falls outside
  // A to Z and becomes "#".
  if (auto initial = pinyin_initials::letterFor(unit)) {
    letter = *initial;
  } else if (unit < 0x80) {
    letter = static_cast<char>(unit);
  }
  letter = phoneContactsUpper(letter);
  return letter >= 'A' && letter <= 'Z' ? std::string(1, letter) : "#";
}

const AddressBookContacts& PhoneContactsViewController::contactsForKey(const std::string& key) const {
  auto found = sectionDict_.find(key);
  return found == sectionDict_.end() ? phoneContactsNone() : found->second;
}

// --- Table.

long PhoneContactsViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
  // The results show only while there is a search text, and in one list.
  if (!isMainTable(tableView)) return 1;
  // While isSearching_ is set, the main table reports one section, which is section 0, key "1".
  return isSearching_ ? 1 : kSectionCount;
}

long PhoneContactsViewController::numberOfRowsInSection(ui::TableView& tableView, long section) {
  if (!isMainTable(tableView)) return static_cast<long>(searchResults_.size());
  return static_cast<long>(contactsForKey(phoneContactsKeyAt(section)).size());
}

std::shared_ptr<AddressBookModel> PhoneContactsViewController::contactAt(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) const {
  // The main table reads its rows from the section's key; the results table reads searchResults_
  // as one list.
  const auto& rows = isMainTable(tableView) ? contactsForKey(phoneContactsKeyAt(indexPath.section)) : searchResults_;
  const auto row = static_cast<size_t>(indexPath.row);
  // An out-of-range row gives nullptr, not a crash.
  return indexPath.row >= 0 && row < rows.size() ? rows[row] : nullptr;
}

std::shared_ptr<ui::TableViewCell> PhoneContactsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<LocalPhoneCell>(
      tableView.dequeueReusableCellWithIdentifier(LocalPhoneCell::kIdentifier, indexPath));
  // The cell is filled only when the dequeued cell is a LocalPhoneCell and the row has a contact;
  // otherwise it is returned as dequeued.
  if (auto contact = contactAt(tableView, indexPath); cell && contact) cell->configWithData(*contact);
  return cell;
}

std::optional<std::string> PhoneContactsViewController::titleForHeaderInSection(ui::TableView& tableView,
                                                                                long section) {
  if (!isMainTable(tableView)) return std::nullopt;
  const std::string key = phoneContactsKeyAt(section);
  // Empty sections get no header, so only initials that have contacts show one.
  if (contactsForKey(key).empty()) return std::nullopt;
  if (key == "1") return "未添加";
  if (key == "3") return "已添加";
  return key;
}

std::vector<std::string> PhoneContactsViewController::sectionIndexTitlesForTableView(ui::TableView& tableView) {
  if (!isMainTable(tableView) || isSearching_) return {};
  // Thirty entries for 29 sections (the search mark, "未", A to Z, "#", "已"), so
  // sectionForSectionIndexTitle maps them by title rather than by position.
  std::vector<std::string> titles{kIndexSearch, "未"};
  for (char letter = 'A'; letter <= 'Z'; ++letter) titles.emplace_back(1, letter);
  titles.emplace_back("#");
  titles.emplace_back("已");
  return titles;
}

long PhoneContactsViewController::sectionForSectionIndexTitle(ui::TableView& tableView, const std::string& title,
                                                              long) {
  if (title == kIndexSearch) {
    // The search mark scrolls the list back to its top and selects no section (-1).
    tableView.setContentOffset({tableView.contentOffset().x, tableView.minimumContentOffset().y});
    return -1;
  }
  if (title == "未") return 0;
  if (title == "已") return kSectionCount - 1;
  const auto found = kSectionKeys.find(title);
  // A single letter or "#" maps to its place in kSectionKeys, e.g. "C" gives 3. Anything else
  // gives -1.
  return title.size() == 1 && found != std::string_view::npos ? static_cast<long>(found) : -1;
}

void PhoneContactsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  // Records the path within the table that was tapped, which may be the results table.
  selectedIndex_ = indexPath;
  isSearching_ = !isMainTable(tableView);
  // The search closes below, which drops the results the row belongs to.
  auto contact = contactAt(tableView, indexPath);
  if (contact) {
    // A registered non-friend gets a friend request, a friend's card opens, and an unregistered
    // contact gets a text invitation; any other sortOrder does nothing.
    switch (contact->sortOrder) {
      case AddressBookModel::kSortRegistered:
        findContact(*contact, false);
        break;
      case AddressBookModel::kSortFriend:
        findContact(*contact, true);
        break;
      case AddressBookModel::kSortUnregistered:
        inviteFriend(*contact);
        break;
      default:
        break;
    }
  }
  // Closes the search, animated, whichever table was tapped, and the flag ends cleared.
  if (searchDisplayController_->isActive()) searchDisplayController_->setActive(false, true);
  isSearching_ = false;
}

void PhoneContactsViewController::findContact(const AddressBookModel& contact, bool openCard) {
  std::weak_ptr<PhoneContactsViewController> weak = self();
  InterfaceManager::findFriendByPhone(
      contact.tel, [weak, openCard](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto found = reply.as<FindFriendByPhoneModel>();
        if (!success || !found) {
          // The server's own message is preferred; the fixed text stands in only when it sent
          // none.
          CustomToastView::toast(message.value_or(kPhoneContactsSearchFailedText));
          return;
        }
        if (found->friendInfoDtos.empty()) {
          CustomToastView::toast(kNotFoundText);
          return;
        }
        // Only the first user the server returns for the number is used.
        const FriendInfoModel& user = found->friendInfoDtos.front();
        if (!openCard) {
          // Matching asks by message alone: the server hears of the friendship only when it is accepted.
          if (auto* messaging = MessagingManager::current(); messaging && user.id) {
            messaging->handleFriendRequest(*user.id, std::nullopt, "0");
          }
          CustomToastView::toast(kRequestSentText);
          return;
        }
        // The card opens only if the screen still exists and sits in a navigation controller.
        auto screen = weak.lock();
        auto navigation = screen ? screen->navigationController() : nullptr;
        if (!navigation) return;
        auto card = std::make_shared<FriendInfoViewController>();
        card->setFriendInfo(AppDataService::instance().getUserInfoModelfromFriendInfo(user));
        // The card is treated as a friend's only when intValue reads isFriend as 1; a missing
        // value is read from an empty string.
        card->setIsFriend(platform::number_text::intValue(user.isFriend.value_or("")) == 1);
        navigation->pushViewController(card, true);
      });
}

std::string PhoneContactsViewController::invitationText(const std::string& nickName, const std::string& phone) {
  // The nickname and the number are each set inside quotes within the fixed text.
  return "我正在使用维墨智能，它可以免费WiFi上网，还可以免费聊天。在维墨智能中我叫\"" + nickName +
         "\"，可以搜索手机号\"" + phone + "\"找到我，你也来一起玩吧。";
}

void PhoneContactsViewController::inviteFriend(const AddressBookModel& contact) {
  // Without text messaging on the device, the tap does nothing and shows no message.
  if (!platform::sharing::MessageComposeViewController::canSendText()) return;
  auto& session = AppDataService::instance();
  auto profile = session.userInfo();
  auto composer = std::make_shared<platform::sharing::MessageComposeViewController>();
  composer->setMessageComposeDelegate(self());
  composer->setRecipients({contact.tel});
  // The number in the text is the session's userName, empty when there is none; without a profile
  // or nickname, the name is empty.
  composer->setBody(invitationText(profile && profile->nickName ? *profile->nickName : std::string(),
                                   session.userName().value_or("")));
  // Once the composer is shown, the status bar switches to light content.
  presentViewController(composer, true,
                        [] { ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent); });
}

void PhoneContactsViewController::messageComposeDidFinish(platform::sharing::MessageComposeViewController& controller,
                                                          platform::sharing::MessageComposeResult result) {
  using platform::sharing::MessageComposeResult;
  const char* text = "已取消发送";
  // Any result other than Sent or Failed reads as cancelled; the toast waits until the composer
  // has been dismissed.
  if (result == MessageComposeResult::Sent) text = "短信发送成功";
  if (result == MessageComposeResult::Failed) text = "短信发送失败";
  controller.dismissViewController(true, [text] { CustomToastView::toast(text); });
}

// --- Search.

bool PhoneContactsViewController::stringContentString(const std::string& text, const std::string& subString) {
  // An empty subString matches every text, because find returns 0 for it.
  return phoneContactsUpper(text).find(phoneContactsUpper(subString)) != std::string::npos;
}

void PhoneContactsViewController::filterContentForSearchText(const std::string& searchText) {
  searchResults_.clear();
  // Searches filteredAllContacts_, so results keep its sorted order and cover every filed contact
  // whatever section it is in.
  for (const auto& contact : filteredAllContacts_) {
    if (stringContentString(contact->name, searchText) || stringContentString(contact->tel, searchText)) {
      searchResults_.push_back(contact);
    }
  }
}

bool PhoneContactsViewController::shouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                   const std::string& searchString) {
  // The main table reloads only when the flag flips, so its index and sections go away as a search
  // begins and return as it is cleared.
  const bool searching = !searchString.empty();
  // The index beside the search bar goes while a search shows, and comes back after.
  if (searching != isSearching_) {
    isSearching_ = searching;
    myTableView_->reloadData();
  }
  filterContentForSearchText(searchString);
  // true makes the search display reload its results table after every change to the text.
  return true;
}

void PhoneContactsViewController::searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) {
  // Ending the search by any route brings back the full sections and the index.
  isSearching_ = false;
  myTableView_->reloadData();
}
