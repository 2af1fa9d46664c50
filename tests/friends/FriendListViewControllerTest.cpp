// The friends list as a person uses it: the friends in letter sections with their index, the collected rooms
// behind the second segment, the search by nickname, where rows lead, and what a reload does when it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "accounts/InputFieldScreen.h"
#include "accounts/InputFieldViewController.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "friends/AddFriendViewController.h"
#include "friends/FriendCell.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendListViewController.h"
#include "friends/FriendScreenTest.h"
#include "friends/HotChatCell.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewQuery.h"
#include "views/ScreenRegistry.h"

namespace {

using ui::IndexPath;

// Objects joined by commas with no brackets around them, passed as they are to answerFriends. Five
// entries give four cached friends; the u-1 entry is not among the rows, u-5 has no nickname, and
// u-3 has a remark.
const std::string kFourFriends = R"({"userId":"u-2","nickName":"李雷","logo":""},)"
                                 R"({"userId":"u-3","nickName":"韩梅梅","remark":"梅梅"},)"
                                 R"({"userId":"u-1","nickName":"我自己"},)"
                                 R"({"userId":"u-4","nickName":"Lucy"},)"
                                 R"({"userId":"u-5"})";
// The second room carries only its id and its name.
const std::string kTwoGroups = R"({"groupId":"g-1","groupName":"Velmo咖啡","groupLogo":"","groupMemberCount":"36"},)"
                               R"({"groupId":"g-2","groupName":"湘味小馆"})";

// Each test answers both of the list's router requests before open pushes the screen, then drives
// the segments, the search bar and the rows.
class FriendListViewControllerTest : public velmo_test::FriendScreenTest {
 protected:
  // Pushes the list and lets both of its requests be answered.
  void open(size_t friends, size_t groups) {
    // The screen is kept in a member so that the helpers and the tests can reach it after pushing.
    screen = std::make_shared<FriendListViewController>();
    push(screen);
    // The wait ends only when each request went out once and both the cache and the room list
    // reached the expected sizes. An ASSERT in this helper returns only from the helper, so the
    // test itself goes on after a failure.
    ASSERT_TRUE(app.runUntil([&] {
      return routerCalls(kFriendList).size() == 1 && routerCalls(kGroups).size() == 1 &&
             cache.friendsArray().size() == friends && screen->hotChatArray().size() == groups;
    }));
    app.runUntilIdle();
  }

  ui::TableView& table() { return *screen->friendListTableView(); }

  // Cells come from the table itself, not from the screen. A cell of neither known type is listed
  // as "(not shown)", so it shows up as a mismatch instead of being dropped.
  std::vector<std::string> rowTexts(ui::TableView& tableView, long section) {
    std::vector<std::string> texts;
    for (long row = 0; row < tableView.numberOfRowsInSection(section); ++row) {
      auto cell = tableView.cellForRowAtIndexPath(IndexPath{section, row});
      if (auto friendRow = std::dynamic_pointer_cast<FriendCell>(cell)) {
        texts.push_back(friendRow->nickNameLabel()->text());
      } else if (auto groupRow = std::dynamic_pointer_cast<HotChatCell>(cell)) {
        texts.push_back(groupRow->titleLabel()->text());
      } else {
        texts.push_back("(not shown)");
      }
    }
    return texts;
  }

  void chooseSegment(long segment) {
    auto& control = *screen->segmentedControl();
    // Taps the middle of the chosen half of a two-segment control: a 200-point control and segment
    // 1 give x = 200 × 1.5 / 2 = 150, at y 15.
    ASSERT_ACTS(ui::tapAt(control, {control.bounds().width() * (static_cast<double>(segment) + 0.5) / 2, 15}));
    app.runUntilIdle();
  }

