#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "core/storage/DBHelper.h"
#include "platform/backend/HostedBackend.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/media/AudioPlayer.h"
#include "platform/push/PushInstallation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "shell/PushManager.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"
#include "views/BaseViewController.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::Reply;

namespace {

Json payload(const std::string& id, std::optional<Json> type = std::nullopt) {
  Json p = {{"ID", id},
            {"LogoUrl", "http://x/logo.png"},
            {"MessageTitle", "周末咖啡"},
            {"aps", {{"alert", "买一送一"}}},
            {"Coord", "22.54,113.94"}};
  if (type) p["type"] = *type;
  return p;
}

class PushManagerTest : public velmo_test::ProcessTest {
 protected:
  PushManagerTest() {
    registerCoreReplyModels();
    // On cellular: calls go out, and no WiFi wake-up pulls the list on its own.
    platform::Device::current().updateProfile(
        [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::Cellular; });
    for (const char* name : {"APP_SERVER_BASE_URL", "ROUTER_BASE_URL"}) {
      platform::Settings::shared().override(name, backend.baseUrl());
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(*platform::Bundle::main().infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*platform::Bundle::main().infoString("CFBundleVersion"), "appBuild");
    // The token upload of the launch succeeds; a second one fails.
    backend.on("POST", "/app/pushregister",
               std::vector<Reply>{Reply::json(R"({"msg":"ok"})"), Reply::text("down", 500)});
    delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    app.runUntilIdle();
    // A launch that is not the first makes no tables; the first launch did.
    DBHelper::instance().upgradeDB();
  }
  ~PushManagerTest() override {
    app.process().waitForBackgroundWork();
    app.loop().clear();
  }

  std::shared_ptr<ui::NavigationController> tab(size_t index) {
    return std::dynamic_pointer_cast<ui::NavigationController>(delegate->tabBarController()->viewControllers()[index]);
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<AppDelegate> delegate;
};

TEST_F(PushManagerTest, PayloadsAreStoredByTypeAndAReceivedOneKeepsItsReadMark) {
  auto& manager = PushManager::instance();
  manager.handlePushInfo(payload("7"));
  manager.handlePushInfo(payload("8", 2));
  manager.handlePushInfo(payload("9", 1));
  manager.handlePushInfo(payload("10", "1"));
  Json missing = payload("11");
  missing["aps"].erase("alert");
  manager.handlePushInfo(missing);

  auto& db = DBHelper::instance();
  const auto messages = db.getAllPushMessage();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) EXPECT_EQ(m.mid, "0");
  const auto discounts = db.getAllDiscountMesage();
  ASSERT_EQ(discounts.size(), 2u);
  EXPECT_FALSE(discounts[0].mid);
  EXPECT_EQ(db.findPushInfoById("7", "messageInfo").alert, "买一送一");
  EXPECT_EQ(db.findPushInfoById("7", "messageInfo").geo, "22.54,113.94");

  db.maskMessageAsRead("messageInfo", "ID", "7");
  manager.handlePushInfo(payload("7"));
  EXPECT_EQ(db.getAllPushMessage().size(), 2u) << "one row per ID";
  EXPECT_TRUE(db.findPushInfoById("7", "messageInfo").isReading);
}

TEST_F(PushManagerTest, ActivePushSoundsWhileAnOpenedOneLandsOnTabZero) {
  auto tabs = delegate->tabBarController();
  tabs->setSelectedIndex(2);
  tab(0)->pushViewController(std::make_shared<BaseViewController>(), false);
  app.runUntilIdle();

  ui::Application::shared().receiveRemoteNotification(payload("1"));
  auto player = PushManager::instance().audioPlayer();
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(tabs->selectedIndex(), 2u) << "no tab change while in front";
  app.advance(1s);

  ui::Application::shared().enterBackground();
  ui::Application::shared().receiveRemoteNotification(payload("2"));
  EXPECT_EQ(player->plays(), 1) << "no sound for an opened push";
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(tab(0)->viewControllers().size(), 1u) << "tab 0 at its root";
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 2u);
  EXPECT_EQ(ui::Application::shared().applicationState(), ui::ApplicationState::Active);
}

TEST_F(PushManagerTest, ListPullSendsTheNewestIdAndAnnouncesOnlyWhatItStored) {
  int reloads = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      PushManager::kReloadNotification, [&](const platform::Notification&) { ++reloads; });
  backend.on("POST", "/app/statuses/home_timeline",
             std::vector<Reply>{Reply::json(R"({"Data":[{"id":"40","mid":"40","title":"a","timestamp":"1765503000"},)"
                                            R"({"id":"41","mid":"41","title":"b"}]})"),
                                Reply::json(R"({"Data":[]})")});
  PushManager::instance().loadPushMessagesList();
  ASSERT_TRUE(app.runUntil([&] { return reloads == 1; }));
  EXPECT_FALSE(backend.lastRequest()->formValue("since_id")) << "an empty database sends no since_id";
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 2u);

  PushManager::instance().loadPushMessagesList();
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/statuses/home_timeline").size() == 2; }));
  app.runUntil([] { return false; }, 150ms);
  EXPECT_EQ(backend.lastRequest()->formValue("since_id"), "41");
  EXPECT_EQ(reloads, 1) << "an empty pull announces nothing";
}

TEST_F(PushManagerTest, DeviceTokenGoesToTheInstallationAndTheServer) {
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/pushregister").size() == 1; }));
  app.runUntil([] { return false; }, 150ms);
  auto& installation = platform::push::PushInstallation::currentInstallation();
  ASSERT_TRUE(installation.deviceToken());
  EXPECT_EQ(*installation.deviceToken(), "5e1a7c029b44d013");
  EXPECT_EQ(installation.objectForKey("deviceUuid"), DeviceUDID::UDID());
  EXPECT_EQ(installation.objectForKey("mac"), DeviceUDID::UDID());
  EXPECT_GE(installation.saves(), 1);
  EXPECT_EQ(UserManager::instance().deviceToken(), std::string("\x5e\x1a\x7c\x02\x9b\x44\xd0\x13", 8));
  EXPECT_EQ(backend.requestsTo("/app/pushregister").front().jsonField("pushid"), "5e1a7c029b44d013");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("updateDeviceToken"), "5e1a7c029b44d013");
  EXPECT_EQ(UserManager::instance().pushIdRegisterStatus(), "上传pushId到后台服务器-成功！");

  delegate->updateDeviceToken();
  app.runUntil([&] { return backend.requestsTo("/app/pushregister").size() == 2; });
  app.runUntil([] { return false; }, 150ms);
  EXPECT_FALSE(platform::UserDefaults::standard().stringForKey("updateDeviceToken"));
  EXPECT_EQ(UserManager::instance().pushIdRegisterStatus(), "上传pushId到后台服务器-失败！");
  const auto events = platform::backend::HostedBackend::shared().events();
  EXPECT_EQ(events, (std::vector<std::string>{"上传pushId成功", "上传pushId失败"}));
}

}  // namespace
