#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/FacadeFixture.h"
#include "core/network/ConfigModel.h"
#include "core/session/UserManager.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"

using namespace std::chrono_literals;
using velmo_test::Reply;

namespace {

constexpr const char* kRegistered = R"({"msg":"ok","registrationid":"REG-1"})";

class UserManagerTest : public velmo_test::FacadeTest {
 protected:
  UserManagerTest() { routeEverything(); }

  void routeEverything(const char* config = R"({"msg":"ok","interval":90,"sharepage":"http://s/{msgid}"})") {
    backend.on("POST", "/app/register", Reply::json(kRegistered));
    backend.on("POST", "/app/config", Reply::json(config));
    backend.on("POST", "/app/prioritylist", Reply::json(R"({"maclist":[{"type":"0"}]})"));
    backend.on("POST", "/app/ping", Reply::json(R"({"msg":"ok"})"));
  }

  // The notification as reachability's handler sends it: from a background thread of its own.
  void post(const char* name) {
    std::thread([name] { platform::NotificationCenter::defaultCenter().post(name); }).join();
  }

  size_t sent(const char* path) { return backend.requestsTo(path).size(); }

  // Runs the loop until the backend has seen `count` requests to `path`. Their replies may still be on their way:
  // a check of what a reply changes waits for that change (handled).
  void waitFor(const char* path, size_t count) {
    EXPECT_TRUE(app.runUntil([&] { return sent(path) >= count; })) << path << " " << count;
  }
  // Runs the loop until `done`, which a handled reply makes true; `what` names the reply for a failure.
  void handled(const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(app.runUntil(done)) << what << " was never handled";
  }
  // Only before a check that nothing more happens: gives a request that should not go out the time to arrive.
  void settle() {
    EXPECT_TRUE(app.settle());
  }

  UserManager& session() { return UserManager::instance(); }
};

TEST_F(UserManagerTest, DefaultConfigurationWithoutAnArchive) {
  const auto config = session().configModel();
  EXPECT_EQ(config->interval, 120);
  EXPECT_EQ(config->isExist, 0);
  EXPECT_EQ(config->messagedetailpage, backend.baseUrl() + "/msg/details/{msgid}");
  EXPECT_EQ(config->sharepage, backend.baseUrl() + "/msg/shared/{msgid}");
  EXPECT_EQ(config->redirectpage, backend.baseUrl() + "/app/bindingcheck");
  EXPECT_FALSE(config->msg);
  EXPECT_FALSE(session().isRegistered());
  EXPECT_FALSE(session().isShowWifi());
}

TEST_F(UserManagerTest, FirstLaunchRegistersFetchesArchivesAndStartsTheHeartbeat) {
  platform::UserDefaults::standard().setBool(true, "isFirstLaunch");
  session();
  post(kNotificationAppGetNetwork);
  waitFor("/app/ping", 1);
  // The heartbeat starts once the registration is handled; the configuration is handled on its own.
  handled([] { return platform::UserDefaults::standard().boolForKey("getConfigInfoSuccessfully"); },
          "the configuration");
  settle();
  EXPECT_EQ(sent("/app/config"), 1u);
  EXPECT_TRUE(session().isRegistered());
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("registrionID"), "REG-1");
  EXPECT_EQ(sent("/app/prioritylist"), 0u) << "asked for at the next WiFi gain, not after registering";

  const auto config = session().configModel();
  EXPECT_EQ(config->interval, 90);
  EXPECT_EQ(config->isExist, 1);
  EXPECT_FALSE(config->messagedetailpage) << "the reply replaces the whole configuration";
  ASSERT_TRUE(session().pingTimer());
  EXPECT_EQ(session().pingTimer()->timeInterval(), 120s) << "the running timer keeps the period it started with";

