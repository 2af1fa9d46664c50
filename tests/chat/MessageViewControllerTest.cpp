#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "chat/MessageViewController.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/storage/DBHelper.h"
#include "platform/settings/Settings.h"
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
    // The detail page a tapped notice opens comes from the same backend.
    platform::Settings::shared().override("PUSH_PAGE_BASE_URL", backend.baseUrl());
    backend.on("POST", "/app/statuses/home_timeline", velmo_test::Reply::json(R"({"Data":[]})"));
    DBHelper::instance().upgradeDB();
    PushInfoModel notice;
    notice.ID = "5";
    notice.MessageTitle = "新店开业";
    notice.date = "1426125600000";
    DBHelper::instance().insertPushInfo(notice, "messageInfo");

    stack = std::make_shared<ui::NavigationController>(screen);
    tabs->setViewControllers(
        {std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>()), stack});
    window->setRootViewController(tabs);
  }
  ~MessageViewControllerTest() override { app.process().waitForBackgroundWork(); }

  velmo_test::FakeBackend backend;
  std::shared_ptr<MessageViewController> screen = std::make_shared<MessageViewController>();
  std::shared_ptr<ui::NavigationController> stack;
  std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
};

TEST_F(MessageViewControllerTest, TheTabHostsTheInboxBetweenTheBarsAndReceivesItsDetailPages) {
  tabs->setSelectedIndex(1);
  auto inbox = screen->notificationView();
  EXPECT_EQ(inbox, screen->notificationView()) << "made once";
  EXPECT_EQ(inbox->superview(), screen->view());
  EXPECT_EQ(inbox->frame(), ui::Rect(0, 0, 320, 519));
  EXPECT_EQ(inbox->messageViewController(), screen);
  // The list ends where the tab bar begins.
  const ui::Rect list = inbox->notifyTableView()->convertRect(inbox->notifyTableView()->bounds(), nullptr);
  EXPECT_EQ(list, ui::Rect(0, 64, 320, 455));

  ASSERT_NE(ui::findByText("新店开业"), nullptr) << ui::describe();
  ASSERT_ACTS(ui::tapText("新店开业"));
  app.advance(1s);
  auto details = std::dynamic_pointer_cast<MessageDetailsViewController>(stack->topViewController());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->pushInfo()->MessageTitle, "新店开业");
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("5", "messageInfo").isReading);
}

}  // namespace
