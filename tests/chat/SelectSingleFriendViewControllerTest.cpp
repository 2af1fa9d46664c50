// The friend picker over the user store's friends: its letter sections ("#" first, also for a friend without a
// name), the search on nicknames, and a choice that finds the single chat, closes the picker and only then
// delivers it; a failed lookup or the back button delivers nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "TwoPhones.h"
#include "chat/SelectSingleFriendViewController.h"
#include "core/network/DBUserInfoModel.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "friends/FriendCell.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImError.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"

using namespace std::chrono_literals;

namespace {

// Fixture with seven friends saved in alice's store, in a fixed order the section tests depend on.
class SelectFriendTest : public velmo_test::TwoPhones {
 protected:
  // One entry per callback call. pickerShownThen records whether the stack still had a presented
  // controller when the callback ran.
  struct SelectFriendDelivery {
    std::string conversationId;
    std::string friendId;
    bool hadError = false;
    bool pickerShownThen = false;
  };

  SelectFriendTest() {
    auto in = alice.enter();
    // Store order: the sections keep it within a letter.
    for (const auto& [id, nick, remark] :
         std::vector<std::tuple<std::string, std::string, std::string>>{{"u-l", "李雷", ""},
                                                                        {bob.user.userId, "Bob", ""},
                                                                        {"u-9", "9号", ""},
                                                                        {"u-m", "Han", "梅梅"},
                                                                        {"u-x", "", ""},
                                                                        {"u-a", "anna", ""},
                                                                        {"u-b", "bella", ""}}) {
      DBUserInfoModel friendInfo;
      friendInfo.userId = id;
      friendInfo.nickName = nick;
      friendInfo.remark = remark;
      UserDataHelper::instance().saveFriends(friendInfo);
    }
  }

  // The picker as the chat screen shows it: the first screen of a navigation controller presented over a stack.
  std::shared_ptr<SelectSingleFriendViewController> present() {
    auto in = alice.enter();
    // A new stack becomes the window's root on each call, so stack always belongs to the latest
    // picker.
    stack = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    alice.window->setRootViewController(stack);
    auto picker = std::make_shared<SelectSingleFriendViewController>();
    // The callback copies what it receives into deliveries; a null conversation or friend record
    // becomes an empty string.
    picker->setupDidSelectFriendBlock([this](const std::shared_ptr<platform::im::ImConversation>& conversation,
                                             const UserDataHelper::Record& friendRecord,
                                             const std::optional<platform::im::ImError>& error) {
      deliveries.push_back({conversation ? conversation->conversationId() : std::string(),
                            friendRecord ? friendRecord->get(Friend::friendId).value_or("") : std::string(),
                            error.has_value(), stack->presentedViewController() != nullptr});
    });
    // The picker sits inside its own navigation controller and is presented without animation;
    // runUntilIdle lets it load its table before the test reads it.
    stack->presentViewController(std::make_shared<ui::NavigationController>(picker), false);
    alice.app.runUntilIdle();
    return picker;
  }

  // Asks the data source for each row's cell. A cell that is not a FriendCell gives "?" so a wrong
  // cell type shows in the failure.
  std::vector<std::string> namesIn(ui::TableView& table, long section) {
    std::vector<std::string> names;
    for (long row = 0; row < table.numberOfRowsInSection(section); ++row) {
      auto cell =
          std::dynamic_pointer_cast<FriendCell>(table.dataSource()->cellForRowAtIndexPath(table, {section, row}));
      names.push_back(cell ? cell->nickNameLabel()->text() : "?");
    }
    return names;
  }