  std::shared_ptr<FriendListViewController> screen;
};

TEST_F(FriendListViewControllerTest, ShowsTheFriendsInLetterSectionsUnderTheSegmentsAndTheSearchBar) {
  answerFriends(kFourFriends);
  answerGroups(kTwoGroups);
  open(4, 2);

  // The first load sends no updateTime, which asks for the whole list.
  EXPECT_FALSE(routerCalls(kFriendList)[0].formValue("updateTime")) << "a full list is asked for";
  EXPECT_EQ(screen->segmentedControl()->superview().get(), &navigation->navigationBar());
  EXPECT_EQ(screen->segmentedControl()->visibleText(), "[我的好友] | 热聊");
  EXPECT_FALSE(screen->searchBar()->isHidden());
  EXPECT_EQ(screen->searchBar()->placeholder(), "搜索");

  // The friend with no nickname is filed under "#", first; the Chinese name sits under L next to
  // Lucy, and 梅梅 is filed under M by its remark.
  EXPECT_EQ(table().sectionIndexTitles(), (std::vector<std::string>{"#", "L", "M"}));
  ASSERT_EQ(table().numberOfSections(), 3);
  // Letter headers are 24 tall here; on the rooms segment and in the search results the header
  // height is 0.
  EXPECT_EQ(table().rectForHeaderInSection(1).height(), 24);
  EXPECT_TRUE(ui::findByText("L", screen->view().get()));
  EXPECT_EQ(rowTexts(table(), 0), (std::vector<std::string>{""}));
  EXPECT_EQ(rowTexts(table(), 1), (std::vector<std::string>{"李雷", "Lucy"}));
  EXPECT_EQ(rowTexts(table(), 2), (std::vector<std::string>{"梅梅"}));
  // Friend rows are 72 tall.
  EXPECT_EQ(table().rectForRowAtIndexPath(IndexPath{1, 0}).height(), 72);

  // The collected rooms were written to the user store as they came.
  EXPECT_TRUE(UserDataHelper::instance().isChatGroupExists(std::string("g-2")));
  // The libraries above make it by name.
  EXPECT_TRUE(
      std::dynamic_pointer_cast<FriendListViewController>(ScreenRegistry::shared().make("FriendListViewController")));
}

TEST_F(FriendListViewControllerTest, TheSecondSegmentListsTheCollectedRoomsAndARoomOpensThroughMessaging) {
  answerFriends(kFourFriends);
  answerGroups(kTwoGroups);
  open(4, 2);
  // Switching segments drops the letter index and shows the rooms in one section.
  chooseSegment(FriendListViewController::kGroupsSegment);

  EXPECT_EQ(screen->selectedIndex(), FriendListViewController::kGroupsSegment);
  EXPECT_TRUE(table().sectionIndexTitles().empty());
  ASSERT_EQ(table().numberOfSections(), 1);
  EXPECT_EQ(table().rectForHeaderInSection(0).height(), 0);
  EXPECT_EQ(rowTexts(table(), 0), (std::vector<std::string>{"Velmo咖啡", "湘味小馆"}));

  // Choosing the second room opens it through the room recorder with its id, and the selection is
  // cleared afterwards.
  ASSERT_ACTS(ui::selectRow(table(), IndexPath{0, 1}));
  app.runUntilIdle();
  EXPECT_EQ(rooms.rooms, (std::vector<std::string>{"g-2"}));
  EXPECT_FALSE(table().indexPathForSelectedRow());

  // Going back to the friends segment restores the letter index.
  chooseSegment(FriendListViewController::kFriendsSegment);
  EXPECT_EQ(table().sectionIndexTitles(), (std::vector<std::string>{"#", "L", "M"}));
}

TEST_F(FriendListViewControllerTest, AFriendOpensTheUserCardAsAFriendAndTheAddButtonAddFriend) {
  answerFriends(kFourFriends);
  answerGroups("");
  open(4, 0);
  // Section 2, row 0 is 梅梅, so the card opens with u-3 and marked as a friend.
  ASSERT_ACTS(ui::selectRow(table(), IndexPath{2, 0}));
  app.runUntil([&] { return navigation->viewControllers().size() == 3; });
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->friendInfo().userId, "u-3");
  EXPECT_TRUE(card->isFriend());
  // One second of app time lets the push finish before the bar is checked.
  app.advance(std::chrono::seconds(1));
  app.runUntilIdle();
  // The segments belong to the list alone.
  EXPECT_FALSE(screen->segmentedControl()->superview());

  // Popping the card puts the segments back into the navigation bar.
  navigation->popViewControllerAnimated(false);
  app.runUntilIdle();
  EXPECT_EQ(screen->segmentedControl()->superview().get(), &navigation->navigationBar());
  // The right button pushes the add-friend screen on top of the list.
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  app.runUntil([&] { return navigation->viewControllers().size() == 3; });
  EXPECT_TRUE(std::dynamic_pointer_cast<AddFriendViewController>(navigation->topViewController()));
}

