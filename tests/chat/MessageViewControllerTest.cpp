/*
 * The messages tab is tested as the second tab of a tab bar, wrapped in its own navigation stack,
 * with one push notice already stored and a fake backend behind every base URL. The fixture builds
 * the whole hierarchy and sets it as the window's root. Each test then selects tab 1 so the screen
 * loads. pages() reports which of the private list, the login tip and the inbox is visible.
 * chooseSegment taps the segmented control, and logIn changes AppDataService's state and posts the
 * account-status notification that the screen follows. The tests cover frames and layout, which
 * page each login state shows, and where the buttons lead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Utils/NotificationNames.h"
#include "accounts/LoginViewController.h"
#include "chat/MessageViewController.h"
#include "chat/PrivateMessageView.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/DBHelper.h"
#include "friends/FriendListViewController.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewQuery.h"
#include "shell/MessageDetailsViewController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"

namespace {

using namespace std::chrono_literals;

// The messages tab as the tab bar holds it, over a stored notice; the inbox's pull gets an empty list.
class MessageViewControllerTest : public velmo_test::UiTest {
 protected:
  MessageViewControllerTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kCellular);
    platform::Settings::shared().override("APP_SERVER_BASE_URL", backend.baseUrl());
    platform::Settings::shared().override("ROUTER_BASE_URL", backend.baseUrl());
    // The detail page a tapped notice opens comes from the same backend.
    platform::Settings::shared().override("PUSH_PAGE_BASE_URL", backend.baseUrl());
    // The inbox's pull gets no items, so the stored notice is the only row it shows.
    backend.on("POST", "/app/statuses/home_timeline", velmo_test::Reply::json(R"({"Data":[]})"));
    // The database is created or upgraded before the notice is written to it.
    DBHelper::instance().upgradeDB();
    PushInfoModel notice;
    notice.ID = "5";
    notice.MessageTitle = "新店开业";
    notice.date = "1426125600000";
    // The notice is stored under "messageInfo", the same table name the first test reads back
    // through findPushInfoById.
    DBHelper::instance().insertPushInfo(notice, "messageInfo");

    stack = std::make_shared<ui::NavigationController>(screen);
    // The screen's stack is the second tab, behind a placeholder first tab, so tests call
    // setSelectedIndex(1) to bring it up.
    tabs->setViewControllers(
        {std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>()), stack});
    window->setRootViewController(tabs);
  }
  // Waits for background work, so that nothing started by a test is still running when the
  // fixture's members are destroyed.
  ~MessageViewControllerTest() override { app.process().waitForBackgroundWork(); }

  // What the screen shows: "list", "tip" or "inbox", each when visible.
  std::vector<std::string> pages() {
    std::vector<std::string> shown;
    if (!screen->privateMsgView()->isHidden()) shown.push_back("list");
    if (!screen->containerView()->isHidden()) shown.push_back("tip");
    if (!screen->notificationView()->isHidden()) shown.push_back("inbox");
    return shown;
  }
  void chooseSegment(long segment) {
    // Segments are taken as 80 points wide, so the tap lands at the centre of one: x = 40 for
    // segment 0 and 120 for segment 1, at y = 15.
    ASSERT_ACTS(ui::tapAt(*screen->segmentedControl(), {40.0 + 80.0 * static_cast<double>(segment), 15}));
    // Runs the app until idle, so the page switch is applied before pages() reads the views'
    // hidden flags.
    app.runUntilIdle();
  }
  void logIn(bool in) {
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = "u-1";
    // A logout clears the profile as well as the flag.
    AppDataService::instance().setUserInfo(in ? profile : nullptr);
    AppDataService::instance().setIsLogin(in);
    // The screen learns of the change through this notification; the test shows the list appearing
    // on login without the screen being reopened.
    platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, in);
    app.runUntilIdle();
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<MessageViewController> screen = std::make_shared<MessageViewController>();
  std::shared_ptr<ui::NavigationController> stack;
  std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
};

TEST_F(MessageViewControllerTest, TheTabHostsTheInboxBetweenTheBarsAndReceivesItsDetailPages) {
  tabs->setSelectedIndex(1);
  auto inbox = screen->notificationView();
  // notificationView is made on first access and the same view is returned afterwards.
  EXPECT_EQ(inbox, screen->notificationView()) << "made once";
  EXPECT_EQ(inbox->superview(), screen->view());
  EXPECT_EQ(inbox->frame(), ui::Rect(0, 0, 320, 519));
  EXPECT_EQ(inbox->messageViewController(), screen);
  // The list ends where the tab bar begins.
  const ui::Rect list = inbox->notifyTableView()->convertRect(inbox->notifyTableView()->bounds(), nullptr);
  // The list starts below the 64-point bars, and 64 + 455 = 519, the inbox's own height, so it
  // stops where the tab bar starts.
  EXPECT_EQ(list, ui::Rect(0, 64, 320, 455));

  // The inbox is the second page; a guest sees it without logging in.
  ASSERT_ACTS(ui::tapAt(*screen->segmentedControl(), {120, 15}));
  ASSERT_NE(ui::findByText("新店开业"), nullptr) << ui::describe();
  ASSERT_ACTS(ui::tapText("新店开业"));
  app.advance(1s);
  auto details = std::dynamic_pointer_cast<MessageDetailsViewController>(stack->topViewController());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->pushInfo()->MessageTitle, "新店开业");
  // Opening the detail page marks the stored notice as read.
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("5", "messageInfo").isReading);
}

TEST_F(MessageViewControllerTest, TheSegmentsShowTheListTheLoginTipOrTheInboxByLoginState) {
  tabs->setSelectedIndex(1);
  EXPECT_EQ(screen->selectedIndex(), MessageViewController::kPrivateMessagePage);
  EXPECT_EQ(screen->navigationItem().title(), "");
  EXPECT_EQ(screen->segmentView()->superview().get(), &stack->navigationBar());
  EXPECT_EQ(screen->segmentView()->frame(), ui::Rect(80, 7, 160, 30));
  EXPECT_EQ(screen->segmentedControl()->visibleText(), "[私信] | 通知");
  EXPECT_EQ(screen->privateMsgView()->frame(), ui::Rect(0, 0, 320, 519));
  EXPECT_EQ(screen->privateMsgView()->messageViewController(), screen);
  // A guest on the default private page sees only the login tip.
  EXPECT_EQ(pages(), std::vector<std::string>{"tip"}) << "a guest sees the tip on the private page";

  chooseSegment(1);
  EXPECT_EQ(pages(), std::vector<std::string>{"inbox"});
  chooseSegment(0);
  EXPECT_EQ(pages(), std::vector<std::string>{"tip"});

  logIn(true);
  EXPECT_EQ(pages(), std::vector<std::string>{"list"}) << "the list shows on login, without reopening the screen";
  chooseSegment(1);
  EXPECT_EQ(pages(), std::vector<std::string>{"inbox"});
  logIn(false);
  // A logout changes only the private page, so the inbox stays selected and visible.
  EXPECT_EQ(pages(), std::vector<std::string>{"inbox"}) << "the selected page survives a logout";
  chooseSegment(0);
  EXPECT_EQ(pages(), std::vector<std::string>{"tip"});
}

TEST_F(MessageViewControllerTest, TheFriendsButtonAndTheTipLeadToTheLoginForAGuestAndPushedScreensHideTheSegments) {
  tabs->setSelectedIndex(1);
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  app.advance(1s);
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(stack->topViewController()));
  // While another screen is pushed, the segment view is taken off the navigation bar.
  EXPECT_EQ(screen->segmentView()->superview(), nullptr) << "a pushed screen shows its own title";
  stack->popViewControllerAnimated(false);
  // Popping back puts the segment view on the bar again.
  EXPECT_EQ(screen->segmentView()->superview().get(), &stack->navigationBar()) << "back again";

  ASSERT_ACTS(ui::tap(*screen->loginButton()));
  app.advance(1s);
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(stack->topViewController()));
  stack->popViewControllerAnimated(false);

  logIn(true);
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  app.advance(1s);
  EXPECT_TRUE(std::dynamic_pointer_cast<FriendListViewController>(stack->topViewController()));
}

}  // namespace
