// Phone-contact matching: the address book's mobile contacts matched in one request, filed as registered users
// ("未添加"), the unregistered by initial (with the surnames read differently) and friends ("已添加"); the own
// number left out; a failed match listing everyone as unregistered; the search; and what a tap does: a friend
// request by message alone, the friend's card, or the text-message invitation.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/storage/UserDataHelper.h"
#include "friends/AddressCell.h"
#include "friends/AddressListViewController.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendScreenTest.h"
#include "friends/LocalPhoneCell.h"
#include "friends/PhoneContactsViewController.h"
#include "friends/UploadAddressViewController.h"
#include "platform/contacts/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/runtime/Console.h"
#include "platform/sharing/ComposerFacts.h"
#include "platform/sharing/MessageComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"

namespace {

using platform::AddressBookAuthorization;
using platform::AddressBookPerson;

// Unlike the inbox recorder, this one keeps any message content, appended after the state.
struct PhoneContactsMessaging : velmo_test::RecordingMessaging {
  std::vector<std::string> friendMessages;
  void handleFriendRequest(const std::string& userId, const std::optional<std::string>& content,
                           const std::string& state) override {
    friendMessages.push_back(userId + " " + state + (content ? " " + *content : ""));
  }
};

// Only the composite name and the phones are set, so a person built this way has no first or last
// name.
AddressBookPerson phoneContactsPerson(std::optional<std::string> name, std::vector<std::string> phones) {
  AddressBookPerson person;
  person.compositeName = std::move(name);
  person.phones = std::move(phones);
  return person;
}

class PhoneContactsViewControllerTest : public velmo_test::FriendScreenTest {
 protected:
  static constexpr const char* kMatch = "tarka.velmo.friend.contacts.match";
  static constexpr const char* kAdd = "tarka.velmo.friend.add";

  // The own phone and nickname are set because the match must leave out the own number and the
  // invitation quotes both. The book holds ten people: one named 我 with the own number spaced out,
  // and Me2 with the same number unspaced. 前台's first number is a landline. Tom has only first and
  // last names. 李雷 is stored as friend u-3001, and the match reply lists one number twice under
  // two ids.
  PhoneContactsViewControllerTest() {
    MessagingManager::install(&friendMessaging);
    auto profile = AppDataService::instance().userInfo();
    profile->phone = "13800000000";
    profile->nickName = "维墨小维";
    AppDataService::instance().setUserInfo(profile);
    AddressBookPerson tom;
    tom.firstName = "Tom";
    tom.lastName = "Smith";
    tom.phones = {"186 1234 5606"};
    setBook(AddressBookAuthorization::Authorized,
            {phoneContactsPerson("李雷", {"139 0000 0101"}), phoneContactsPerson("我", {"138 0000 0000"}),
             phoneContactsPerson("王芳", {"139-0000-0107"}), phoneContactsPerson("曾晓", {"137 1234 5601"}),
             phoneContactsPerson("单田", {"137 1234 5602"}), tom, phoneContactsPerson("", {"137 1234 5603"}),
             phoneContactsPerson("10086客服", {"137 1234 5609"}),
             phoneContactsPerson("前台", {"0755-2688", "13712345607"}), phoneContactsPerson("Me2", {"13800000000"})});
    DBUserInfoModel friendRecord;
    friendRecord.userId = "u-3001";
    friendRecord.nickName = "李雷";
    UserDataHelper::instance().saveFriends(friendRecord);
    answer(kMatch, routerSuccess(R"("friendInfoByPhoneDtos":[{"id":"u-3001","phone":"13900000101"},)"
                                 R"({"id":"u-9","phone":"13900000107"},{"id":"u-3007","phone":"13900000107"}])"));
  }