  relaunch();
  const auto archived = UserManager::instance().configModel();
  EXPECT_EQ(archived->interval, 90);
  EXPECT_EQ(archived->isExist, 1);
  EXPECT_EQ(archived->sharepage, "http://s/{msgid}");
  EXPECT_FALSE(UserManager::instance().isRegistered()) << "registration is per run";
}

TEST_F(UserManagerTest, LaterLaunchRegistersOnceThenAsksForThePriorityListOnEachGain) {
  int announced = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotificationRefreshWifi, [&](const platform::Notification&) { ++announced; });
  platform::UserDefaults::standard().setBool(true, "getConfigInfoSuccessfully");
  session();
  post(kNotificationAppGetNetwork);
  waitFor("/app/register", 1);
  waitFor("/app/ping", 1);
  EXPECT_EQ(sent("/app/config"), 0u);

  for (size_t gain = 1; gain <= 2; ++gain) {
    post(kNotificationAppGetNetwork);
    waitFor("/app/prioritylist", gain);
    waitFor("/app/ping", 1 + gain);  // the timer restarts and fires at once
  }
  handled([&] { return announced == 2; }, "each priority list");
  settle();
  EXPECT_EQ(sent("/app/register"), 1u) << "registered once in the run";
  EXPECT_EQ(sent("/app/config"), 0u);
  EXPECT_TRUE(session().isShowWifi());
}

TEST_F(UserManagerTest, HeartbeatRunsAtTheIntervalOnlyWhileOnWifi) {
  platform::UserDefaults::standard().setBool(true, "getConfigInfoSuccessfully");
  session();
  post(kNotificationAppGetNetwork);
  waitFor("/app/ping", 1);
  app.advance(119s);
  settle();
  EXPECT_EQ(sent("/app/ping"), 1u);
  app.advance(1s);
  waitFor("/app/ping", 2);
  app.advance(120s);
  waitFor("/app/ping", 3);

  post(kNotificationAppLoseNetwork);
  app.runUntilIdle();
  EXPECT_FALSE(session().pingTimer());
  app.advance(600s);
  settle();
  EXPECT_EQ(sent("/app/ping"), 3u);
  EXPECT_TRUE(session().isRegistered()) << "losing the network keeps the registration";
}

TEST_F(UserManagerTest, ConfigurationWithoutAPositiveIntervalIsIgnoredAndNotRetried) {
  for (const char* reply : {R"({"interval":0})", R"({"interval":-5})", R"({"msg":"none"})", R"({"interval":0.5})"}) {
    SCOPED_TRACE(reply);
    backend.clearRoutes();
    backend.clear();
    routeEverything(reply);
    const auto before = session().configModel();
    session().getConfig();
    waitFor("/app/config", 1);
    // A refused configuration changes nothing, so there is no change to wait for.
    settle();
    EXPECT_EQ(session().configModel(), before);
    EXPECT_EQ(session().configCount(), 0);
    EXPECT_EQ(sent("/app/config"), 1u);
  }
  EXPECT_FALSE(platform::fs::exists(UserManager::documentFilePath("Config.archive")));
}

TEST_F(UserManagerTest, PriorityListMarksTheRouterAndAnnouncesTheList) {
  int announced = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotificationRefreshWifi, [&](const platform::Notification&) { ++announced; });
  struct Case {
    const char* reply;
    bool showWifi;
  };
  const std::vector<Case> cases = {
      {R"({"maclist":[{"type":"0","mac":"a"},{"type":"1"}]})", true},
      {R"({"maclist":[{"type":"1"},{"type":"0"}]})", false},
      {R"({"maclist":[]})", false},
      {R"({"msg":"no list"})", false},
      {R"({"maclist":[{"type":0}]})", true},
  };
  for (const auto& c : cases) {
    backend.on("POST", "/app/prioritylist", Reply::json(c.reply));
    session().setIsShowWifi(!c.showWifi);
    const int before = announced;
    session().getPriorityList();
    EXPECT_TRUE(app.runUntil([&] { return announced > before; })) << c.reply;
    EXPECT_EQ(session().isShowWifi(), c.showWifi) << c.reply;
  }
}