  std::shared_ptr<ui::NavigationController> stack;
  std::vector<SelectFriendDelivery> deliveries;
};

TEST_F(SelectFriendTest, FriendsAreFiledByTheInitialOfTheShownNameWithHashFirst) {
  auto picker = present();
  auto in = alice.enter();
  EXPECT_EQ(picker->title(), "选择联系人");
  // Traced from the friends: the digit-led name and the nameless friend go to "#", anna to A, Bob
  // and bella to B, the remaining nickname to L, and the remark to M.
  EXPECT_EQ(picker->friendNameLetterArray(), (std::vector<std::string>{"#", "A", "B", "L", "M"}));
  auto& table = *picker->friendsTableView();
  EXPECT_EQ(table.numberOfSections(), 5);
  EXPECT_EQ(picker->sectionIndexTitlesForTableView(table), picker->friendNameLetterArray());
  EXPECT_EQ(namesIn(table, 0), (std::vector<std::string>{"9号", ""})) << "a digit, and a friend without a name";
  EXPECT_EQ(namesIn(table, 2), (std::vector<std::string>{"Bob", "bella"})) << "store order within a letter";
  EXPECT_EQ(namesIn(table, 4), (std::vector<std::string>{"梅梅"})) << "the remark names and files the friend";
  auto header = picker->viewForHeaderInSection(table, 3);
  ASSERT_TRUE(header);
  // The header height and the row height are fixed values the picker returns.
  EXPECT_EQ(header->frame().height(), 24);
  EXPECT_TRUE(ui::findByText("L", header.get()));
  EXPECT_EQ(picker->heightForRowAtIndexPath(table, {0, 0}), 72);
  EXPECT_TRUE(picker->backButton()) << "the picker's own back button";
}

TEST_F(SelectFriendTest, TheSearchFindsNicknamesWhateverTheirCase) {
  auto picker = present();
  auto in = alice.enter();
  struct Case {
    std::string text;
    std::vector<std::string> found;
  };
  // "B" finds both Bob and bella whatever the case; "ha" finds u-m by its nickname even though the
  // remark is shown; empty text finds nothing.
  const std::vector<Case> cases = {
      {"bo", {bob.user.userId}}, {"B", {bob.user.userId, "u-b"}},
      {"ha", {"u-m"}},           {"梅", {}},  // the remark is shown, but only nicknames are searched
      {"李", {"u-l"}},           {"", {}},
  };
  for (const auto& c : cases) {
    // Filters on the text alone, with an empty scope.
    picker->filterContentForSearchText(c.text, "");
    std::vector<std::string> found;
    for (const auto& friendRecord : picker->searchResultArray()) found.push_back(*friendRecord->get(Friend::friendId));
    EXPECT_EQ(found, c.found) << c.text;
  }
  // Typed into the bar, the results table shows the matches, one section, no index.
  EXPECT_ACTS(ui::type(*picker->searchBar()->textField(), "ANN"));
  auto& results = *picker->searchDisplayController()->searchResultsTableView();
  EXPECT_EQ(results.numberOfSections(), 1);
  EXPECT_EQ(namesIn(results, 0), (std::vector<std::string>{"anna"}));
  // The results table has no index titles and no section header.
  EXPECT_TRUE(picker->sectionIndexTitlesForTableView(results).empty());
  EXPECT_FALSE(picker->viewForHeaderInSection(results, 0));
}

TEST_F(SelectFriendTest, AChoiceDeliversTheSingleChatOnlyAfterThePickerClosed) {
  auto picker = present();
  {
    auto in = alice.enter();
    // Search and select run inside alice's scope; settle() afterwards lets the single-chat lookup
    // finish.
    EXPECT_ACTS(ui::type(*picker->searchBar()->textField(), "bob"));
    EXPECT_ACTS(ui::selectRow(*picker->searchDisplayController()->searchResultsTableView(), {0, 0}));
  }
  settle();
  auto in = alice.enter();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].friendId, bob.user.userId);
  EXPECT_FALSE(deliveries[0].hadError);
  // False proves the picker was dismissed before the callback delivered the chat.
  EXPECT_FALSE(deliveries[0].pickerShownThen) << "the picker had closed";
  EXPECT_FALSE(stack->presentedViewController());
  auto single = alice.singleChatWith(bob.user.userId);
  ASSERT_TRUE(single);
  // The delivered id equals the existing single chat's id, so no second chat was created.
  EXPECT_EQ(deliveries[0].conversationId, single->conversationId()) << "the chat the two already have";
}

TEST_F(SelectFriendTest, AFailedLookupToastsAndStaysAndTheBackButtonDeliversNothing) {
  auto picker = present();
  {
    auto in = alice.enter();
    // Makes the next service operation fail, which is the lookup for the row selected next: the
    // first friend under B.
    service->failNextOperation(platform::im::ImError{});
    EXPECT_ACTS(ui::selectRow(*picker->friendsTableView(), {2, 0}));
  }
  settle();
  {
    auto in = alice.enter();
    EXPECT_TRUE(deliveries.empty());
    EXPECT_TRUE(stack->presentedViewController()) << "the picker stays for another choice";
    auto toasts = CustomToastView::toastForView(*alice.window);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back()->textLabel()->text(), "服务端异常，请您稍后再试");
    // The back button dismisses the picker; advancing one second lets the dismissal finish.
    EXPECT_ACTS(ui::tap(*picker->backButton()));
    alice.app.advance(1s);
    EXPECT_FALSE(stack->presentedViewController());
  }
  // Settles again so that a late callback would still show up in deliveries.
  settle();
  EXPECT_TRUE(deliveries.empty());
}

}  // namespace