  void setBook(AddressBookAuthorization access, std::vector<AddressBookPerson> people) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& profile) {
      profile.addressBook.authorization = access;
      // The 300 ms access delay is why every test advances the clock by 300 ms before anything is
      // listed.
      profile.addressBook.answerDelay = std::chrono::milliseconds(300);
      profile.addressBook.people = std::move(people);
    });
  }
  // Pushes the screen and lets the access answer and the match come in.
  void open() {
    screen = std::make_shared<PhoneContactsViewController>();
    push(screen);
    app.advance(std::chrono::milliseconds(300));
    // The match is over once the filtered list fills, whether it succeeded or failed.
    ASSERT_TRUE(app.runUntil([&] { return !screen->filteredAllContacts().empty(); }));
    app.runUntilIdle();
  }
  std::vector<std::string> names(const AddressBookContacts& contacts) {
    std::vector<std::string> out;
    for (const auto& contact : contacts) out.push_back(contact->name);
    return out;
  }
  std::vector<std::string> namesUnder(const std::string& key) { return names(screen->contactsForKey(key)); }
  ui::IndexPath pathOf(const std::string& key, long row = 0) {
    // A key's position in kSectionKeys is its section. "1" is section 0, the letters follow, and
    // "3" is the last section, 28.
    return {static_cast<long>(PhoneContactsViewController::kSectionKeys.find(key)), row};
  }
  void tapRow(ui::TableView& table, ui::IndexPath path) {
    // Scrolls first so the row is on screen before it is selected.
    table.scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Top, false);
    ASSERT_ACTS(ui::selectRow(table, path));
  }
  void answerFound(const std::string& users) {
    answer(kFindByPhone, routerSuccess(R"("friendInfoDtos":[)" + users + "]"));
  }
  std::shared_ptr<platform::sharing::MessageComposeViewController> composer() {
    // The navigation stack presents it, as the screen's full-screen ancestor.
    return std::dynamic_pointer_cast<platform::sharing::MessageComposeViewController>(
        navigation->presentedViewController());
  }

  PhoneContactsMessaging friendMessaging;
  std::shared_ptr<PhoneContactsViewController> screen;
};

TEST_F(PhoneContactsViewControllerTest, SectionKeysReadSurnamesTheirOwnWayAndFileTheRestByInitial) {
  // Some surnames file by their surname reading rather than their common one, for example 曾→Z,
  // 解→X, 单→S and 乐→Y. Anything whose first character is a digit, a space, a symbol, a non-ASCII
  // Latin letter or an emoji files under "#", as does an empty name. Lower-case Latin is
  // upper-cased.
  const std::pair<std::string, std::string> cases[] = {
      {"曾晓", "Z"},  {"解放", "X"},      {"仇人", "Q"},        {"朴树", "P"}, {"查理", "Z"}, {"能猫", "N"},
      {"乐乐", "Y"},  {"单田", "S"},      {"张强", "Z"},        {"李雷", "L"}, {"阿明", "A"}, {"lucy", "L"},
      {"Tom", "T"},   {"10086客服", "#"}, {"13712345603", "#"}, {"", "#"},     {"   ", "#"},  {" Tom", "#"},
      {"!阿明", "#"}, {"Łucja", "#"},     {"😀笑", "#"},         {"_x", "#"},
  };
  for (const auto& [name, key] : cases) {
    EXPECT_EQ(PhoneContactsViewController::configSectionDataWithName(name), key) << name;
  }
}

