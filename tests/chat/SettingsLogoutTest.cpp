// The settings screen's logout with the real messaging manager: the user's chat client closes and the device's
// guest client takes over again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "chat/ChatLibrary.h"
#include "chat/ImSessionManager.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "platform/im/ImClient.h"
#include "platform/im/InProcessImService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "shell/SettingViewController.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"
#include "views/MoreHeadCell.h"
#include "views/ScreenRegistry.h"
#include "views/TableViewCellUtils.h"

namespace {

using namespace std::chrono_literals;
using platform::im::ImClientStatus;

// Each test gets its own in-process messaging service; the field is initialised before the
// constructor body runs, so setCurrent installs this fixture's service before the chat library is
// set up. The window is then rooted in a navigation controller so that screens can be pushed onto
// it.
class SettingsLogoutTest : public velmo_test::UiTest {
 protected:
  SettingsLogoutTest() {
    platform::im::ImService::setCurrent(service);
    setUpChatLibrary();
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
    window->setRootViewController(navigation);
    app.runUntilIdle();
  }
  // Uninstalls the messaging manager so that the next test does not start with this one's.
  ~SettingsLogoutTest() override { MessagingManager::install(nullptr); }

  // Drains the loop so that the alert raised by the previous tap exists, taps the 确定 button on the
  // first alert found, and drains again so that its handler's work runs. A failed ASSERT here
  // returns only from this helper, not from the test.
  void confirmAlert() {
    app.runUntilIdle();
    auto alert = ui::findFirst<ui::AlertView>();
    ASSERT_TRUE(alert);
    ASSERT_ACTS(ui::tapText("确定", alert.get()));
    app.runUntilIdle();
  }

  std::shared_ptr<platform::im::InProcessImService> service = platform::im::InProcessImService::create();
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(SettingsLogoutTest, AfterLogoutTheGuestClientIsOpenAndEverythingShowsTheGuest) {
  auto& manager = ImSessionManager::instance();
  // The guest client is opened first under the device's identifier. The user's client is then
  // opened under the login, and the two asserts check that opening it closed the guest one.
  manager.observeWithClientId(DeviceUDID::UDID());
  auto& session = AppDataService::instance();
  session.setToken(std::string("tok-9"));
  session.setUserName(std::string("13800000000"));
  session.setIsLogin(true);
  session.commitData();
  manager.openWithClientId("10001");
  app.runUntilIdle();
  ASSERT_EQ(manager.chatClient().status(), ImClientStatus::Opened);
  ASSERT_EQ(manager.observeClient().status(), ImClientStatus::Closed);

  // The screen is made by name through the registry, so its registration is covered too. The
  // static_pointer_cast below relies on this dynamic check passing.
  auto screen = ScreenRegistry::shared().make("SettingViewController");
  ASSERT_TRUE(std::dynamic_pointer_cast<SettingViewController>(screen)) << "others open the screen by name";
  navigation->pushViewController(screen, false);
  app.runUntilIdle();
  ASSERT_ACTS(ui::tap(*std::static_pointer_cast<SettingViewController>(screen)->logoutBtn()));
  confirmAlert();
  // Logout work may be timer-driven; two one-second advances with a drain between them let such
  // work fire, and let whatever it queues run.
  app.advance(1s);
  app.runUntilIdle();
  app.advance(1s);

  EXPECT_EQ(manager.chatClient().status(), ImClientStatus::Closed);
  EXPECT_EQ(manager.observeClient().status(), ImClientStatus::Opened);
  EXPECT_EQ(manager.observeClient().clientId(), DeviceUDID::UDID());
  EXPECT_TRUE(manager.isSessionOpened()) << "the guest's session is the one in force";
  EXPECT_NE(navigation->topViewController(), screen);

  // Reloads the persisted session, so the checks read what was stored rather than values left in
  // memory.
  session.loadData();
  EXPECT_FALSE(session.isLogin());
  EXPECT_EQ(session.token(), std::nullopt);
  // A newly configured head cell reflects the stored session: the login label is shown and the
  // phone label is hidden.
  auto head = table_view_cell_utils::cellFromNib<MoreHeadCell>();
  head->configCellData();
  EXPECT_FALSE(head->loginLabel()->isHidden());
  EXPECT_TRUE(head->userPhoneLabel()->isHidden());
}

}  // namespace