// A remark set on a friend's card shows in the list on the way back, filed under its own letter, and the
// friends cache and the user store keep it.
TEST_F(FriendListViewControllerTest, ARemarkSetOnTheCardShowsInTheListOnReturn) {
  // This fixture registers no editor of its own, so the test registers it by name before the card
  // needs it.
  ScreenRegistry::shared().add(InputFieldScreen::kClassName,
                               [] { return std::make_shared<InputFieldViewController>(); });
  answerFriends(kFourFriends);
  answerGroups("");
  // The remark update is answered with success, so the editor's save goes through.
  answer("tarka.velmo.friend.remark.update", routerSuccess());
  open(4, 0);
  ASSERT_EQ(rowTexts(table(), 1), (std::vector<std::string>{"李雷", "Lucy"}));
  // Section 1, row 0 is 李雷, u-2.
  ASSERT_ACTS(ui::selectRow(table(), IndexPath{1, 0}));
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 3; }));
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(card);
  app.advance(std::chrono::seconds(1));
  ASSERT_ACTS(ui::tap(*card->rightButton()));
  // The sheet entry is found by its title, not by its index.
  ASSERT_ACTS(ui::tapText("备注信息"));
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 4; }));
  app.advance(std::chrono::seconds(1));
  auto editor = std::dynamic_pointer_cast<InputFieldViewController>(navigation->topViewController());
  ASSERT_TRUE(editor);
  ASSERT_ACTS(ui::type(*editor->inputField(), "阿雷"));
  // Typing and then the right button save the remark; the editor then pops back to the card.
  ASSERT_ACTS(ui::tap(*editor->rightButton()));
  ASSERT_TRUE(app.runUntil([&] { return navigation->topViewController() == card; }));
  app.advance(std::chrono::seconds(1));
  EXPECT_EQ(card->nickNameLabel()->text(), "阿雷");

  navigation->popViewControllerAnimated(false);
  app.runUntilIdle();
  ASSERT_EQ(navigation->topViewController(), screen);
  // The remark starts with a new letter, so the friend moves into a new A section: "#", A, L, M.
  // That leaves Lucy alone in L, now section 2.
  EXPECT_EQ(table().sectionIndexTitles(), (std::vector<std::string>{"#", "A", "L", "M"}));
  EXPECT_EQ(rowTexts(table(), 1), (std::vector<std::string>{"阿雷"}));
  EXPECT_EQ(rowTexts(table(), 2), (std::vector<std::string>{"Lucy"}));
  // Index 0 is u-2, the first entry in the reply's order.
  EXPECT_EQ(cache.friendsArray()[0].remark, "阿雷");
  EXPECT_EQ(UserDataHelper::instance().findFriendById(std::string("u-2"))->get(Friend::remarkName), "阿雷");
}

// The same from a card opened in the search results: on the way back the results, still on screen for the text
// in the bar, show the remark, and so does the list beneath them.
TEST_F(FriendListViewControllerTest, ARemarkSetOnACardFoundBySearchShowsInTheResultsOnReturn) {
  ScreenRegistry::shared().add(InputFieldScreen::kClassName,
                               [] { return std::make_shared<InputFieldViewController>(); });
  answerFriends(kFourFriends);
  answerGroups("");
  answer("tarka.velmo.friend.remark.update", routerSuccess());
  open(4, 0);
  // A reference taken once; the same results table is read again after the round trip.
  auto& results = *screen->searchDisplayController()->searchResultsTableView();
  // "李" matches only 李雷 by nickname.
  ASSERT_ACTS(ui::type(*screen->searchBar()->textField(), "李"));
  app.runUntilIdle();
  ASSERT_EQ(rowTexts(results, 0), (std::vector<std::string>{"李雷"}));

  ASSERT_ACTS(ui::selectRow(results, IndexPath{0, 0}));
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 3; }));
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(card);
  app.advance(std::chrono::seconds(1));
  ASSERT_ACTS(ui::tap(*card->rightButton()));
  ASSERT_ACTS(ui::tapText("备注信息"));
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 4; }));
  app.advance(std::chrono::seconds(1));
  auto editor = std::dynamic_pointer_cast<InputFieldViewController>(navigation->topViewController());
  ASSERT_TRUE(editor);
  ASSERT_ACTS(ui::type(*editor->inputField(), "阿雷"));
  ASSERT_ACTS(ui::tap(*editor->rightButton()));
  ASSERT_TRUE(app.runUntil([&] { return navigation->topViewController() == card; }));
  app.advance(std::chrono::seconds(1));
  // The card's own back button is used, not a direct pop, so that path is covered.
  ASSERT_ACTS(ui::tap(*card->backButton()));
  app.advance(std::chrono::seconds(1));
  app.runUntilIdle();

  ASSERT_EQ(navigation->topViewController(), screen);
  // The search stays active with its text, and its results are refreshed on return.
  EXPECT_TRUE(screen->searchDisplayController()->isActive());
  EXPECT_EQ(screen->searchBar()->text(), "李");
  EXPECT_EQ(rowTexts(results, 0), (std::vector<std::string>{"阿雷"})) << "found by the nickname, shown by the remark";
  EXPECT_TRUE(ui::findByText("阿雷", &results));
  EXPECT_FALSE(ui::findByText("李雷", &results));
  EXPECT_EQ(rowTexts(table(), 1), (std::vector<std::string>{"阿雷"}));
  // The search's copy of the friend takes the remark too, not only the table rows.
  EXPECT_EQ(screen->searchFriendsArray()[0].remark, "阿雷");
}