TEST_F(PhoneContactsViewControllerTest, OneMatchFilesContactsByWhatTheServerKnowsOfTheirNumbers) {
  open();
  const auto sent = routerCalls(kMatch);
  ASSERT_EQ(sent.size(), 1u);
  // Spaces and dashes are stripped from numbers. 我 is left out because it holds the own number,
  // but Me2 stays. 前台 is absent although its second number is a mobile one.
  EXPECT_EQ(sent[0].formValue("phoneList"),
            "13900000101;13900000107;13712345601;13712345602;18612345606;13712345603;13712345609;13800000000")
      << "the first contact with the own number is left out, a later one stays";

  // The matched number 13900000107 puts 王芳 under "1", registered but not a friend, even though it
  // came back under two ids. 李雷 is a stored friend, so it files under "3".
  EXPECT_EQ(namesUnder("1"), std::vector<std::string>{"王芳"});
  EXPECT_EQ(namesUnder("3"), std::vector<std::string>{"李雷"});
  EXPECT_EQ(namesUnder("Z"), std::vector<std::string>{"曾晓"});
  EXPECT_EQ(namesUnder("S"), std::vector<std::string>{"单田"});
  EXPECT_EQ(namesUnder("T"), std::vector<std::string>{"Tom Smith"});
  EXPECT_EQ(namesUnder("M"), std::vector<std::string>{"Me2"});
  EXPECT_EQ(namesUnder("#"), (std::vector<std::string>{"", "10086客服"}));
  // Registered contacts come first, then the unregistered ones in book order, then friends.
  EXPECT_EQ(names(screen->filteredAllContacts()),
            (std::vector<std::string>{"王芳", "曾晓", "单田", "Tom Smith", "", "10086客服", "Me2", "李雷"}))
      << "ordered by kind, the book's order kept within one";

  auto& table = *screen->myTableView();
  // There are 29 sections: 未添加, A to Z, "#" and 已添加. Adding the search entry gives 30 index
  // titles. Letters with nobody in them get no header.
  EXPECT_EQ(table.numberOfSections(), 29);
  EXPECT_EQ(screen->titleForHeaderInSection(table, 0), "未添加");
  EXPECT_EQ(screen->titleForHeaderInSection(table, 28), "已添加");
  EXPECT_EQ(screen->titleForHeaderInSection(table, pathOf("Z").section), "Z");
  EXPECT_EQ(screen->titleForHeaderInSection(table, pathOf("A").section), std::nullopt);
  const auto index = table.sectionIndexTitles();
  ASSERT_EQ(index.size(), 30u);
  EXPECT_EQ(index.front(), PhoneContactsViewController::kIndexSearch);
  EXPECT_EQ(index[1], "未");
  EXPECT_EQ(index[2], "A");
  EXPECT_EQ(index[28], "#");
  EXPECT_EQ(index[29], "已");
  EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "未", 1), 0);
  EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "已", 29), 28);
  // The index lists "#" at position 28, which maps to section 27 because the search entry sits in
  // front of it.
  EXPECT_EQ(screen->sectionForSectionIndexTitle(table, "#", 28), 27);
  EXPECT_ACTS(ui::touchSectionIndex(table, "已"));
  EXPECT_GT(table.contentOffset().y, 0);
  EXPECT_ACTS(ui::touchSectionIndex(table, PhoneContactsViewController::kIndexSearch));
  // Touching the search entry scrolls to the minimum offset, which brings the search bar into
  // view.
  EXPECT_EQ(table.contentOffset().y, table.minimumContentOffset().y) << "the search bar comes into view";

  struct Row {
    std::string key;
    std::string state;
    ui::Color color;
  } rows[] = {{"1", "添加", ui::Color::redColor()},
              {"Z", "邀请", ui::Color::rgba(0.424, 0.737, 0.553)},
              {"3", "已添加", ui::Color::withWhite(0.416, 1)}};
  for (const Row& row : rows) {
    auto cell = std::dynamic_pointer_cast<LocalPhoneCell>(screen->cellForRowAtIndexPath(table, pathOf(row.key)));
    ASSERT_TRUE(cell) << row.key;
    EXPECT_EQ(cell->nameLabel()->text(), namesUnder(row.key).front());
    EXPECT_EQ(cell->addedLabel()->text(), row.state);
    EXPECT_EQ(cell->addedLabel()->textColor(), row.color);
    EXPECT_EQ(cell->reuseIdentifier(), "LocalPhoneIdentity");
  }
  EXPECT_EQ(table.rectForRowAtIndexPath(pathOf("1")).height(), 57);
}

// The section index's letters (dark grey, bold) run down the list's right edge below the search bar: none of
// their ink lies on the bar, over the end of its field.
TEST_F(PhoneContactsViewControllerTest, TheSectionIndexRunsDownTheListBelowTheSearchBar) {
  open();
  window->layoutIfNeeded();
  auto& bar = *screen->searchBar();
  const ui::Rect barFrame = bar.convertRect(bar.bounds(), nullptr);
  const ui::Rect list = screen->myTableView()->convertRect(screen->myTableView()->bounds(), nullptr);
  const auto picture = ui::render(*window, 2);
  ASSERT_TRUE(picture);
  // Index letters are the pixels darker than 0.45 in the 15-point column at the list's right edge,
  // in a render at scale 2.
  const auto letters = velmo_test::darkerThan(0.45);
  const double column = list.maxX() - 15;
  EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Rect(column, barFrame.y(), 15, barFrame.height()), letters), 0)
      << "an index letter lies over the search bar";
  const auto index =
      velmo_test::inkBounds(*picture, ui::Rect(column, barFrame.maxY(), 15, list.maxY() - barFrame.maxY()), letters);
  ASSERT_TRUE(index) << "the index is drawn";
  EXPECT_GE(index->minY(), barFrame.maxY());
  // Thirty entries spread down the list make the inked column taller than 300.
  EXPECT_GT(index->height(), 300) << "its thirty entries run down the list";
}

TEST_F(PhoneContactsViewControllerTest, AFailedMatchListsEveryoneAsUnregistered) {
  answer(kMatch, routerFailure("服务繁忙"));
  open();
  // After a failed match everyone is unregistered and filed by initial, including 李雷. The
  // own-number contact is still left out, so the count stays at 8.
  waitForToast(PhoneContactsViewController::kMatchFailedText);
  EXPECT_TRUE(namesUnder("1").empty());
  EXPECT_TRUE(namesUnder("3").empty());
  EXPECT_EQ(namesUnder("L"), std::vector<std::string>{"李雷"});
  EXPECT_EQ(namesUnder("W"), std::vector<std::string>{"王芳"});
  EXPECT_EQ(screen->filteredAllContacts().size(), 8u);
}