// Each request's retries: up to three after a failure, the counter back at 0 only when a failure finds it at 3.
TEST_F(UserManagerTest, RetriesAreBoundedPerRequest) {
  struct Case {
    const char* path;
    void (UserManager::*send)();
    int64_t (UserManager::*count)() const;
  };
  const std::vector<Case> cases = {
      {"/app/register", &UserManager::userDeviceRegistration, &UserManager::registrationCount},
      {"/app/config", &UserManager::getConfig, &UserManager::configCount},
      {"/app/prioritylist", &UserManager::getPriorityList, &UserManager::wifiCount},
      {"/app/ping", &UserManager::userAuthentication, &UserManager::authenticationCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    backend.on("POST", c.path, Reply::text("down", 500));
    (session().*c.send)();
    waitFor(c.path, 4);
    // Until the fourth failure is handled the counter stands at 3; that failure resets it.
    handled([&] { return (session().*c.count)() == 0; }, "the fourth failure");
    settle();
    EXPECT_EQ(sent(c.path), 4u) << "one try and three retries";
    backend.clear();
  }
}

TEST_F(UserManagerTest, RetryGateHoldsWhileOfflineButTheCountersStillRise) {
  backend.on("POST", "/app/register", Reply::text("down", 500));
  NetworkStatus::set(NetworkStatus::kNone);
  // Offline the transport refuses at once; each failure raises the count and the gate sends nothing.
  session().userDeviceRegistration();
  session().userDeviceRegistration();
  app.runUntilIdle();
  EXPECT_EQ(session().registrationCount(), 2);
  EXPECT_EQ(sent("/app/register"), 0u);

  // Online again, the earlier failures count against this one: one try, one retry, then the reset.
  NetworkStatus::set(NetworkStatus::kWiFi);
  session().userDeviceRegistration();
  waitFor("/app/register", 2);
  // The first failure raised the counter to 3; the second finds it there and resets it.
  handled([&] { return session().registrationCount() == 0; }, "the retry's failure");
  settle();
  EXPECT_EQ(sent("/app/register"), 2u);
}

TEST_F(UserManagerTest, RegistrationThatGivesUpAlertsOnlyWithoutAnyNetwork) {
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  backend.on("POST", "/app/register", Reply::text("down", 500));
  for (bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connected" : "no network");
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.reachability = connected ? platform::NetworkReachability::WiFi : platform::NetworkReachability::None;
    });
    backend.clear();
    session().userDeviceRegistration();
    waitFor("/app/register", 4);
    // The alert, if any, comes with the handling of the failure that resets the counter.
    handled([&] { return session().registrationCount() == 0; }, "the fourth failure");
    const auto alerts = ui::findAll<ui::AlertView>(window.get());
    if (connected) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0]->title(), "\n无网络连接，请检查网络设置");
      EXPECT_EQ(alerts[0]->message(), "");
      ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
      EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    }
  }
}

TEST_F(UserManagerTest, HeartbeatSuccessResetsItsCounter) {
  backend.on("POST", "/app/ping", std::vector<Reply>{Reply::text("down", 500), Reply::json(R"({"msg":"ok"})")});
  session().userAuthentication();
  waitFor("/app/ping", 2);
  // The retry goes out once the failure has raised the counter to 1; it is back at 0 once the success is handled.
  handled([&] { return session().authenticationCount() == 0; }, "the retry's success");
  settle();
  EXPECT_EQ(sent("/app/ping"), 2u);
}

TEST_F(UserManagerTest, UnreadableArchiveFallsBackToTheDefaults) {
  ASSERT_TRUE(platform::fs::writeFileAtomically(UserManager::documentFilePath("Config.archive"), "bplist00garbage"));
  EXPECT_EQ(session().configModel()->interval, 120);
}

}  // namespace
