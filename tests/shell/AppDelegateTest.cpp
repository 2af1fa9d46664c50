/*
 * Exercises the app shell's start-up inside a fake process. Each test makes an AppDelegate the
 * shared Application's delegate, launches, and usually runs the main loop until idle before
 * checking the outcome: the start-up step order, the first screen chosen from the stored version
 * and login state, push storage, network evaluation, the binding timer, the update alert and the
 * tab table. The fixture serves the backend hosts from a FakeBackend, installs a recording
 * messaging manager and starts every test with no network. Tests that relaunch reinstall the
 * recording manager right after `app.relaunch()`. Network evaluations run on their own threads and
 * post results to the main loop, so tests settle by alternating loop runs with background waits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/GetOrderModel.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/UserManager.h"
#include "core/storage/DBHelper.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/backend/HostedBackend.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"
#include "platform/sharing/SharingService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "shell/ShellLibrary.h"
#include "shell/UserGuideViewController.h"
#include "shell/WaitingViewController.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"
#include "views/AppServices.h"
#include "views/MessagingManager.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::Reply;

namespace {

// What the shell asked of the messaging manager.
struct RecordingMessaging : MessagingManager {
  // One entry per call, in call order: "open <id>", "observe <id>" or "close". Tests compare the
  // whole sequence, count an entry, or check only the last one.
  std::vector<std::string> calls;
  void openWithClientId(const std::string& id) override { calls.push_back("open " + id); }
  void observeWithClientId(const std::string& id) override { calls.push_back("observe " + id); }
  void closeIM() override { calls.push_back("close"); }
};

// Each test gets a fresh FakeBackend and recording manager. `app`, inherited from ProcessTest,
// drives the main loop, the fake clock, background work and relaunches.
class AppDelegateTest : public velmo_test::ProcessTest {
 protected:
  // Reply models are registered, service hosts served, the manager installed and the network
  // cleared before any test launches. A launch therefore sees no reachability unless the test
  // calls onNetwork first.
  AppDelegateTest() {
    registerCoreReplyModels();
    backend.serveTheServiceHosts();
    MessagingManager::install(&messaging);
    onNetwork(platform::NetworkReachability::None, "", "");
    // Any POST under /app/ that a test does not set up itself still gets an ok reply.
    backend.onPrefix("POST", "/app/", Reply::json(R"({"msg":"ok"})"));
  }
  ~AppDelegateTest() override {
    // The start-up's network evaluation runs on a thread of its own and may still reach the recording manager.
    app.process().waitForBackgroundWork();
    // Uninstalled only after the background wait, so a late evaluation cannot reach `messaging`
    // once this member is gone.
    MessagingManager::install(nullptr);
    // Drops main-loop work still queued, so it cannot run after the fixture's members are
    // destroyed.
    app.loop().clear();
  }

  // Rewrites the shared device profile: the reachability kind, plus at most one current network.
  // An empty ssid leaves the list empty; otherwise the ssid and bssid sit under interface "en0".
  // Tests call settle afterwards so the evaluation triggered by the change finishes.
  static void onNetwork(platform::NetworkReachability kind, std::string ssid, std::string bssid) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.reachability = kind;
      p.currentNetworks.clear();
      if (!ssid.empty()) p.currentNetworks["en0"] = {ssid, bssid};
    });
  }
  // As a later launch of the same version: no guide.
  static void rememberThisVersion() {
    auto& defaults = platform::UserDefaults::standard();
    const auto& bundle = platform::Bundle::main();
    // Both info strings are dereferenced, so the main bundle must carry CFBundleShortVersionString
    // and CFBundleVersion.
    defaults.setString(*bundle.infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*bundle.infoString("CFBundleVersion"), "appBuild");
  }

  enum class Then { RunTheLoop, Stop };
  // With Then::Stop the loop never runs, so the root controller picked synchronously during launch
  // can be inspected before queued replies replace it. The returned pointer keeps the delegate
  // alive alongside the Application's reference.
  std::shared_ptr<AppDelegate> launch(Then then = Then::RunTheLoop) {
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    if (then == Then::RunTheLoop) app.runUntilIdle();
    return delegate;
  }
  // Lets threads and network replies finish. The evaluations run on threads of their own, which hand their
  // results to the main loop: those are waited for, not raced against a real-time wait on a busy machine.
  void settle() {
    // Each round lets one hand-off from a thread to the loop, and any work that loop run starts,
    // finish. Three rounds cover chains such as evaluation, then reply, then follow-up.
    for (int round = 0; round < 3; ++round) {
      app.runUntilIdle();
      app.process().waitForBackgroundWork();
    }
    // `app.settle()` must report success. The final wait and loop run then catch anything its own
    // run triggered.
    EXPECT_TRUE(app.settle());
    app.process().waitForBackgroundWork();
    app.runUntilIdle();
  }

  velmo_test::FakeBackend backend;
  RecordingMessaging messaging;
};

TEST_F(AppDelegateTest, StartUpRunsInItsOrder) {
  rememberThisVersion();
  auto& settings = platform::Settings::shared();
  // Each sharing setting becomes "v-" + its key, so each connection field can be traced to its
  // setting. For example, WEIBO_APP_KEY is read as "v-WEIBO_APP_KEY".
  for (const char* key : {"SHARING_APP_KEY", "WEIBO_APP_KEY", "WEIBO_APP_SECRET", "WEIBO_REDIRECT_URL", "QQ_APP_ID",
                          "QZONE_APP_KEY", "WECHAT_APP_ID"}) {
    settings.override(key, std::string("v-") + key);
  }
  auto delegate = launch();
  // The whole order is compared, so inserting, dropping or reordering a start-up step fails this
  // test.
  EXPECT_EQ(delegate->startupSteps(),
            (std::vector<std::string>{"window", "chat store", "version record", "location started", "services",
                                      "first screen: tab bar", "network monitoring", "usage analytics", "window shown",
                                      "sharing service", "appearance"}));
  auto& backendService = platform::backend::HostedBackend::shared();
  EXPECT_TRUE(backendService.isConfigured());
  EXPECT_TRUE(backendService.analyticsEnabled());
  EXPECT_EQ(backendService.channel(), "App Store");
  // The sharing service's key and connectors come from the settings, in their order.
  using platform::sharing::SharePlatform;
  const auto& sharing = platform::sharing::SharingService::shared();
  EXPECT_EQ(sharing.appKey(), "v-SHARING_APP_KEY");
  std::vector<std::string> connected;
  for (const auto& c : sharing.connections()) {
    // Each connection is rendered as "<platform number> key secret redirect". Empty fields leave
    // trailing spaces: "22 v-WECHAT_APP_ID  " has neither secret nor redirect.
    connected.push_back(std::to_string(static_cast<int>(c.platform)) + " " + c.appKey + " " + c.appSecret + " " +
                        c.redirectUrl);
  }
  EXPECT_EQ(connected, (std::vector<std::string>{"1 v-WEIBO_APP_KEY v-WEIBO_APP_SECRET v-WEIBO_REDIRECT_URL",
                                                 "6 v-QQ_APP_ID v-QZONE_APP_KEY ", "24 v-QQ_APP_ID v-QZONE_APP_KEY ",
                                                 "22 v-WECHAT_APP_ID  ", "24 v-QQ_APP_ID  "}));
  // Return URLs reach the service through the application.
  EXPECT_TRUE(ui::Application::shared().handleOpenURL("wbv-WEIBO_APP_KEY://response?id=1", "com.sina.weibo"));
  EXPECT_FALSE(ui::Application::shared().handleOpenURL("unknown://response", "com.example"));
  EXPECT_TRUE(platform::analytics::UsageAnalytics::shared().isStarted());
  EXPECT_TRUE(ui::Appearance::shared().tableSeparatorColor.has_value());
  EXPECT_EQ(ui::Application::shared().keyWindow(), delegate->window());
  // The key is spelled "registrionID" exactly as stored. It is filled even though no test stored a
  // value.
  EXPECT_TRUE(platform::UserDefaults::standard().stringForKey("registrionID")) << "seeded with the device id";
}

TEST_F(AppDelegateTest, TheShellSetUpHandsTheDelegateToTheViews) {
  auto delegate = launch();
  // A launch alone does not register the delegate with the views; only setUpShellLibrary does.
  EXPECT_EQ(AppServices::current(), nullptr);
  setUpShellLibrary();
  ASSERT_EQ(AppServices::current().get(), static_cast<AppServices*>(delegate.get()));
  EXPECT_EQ(AppServices::current()->spinner(), delegate->spinner());
  // Two default-constructed orders. The comparison below is pointer equality, so the delegate
  // keeps the very shared_ptr passed in.
  auto list = std::make_shared<std::vector<GetOrderModel>>(2);
  AppServices::current()->setOrderListArray(list);
  EXPECT_EQ(delegate->orderListArray(), list);
}

TEST_F(AppDelegateTest, FirstScreenByVersionAndLogin) {
  // A first install: the guide, and the pushed-message tables made anew.
  {
    auto delegate = launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<UserGuideViewController>(delegate->window()->rootViewController()));
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("isFirstLaunch"));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("appVersion"),
              platform::Bundle::main().infoString("CFBundleShortVersionString"));
  }
  // The same version again while the first-launch flag is still set: still the guide.
  app.relaunch();
  MessagingManager::install(&messaging);
  {
    auto delegate = launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<UserGuideViewController>(delegate->window()->rootViewController()));
  }
  // Flag cleared: a guest gets the tab bar, a remembered user the waiting screen.
  app.relaunch();
  MessagingManager::install(&messaging);
  // The stored version matches and the flag is now false, so a guest lands on the tab bar.
  platform::UserDefaults::standard().setBool(false, "isFirstLaunch");
  {
    auto delegate = launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<MainTabBarController>(delegate->window()->rootViewController()));
  }
  app.relaunch();
  MessagingManager::install(&messaging);
  // The login flag switches the first screen to the waiting screen.
  AppDataService::instance().setIsLogin(true);
  {
    // Looked at before the loop runs: the waiting screen's login reply would replace it with the tab bar.
    auto delegate = launch(Then::Stop);
    EXPECT_TRUE(std::dynamic_pointer_cast<WaitingViewController>(delegate->window()->rootViewController()));
  }
}

TEST_F(AppDelegateTest, APushThatLaunchedTheAppIsStoredOnce) {
  rememberThisVersion();
  auto payload = std::make_shared<const Json>(
      Json{{"ID", "77"}, {"LogoUrl", "l"}, {"MessageTitle", "t"}, {"aps", {{"alert", "a"}}}, {"Coord", "1,2"}});
  ui::LaunchOptions byUrl;
  byUrl.url = "wx4e314a64c1a2c830://oauth";
  byUrl.remoteNotification = payload;
  auto delegate = std::make_shared<AppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  // The launch options carry both a URL and the push payload; with a URL present, nothing is
  // stored.
  ui::Application::shared().launch(byUrl);
  // upgradeDB runs before the read so the push-message tables exist.
  DBHelper::instance().upgradeDB();
  EXPECT_TRUE(DBHelper::instance().getAllPushMessage().empty()) << "a launch by URL hands nothing on";

  app.relaunch();
  MessagingManager::install(&messaging);
  DBHelper::instance().upgradeDB();
  ui::LaunchOptions byPush;
  byPush.remoteNotification = payload;
  delegate = std::make_shared<AppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  // Launched by the push alone, then sent to the background and handed the same payload again.
  // Across the launch and the repeat delivery exactly one row results, and the first tab is
  // selected.
  ui::Application::shared().launch(byPush);
  app.runUntilIdle();
  ui::Application::shared().enterBackground();
  ui::Application::shared().receiveRemoteNotification(*payload);
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 1u);
  EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 0u);
}

TEST_F(AppDelegateTest, AStoredRegistrationIdIsNeverOverwritten) {
  platform::UserDefaults::standard().setString("R-kept", "registrionID");
  rememberThisVersion();
  launch();
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("registrionID"), "R-kept");
}

TEST_F(AppDelegateTest, WaitingScreenLogsInAgainEitherWay) {
  rememberThisVersion();
  AppDataService::instance().setIsLogin(true);
  std::vector<bool> announced;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kAccountStatusChangedNotification, [&](const platform::Notification& n) { announced.push_back(n.boolObject()); });

  // A successful reply: errorCount "0", token "tk" and user "u-7".
  backend.on(
      "POST", "/forward/api/rest/router",
      Reply::json(R"({"errorCount":"0","errInfoList":[],"token":"tk","userId":"u-7","dbUserInfo":{"userId":"u-7"}})"));
  auto delegate = launch();
  // Waits until the account-status notification fires. Its bool is true only for an accepted
  // login.
  ASSERT_TRUE(app.runUntil([&] { return !announced.empty(); }));
  EXPECT_EQ(announced, std::vector<bool>{true});
  EXPECT_TRUE(std::dynamic_pointer_cast<MainTabBarController>(delegate->window()->rootViewController()));
  EXPECT_EQ(AppDataService::instance().token(), "tk");
  EXPECT_EQ(messaging.calls, std::vector<std::string>{"open u-7"});
  EXPECT_TRUE(ui::findByText("登录成功", delegate->window().get()));

  // The app launched again, remembering its user, with the next re-login answered by `reply`.
  auto relaunchAnswering = [&](const std::string& reply) {
    app.relaunch();
    MessagingManager::install(&messaging);
    messaging.calls.clear();
    announced.clear();
    token = platform::NotificationCenter::defaultCenter().addObserver(
        kAccountStatusChangedNotification,
        [&](const platform::Notification& n) { announced.push_back(n.boolObject()); });
    AppDataService::instance().setIsLogin(true);
    backend.on("POST", "/forward/api/rest/router", Reply::json(reply));
    auto relaunched = launch();
    EXPECT_TRUE(app.runUntil([&] { return !announced.empty(); }));
    return relaunched;
  };

  delegate =
      relaunchAnswering(R"({"errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"密码错误","pkInfo":""}]})");
  EXPECT_EQ(announced, std::vector<bool>{false});
  EXPECT_TRUE(std::dynamic_pointer_cast<MainTabBarController>(delegate->window()->rootViewController()));
  EXPECT_TRUE(ui::findByText("登录失败，请检查网络设置", delegate->window().get()));
  ASSERT_FALSE(messaging.calls.empty());
  EXPECT_TRUE(messaging.calls.back().starts_with("observe ")) << "the guest client after a failed login";

  // A login record without its token holds no session: a failure, and nothing stored.
  delegate = relaunchAnswering(R"({"errorCount":"0","errInfoList":[],"userId":"u-7","dbUserInfo":{"userId":"u-7"}})");
  EXPECT_EQ(announced, std::vector<bool>{false});
  EXPECT_EQ(std::count(messaging.calls.begin(), messaging.calls.end(), "open u-7"), 0) << "nothing stored";
  ASSERT_FALSE(messaging.calls.empty());
  EXPECT_TRUE(messaging.calls.back().starts_with("observe "));
}

TEST_F(AppDelegateTest, NetworkEvaluationsPostAndSetTheStatus) {
  rememberThisVersion();
  std::vector<std::string> posted;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto gain =
      center.addObserver(kNotificationAppGetNetwork, [&](const platform::Notification&) { posted.push_back("get"); });
  auto lose =
      center.addObserver(kNotificationAppLoseNetwork, [&](const platform::Notification&) { posted.push_back("lose"); });
  auto delegate = launch();
  settle();
  // With no network at launch, only the lose notification is posted and the status is 0.
  EXPECT_EQ(posted, std::vector<std::string>{"lose"}) << "launched without a network";
  EXPECT_EQ(NetworkStatus::current(), 0);
  EXPECT_TRUE(messaging.calls.empty()) << "no guest client without a network";
  EXPECT_FALSE(delegate->isNetworkAvailable());

  onNetwork(platform::NetworkReachability::Cellular, "", "");
  settle();
  // Cellular alone never posts "get". The status becomes 1 and a guest gets one guest-client call.
  EXPECT_EQ(posted.back(), "lose");
  EXPECT_EQ(NetworkStatus::current(), 1);
  EXPECT_EQ(messaging.calls.size(), 1u) << "a guest gets the guest client on cellular";
  EXPECT_FALSE(delegate->bingDingTimer());

  // WiFi yields "get" and status 2. The bssid is used only when binding applies.
  onNetwork(platform::NetworkReachability::WiFi, "Cafe-velmo-2F", "00:11:22:33:44:55");
  settle();
  EXPECT_EQ(posted.back(), "get");
  EXPECT_EQ(NetworkStatus::current(), 2);
  EXPECT_TRUE(AppDataService::instance().isWiFiConnected());
  EXPECT_TRUE(delegate->isNetworkAvailable());

  // Once logged in, a network change no longer starts a guest client.
  AppDataService::instance().setIsLogin(true);
  messaging.calls.clear();
  onNetwork(platform::NetworkReachability::Cellular, "", "");
  settle();
  EXPECT_TRUE(messaging.calls.empty()) << "a logged-in user gets no guest client";
}

TEST_F(AppDelegateTest, BindingEveryFifteenSecondsUntilAccepted) {
  rememberThisVersion();
  // Replies are used in order: error code 1, a JSON array, non-JSON text, then code 0. Only the
  // last counts as accepted, so requests 1–3 keep the timer alive.
  backend.on("POST", "/app/binding",
             std::vector<Reply>{Reply::json(R"({"error":{"code":1}})"), Reply::json("[1]"), Reply::text("<html>"),
                                Reply::json(R"({"error":{"code":0}})")});
  onNetwork(platform::NetworkReachability::WiFi, "my-Velmo-shop", "0:1e:8:a2:3:f");
  auto delegate = launch();
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/binding").size() == 1; }));
  settle();
  ASSERT_TRUE(delegate->bingDingTimer());
  const auto first = *backend.requestsTo("/app/binding").front().json().find("rmac");
  // The bssid is normalised to two hex digits per byte: "0:1e:8:a2:3:f" becomes
  // "00:1e:08:a2:03:0f".
  EXPECT_EQ(first, "00:1e:08:a2:03:0f");
  for (size_t tick = 2; tick <= 4; ++tick) {
    // Each 15 s of fake time adds exactly one binding request. Ticks 2 to 4 bring the count to
    // four.
    app.advance(15s);
    ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/binding").size() == tick; })) << tick;
    settle();
  }
  EXPECT_FALSE(delegate->bingDingTimer()) << "accepted at the fourth answer";
  // Four more periods pass after acceptance with no further request, so the timer is gone.
  app.advance(60s);
  settle();
  EXPECT_EQ(backend.requestsTo("/app/binding").size(), 4u);
}

TEST_F(AppDelegateTest, BindingOnlyForTheProductsNetworks) {
  rememberThisVersion();
  struct Case {
    std::string ssid;
    bool binds;
  };
  // Matching ignores case and where the text sits in the SSID: "Cafe VeLmO" binds, while "VELM0",
  // with a zero for the O, does not.
  const std::vector<Case> cases = {{"VELMO", true},      {"velmo-cafe", true}, {"Cafe VeLmO", true},
                                   {"shop-velmo", true}, {"VELM0", false},     {"Cafe", false}};
  auto delegate = launch();
  for (const auto& c : cases) {
    onNetwork(platform::NetworkReachability::WiFi, c.ssid, "00:11:22:33:44:55");
    // needBinding reads the current profile directly, so no settle is needed between cases.
    EXPECT_EQ(delegate->needBinding(), c.binds) << c.ssid;
  }
}

TEST_F(AppDelegateTest, UpdateAlertAndItsButtons) {
  rememberThisVersion();
  // "update" is given as the string "YES" here; the later check passes a bool true.
  platform::analytics::UsageAnalytics::shared().setUpdateInfo(
      Json{{"update", "YES"}, {"path", "https://www.velmo.example/app"}, {"version", "2.4.0"}, {"update_log", "修复"}});
  auto delegate = launch();
  app.runUntilIdle();
  auto alerts = ui::findAll<ui::AlertView>(delegate->window().get());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "发现新版本2.4.0");
  EXPECT_EQ(alerts[0]->tag(), AppDelegate::kUpdateAlertTag);
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "不再提示");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "立即更新");
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(2), "下次再说");
  // Button 1 opens the `path` URL; button 0 stores neverShowUpdate.
  delegate->clickedButtonAtIndex(*alerts[0], 1);
  EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"https://www.velmo.example/app"});
  delegate->clickedButtonAtIndex(*alerts[0], 0);
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("neverShowUpdate"));
  // After the never-show flag, a newer version adds no alert. The count of 1 is the first alert,
  // still present.
  delegate->checkAppUpdate(Json{{"update", true}, {"version", "2.5"}});
  app.runUntilIdle();
  EXPECT_EQ(ui::findAll<ui::AlertView>(delegate->window().get()).size(), 1u) << "never again after 不再提示";
}

TEST_F(AppDelegateTest, TabsComeFromTheTable) {
  rememberThisVersion();
  auto delegate = launch();
  auto tabs = delegate->tabBarController();
  tabs->view();
  // Five stacks, in the order of the expected titles.
  ASSERT_EQ(tabs->viewControllers().size(), 5u);
  const std::vector<std::string> titles = {"商家", "周边", "消息", "发现", "我的"};
  for (size_t i = 0; i < titles.size(); ++i) {
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[i]);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->tabBarItem().title(), titles[i]);
    EXPECT_EQ(stack->viewControllers().front()->title(), titles[i]);
    EXPECT_TRUE(std::dynamic_pointer_cast<BaseViewController>(stack->viewControllers().front()))
        << "classes nobody registered become plain base screens";
    ASSERT_TRUE(stack->tabBarItem().selectedImage());
    // Selected tab images keep their original colours instead of being tinted.
    EXPECT_EQ(stack->tabBarItem().selectedImage()->renderingMode(), ui::ImageRenderingMode::AlwaysOriginal);
    EXPECT_EQ(stack->navigationBar().backgroundColor(), MainTabBarController::barColor());
  }
  EXPECT_EQ(tabs->tabBar().selectedColor(), MainTabBarController::selectedTitleColor());
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
}

}  // namespace