TEST_F(PhoneContactsViewControllerTest, RefusedAccessListsNobodyAndAsksTheServerNothing) {
  setBook(AddressBookAuthorization::Denied, {phoneContactsPerson("李雷", {"13900000101"})});
  screen = std::make_shared<PhoneContactsViewController>();
  push(screen);
  app.advance(std::chrono::milliseconds(300));
  // The access answer comes from background work, so it is awaited before checking that no match
  // was sent and no toast was shown.
  app.process().waitForBackgroundWork();
  app.runUntilIdle();
  EXPECT_TRUE(screen->allContacts()->empty());
  EXPECT_TRUE(routerCalls(kMatch).empty());
  EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(pathOf("L").section), 0);
  EXPECT_FALSE(toastText());
}

TEST_F(PhoneContactsViewControllerTest, ARegisteredContactGetsTheRequestAsAMessageAlone) {
  open();
  auto& table = *screen->myTableView();
  // isFriend "0" makes the tap send a state "0" friend message with no content. The reply shows
  // the request-sent toast, sends no add request, and keeps the row and its selection in place.
  answerFound(R"({"id":"u-3007","nickName":"王芳","isFriend":"0"})");
  tapRow(table, pathOf("1"));
  waitForToast(PhoneContactsViewController::kRequestSentText);
  EXPECT_EQ(friendMessaging.friendMessages, std::vector<std::string>{"u-3007 0"});
  EXPECT_TRUE(routerCalls(kAdd).empty()) << "no add request goes to the server from here";
  ASSERT_EQ(routerCalls(kFindByPhone).size(), 1u);
  // The lookup carries the contact's number with the dashes stripped.
  EXPECT_EQ(routerCalls(kFindByPhone)[0].formValue("phone"), "13900000107");
  EXPECT_EQ(screen->selectedIndex(), pathOf("1"));
  EXPECT_EQ(namesUnder("1"), std::vector<std::string>{"王芳"}) << "the row stays where it was";

  struct Case {
    std::string reply;
    std::string toast;
  } cases[] = {{"", PhoneContactsViewController::kNotFoundText}, {"failure", "查询过于频繁"}};
  for (const Case& c : cases) {
    if (c.reply == "failure") {
      answer(kFindByPhone, routerFailure("查询过于频繁"));
    } else {
      answerFound(c.reply);
    }
    tapRow(table, pathOf("1"));
    waitForToast(c.toast);
  }
  EXPECT_EQ(friendMessaging.friendMessages.size(), 1u);
}

TEST_F(PhoneContactsViewControllerTest, AFriendOpensTheirCard) {
  open();
  // isFriend "1" pushes the friend's card filled from the reply, and no friend message is sent.
  answerFound(R"({"id":"u-3001","nickName":"李雷","area":"深圳 南山","isFriend":"1"})");
  tapRow(*screen->myTableView(), pathOf("3"));
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 3; }));
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->friendInfo().userId, "u-3001");
  EXPECT_EQ(card->friendInfo().area, "深圳 南山");
  EXPECT_TRUE(card->isFriend());
  EXPECT_TRUE(friendMessaging.friendMessages.empty());
}

TEST_F(PhoneContactsViewControllerTest, AnUnregisteredContactIsInvitedByTextMessage) {
  open();
  auto& facts = platform::sharing::ComposerFacts::current();
  struct Case {
    std::string button;
    bool failing;
    std::string toast;
  } cases[] = {
      {"sms.send", false, "短信发送成功"}, {"sms.send", true, "短信发送失败"}, {"sms.cancel", false, "已取消发送"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    facts.sendingFails = c.failing;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
    // 曾晓 is unregistered, so the tap presents a text composer to its unspaced number. The status
    // bar turns light while the composer shows.
    tapRow(*screen->myTableView(), pathOf("Z"));
    auto sms = composer();
    ASSERT_TRUE(sms);
    app.advance(std::chrono::seconds(1));
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
    EXPECT_EQ(sms->recipients(), std::vector<std::string>{"13712345601"});
    // The invitation quotes the nickname and phone set in the fixture.
    EXPECT_EQ(sms->body(),
              "我正在使用维墨智能，它可以免费WiFi上网，还可以免费聊天。在维墨智能中我叫\"维墨小维\"，"
              "可以搜索手机号\"13800000000\"找到我，你也来一起玩吧。");
    ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId(c.button)));
    app.advance(std::chrono::seconds(1));
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_EQ(toastText(), c.toast);
  }
  facts.sendingFails = false;

  facts.canSendText = false;
  // On a device that cannot send texts, the tap presents nothing. Unregistered taps never look
  // anyone up by phone.
  tapRow(*screen->myTableView(), pathOf("Z"));
  app.advance(std::chrono::seconds(1));
  EXPECT_FALSE(navigation->presentedViewController()) << "a device that sends no texts does nothing";
  facts.canSendText = true;
  EXPECT_TRUE(routerCalls(kFindByPhone).empty());
}