TEST_F(FriendListViewControllerTest, WithoutFriendsOrRoomsTheBarHidesAndTheEmptyViewsShow) {
  answerFriends("");
  answerGroups("");
  open(0, 0);
  EXPECT_TRUE(screen->searchBar()->isHidden());
  // With no friends, the table shows the empty-friends view as its background and the search bar
  // hides.
  EXPECT_EQ(table().backgroundView(), screen->noFriendView());

  chooseSegment(FriendListViewController::kGroupsSegment);
  EXPECT_TRUE(screen->searchBar()->isHidden());
  // The rooms segment has its own empty view, and the bar stays hidden there too.
  EXPECT_EQ(table().backgroundView(), screen->noGroupChatView());

  // Friends that arrive later bring the bar back.
  chooseSegment(FriendListViewController::kFriendsSegment);
  // The new answer must be in place before the reload notification starts the request.
  answerFriends(kFourFriends);
  platform::NotificationCenter::defaultCenter().post(kReloadFriendsListNotification);
  ASSERT_TRUE(app.runUntil([&] { return cache.friendsArray().size() == 4; }));
  app.runUntilIdle();
  EXPECT_FALSE(screen->searchBar()->isHidden());
  // Once friends arrive, the background view is removed and the bar shows again.
  EXPECT_FALSE(table().backgroundView());
}

TEST_F(FriendListViewControllerTest, AFailedReloadKeepsTheListItHad) {
  answerFriends(kFourFriends);
  answerGroups(kTwoGroups);
  open(4, 2);

  // The failure answer replaces the earlier success for the next friends request only.
  answer(kFriendList, routerFailure("服务器繁忙"));
  platform::NotificationCenter::defaultCenter().post(kReloadFriendsListNotification);
  app.runUntilIdle();
  // Read before the failure is handled, so the old rows must still be there while the request is
  // pending.
  EXPECT_EQ(rowTexts(table(), 1), (std::vector<std::string>{"李雷", "Lucy"})) << "nothing empties while it waits";
  waitForToast("服务器繁忙");
  EXPECT_EQ(cache.friendsArray().size(), 4u);
  EXPECT_EQ(rowTexts(table(), 1), (std::vector<std::string>{"李雷", "Lucy"}));
  // The user store still lists a friend from the earlier load.
  EXPECT_TRUE(UserDataHelper::instance().isFriend(std::string("u-4")));

  // The rooms reload fails the same way; its toast shows and the two rooms stay.
  answer(kGroups, routerFailure("热聊加载失败"));
  platform::NotificationCenter::defaultCenter().post(kReloadHotChatListNotification);
  waitForToast("热聊加载失败");
  EXPECT_EQ(screen->hotChatArray().size(), 2u);
}

TEST_F(FriendListViewControllerTest, TheSearchMatchesNicknamesAsTypedAndAFoundFriendOpensTheCard) {
  // Lucy, lucky, a friend whose remark is Lulu, and 小Lu: only exact-case nickname matches for "Lu"
  // may appear.
  answerFriends(R"({"userId":"u-2","nickName":"Lucy"},{"userId":"u-3","nickName":"lucky"},)"
                R"({"userId":"u-4","nickName":"张伟","remark":"Lulu"},{"userId":"u-5","nickName":"小Lu"})");
  answerGroups("");
  open(4, 0);
  auto& results = *screen->searchDisplayController()->searchResultsTableView();

  ASSERT_ACTS(ui::type(*screen->searchBar()->textField(), "Lu"));
  app.runUntilIdle();
  EXPECT_TRUE(screen->searchDisplayController()->isActive());
  EXPECT_EQ(rowTexts(results, 0), (std::vector<std::string>{"Lucy", "小Lu"}))
      << "case counts; remarks are not searched";
  // The results list has no letter index and a zero-height header.
  EXPECT_TRUE(results.sectionIndexTitles().empty());
  EXPECT_EQ(results.rectForHeaderInSection(0).height(), 0);

  // Row 1 of the results is 小Lu, u-5, and it opens the card as a friend.
  ASSERT_ACTS(ui::selectRow(results, IndexPath{0, 1}));
  app.runUntil([&] { return navigation->viewControllers().size() == 3; });
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->friendInfo().userId, "u-5");
  EXPECT_TRUE(card->isFriend());
}

}  // namespace