TEST_F(PhoneContactsViewControllerTest, TheSearchFindsNamesAndNumbersWhateverTheCase) {
  open();
  auto& search = *screen->searchBar()->textField();
  struct Case {
    std::string text;
    std::vector<std::string> found;
  } cases[] = {
      {"tom", {"Tom Smith"}},
      {"5601", {"曾晓"}},
      {"李", {"李雷"}},
      {"13", {"王芳", "曾晓", "单田", "", "10086客服", "Me2", "李雷"}},
      {"x", {}},
  };
  for (const Case& c : cases) {
    search.setText("");
    ASSERT_ACTS(ui::type(search, c.text));
    app.runUntilIdle();
    EXPECT_TRUE(screen->isSearching());
    EXPECT_EQ(names(screen->searchResults()), c.found) << c.text;
  }
  // While searching there is a single section and no section index.
  EXPECT_EQ(screen->numberOfSectionsInTableView(*screen->myTableView()), 1) << "one section while searching";
  EXPECT_TRUE(screen->myTableView()->sectionIndexTitles().empty()) << "no index beside the search bar";

  search.setText("");
  ASSERT_ACTS(ui::type(search, "5601"));
  app.runUntilIdle();
  auto& results = *screen->searchDisplayController()->searchResultsTableView();
  ASSERT_EQ(results.numberOfRowsInSection(0), 1);
  // Tapping a search result acts on that contact, which presents the composer, and ends the
  // search.
  tapRow(results, {0, 0});
  ASSERT_TRUE(composer()) << "the result's contact is the one acted on";
  EXPECT_EQ(composer()->recipients(), std::vector<std::string>{"13712345601"});
  EXPECT_FALSE(screen->isSearching());
  EXPECT_FALSE(screen->searchDisplayController()->isActive());
}

TEST_F(PhoneContactsViewControllerTest, TheEntryNamesTheBoundNumberAndLeadsToTheMatch) {
  auto entry = std::make_shared<UploadAddressViewController>();
  push(entry);
  EXPECT_EQ(entry->title(), "手机通讯录");
  // The entry screen shows the bound phone set up by the fixtures.
  EXPECT_EQ(entry->bindPhoneLabel()->text(), "绑定的手机号：13800000000");
  ASSERT_ACTS(ui::tap(*entry->uploadButton()));
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 3; }));
  screen = std::dynamic_pointer_cast<PhoneContactsViewController>(navigation->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title(), "手机通讯录");
  // The match goes out only after the screen is pushed and the 300 ms access answer arrives.
  app.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(app.runUntil([&] { return routerCalls(kMatch).size() == 1; }));
}

TEST_F(PhoneContactsViewControllerTest, ThePlainListShowsEveryPersonOnceAccessIsGrantedAndLeavesWhenRefused) {
  auto list = std::make_shared<AddressListViewController>();
  push(list);
  app.advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(app.runUntil([&] { return !list->addressList().empty(); }));
  auto& table = *list->listTableView();
  // The plain list shows all ten people. That includes the own-number and landline contacts that
  // the match leaves out.
  ASSERT_EQ(table.numberOfRowsInSection(0), 10);
  auto cell = std::dynamic_pointer_cast<AddressCell>(list->cellForRowAtIndexPath(table, ui::IndexPath{0, 5}));
  ASSERT_TRUE(cell);
  // Tom has no composite name, so his row's name is empty. The phone is shown as written in the
  // book.
  EXPECT_EQ(cell->nameLabel()->text(), "") << "Tom Smith has no composite name in the book";
  EXPECT_EQ(cell->phoneLabel()->text(), "186 1234 5606");
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).height(), 50);

  setBook(AddressBookAuthorization::Denied, {});
  auto refused = std::make_shared<AddressListViewController>();
  navigation->pushViewController(refused, false);
  app.runUntilIdle();
  app.advance(std::chrono::milliseconds(300));
  // When access is refused, the list pops itself, leaving the earlier list on top.
  ASSERT_TRUE(app.runUntil([&] { return navigation->topViewController() != refused; }));
  EXPECT_EQ(navigation->topViewController(), list);
}

}  // namespace
