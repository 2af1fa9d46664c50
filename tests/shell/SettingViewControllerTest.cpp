/*
 * Tests the settings screen inside the launched app. It covers the rows read from the settings
 * plist, the cache size and how it is measured and cleared, logout with its delayed session reset,
 * the screen each row opens, and sharing with and without a point award. The main fixture launches
 * the app as a guest with no network and the fake backend serving the service hosts. It installs a
 * recording MessagingManager, selects the last tab and pushes the screen onto that tab's stack
 * through open(). A second fixture builds temporary bundles to test how the plist is parsed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "platform/backend/FeedbackViewController.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/imaging/ImageCache.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AboutUsViewController.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "shell/SettingViewController.h"
#include "shell/ShellLibrary.h"
#include "shell/TipsViewController.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"
#include "support/UiTest.h"
#include "views/CustomPopView.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::Reply;

// Records each messaging call as text, so tests can check which calls were made and in what order.
struct SettingMessaging : MessagingManager {
  std::vector<std::string> calls;
  void openWithClientId(const std::string& id) override { calls.push_back("open " + id); }
  void observeWithClientId(const std::string& id) override { calls.push_back("observe " + id); }
  void closeIM() override { calls.push_back("close"); }
};

// The app launched as a returning guest, with the settings screen pushed on the 我的 tab's stack as the user's
// own page pushes it. Servers are the fake backend; the network is off until a test turns it on.
class SettingViewControllerTest : public velmo_test::ProcessTest {
 protected:
  // The network starts off, so no row or share reaches a server unless a test sets a status
  // itself.
  SettingViewControllerTest() {
    registerCoreReplyModels();
    setUpShellLibrary();
    backend.serveTheServiceHosts();
    // Installs a pointer to a fixture member. The destructor uninstalls it before that member is
    // destroyed.
    MessagingManager::install(&messaging);
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::None;
      p.currentNetworks.clear();
    });
    auto& defaults = platform::UserDefaults::standard();
    const auto& bundle = platform::Bundle::main();
    defaults.setString(*bundle.infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*bundle.infoString("CFBundleVersion"), "appBuild");
    delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    settle();
    auto tabs = delegate->tabBarController();
    // The last tab is the one whose stack the settings screen is pushed onto.
    tabs->setSelectedIndex(tabs->viewControllers().size() - 1);
    stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
  }
  ~SettingViewControllerTest() override {
    app.process().waitForBackgroundWork();
    MessagingManager::install(nullptr);
    app.loop().clear();
  }

  // commitData writes the session out, which is what the logout test later reads back with
  // loadData.
  void logIn() {
    auto& session = AppDataService::instance();
    session.setToken(std::string("tok-41"));
    session.setUserName(std::string("13800000000"));
    session.setPassword(std::string("velmo2026"));
    session.setTotalIntegral(std::string("100"));
    session.setIsLogin(true);
    session.commitData();
  }
  // Each call pushes a new screen without animation, and the previous screen member is replaced.
  std::shared_ptr<SettingViewController> open() {
    screen = std::make_shared<SettingViewController>();
    stack->pushViewController(screen, false);
    settle();
    return screen;
  }
  // Repeats while the run loop still did something, since a task it ran may have started more
  // background work.
  void settle() {
    do {
      app.process().waitForBackgroundWork();
    } while (app.runUntilIdle() > 0);
  }

  ui::TableView& list() { return *screen->mainTableView(); }
  // Only visible cells are read, so the titles are the rows on screen.
  std::vector<std::string> rowTitles() {
    std::vector<std::string> titles;
    for (const auto& cell : list().visibleCells()) titles.push_back(cell->textLabel()->text());
    return titles;
  }
  // Returns null and records a failure when no visible row has that title.
  std::shared_ptr<ui::TableViewCell> row(const std::string& title) {
    for (const auto& cell : list().visibleCells()) {
      if (cell->textLabel()->text() == title) return cell;
    }
    ADD_FAILURE() << "no row " << title;
    return nullptr;
  }
  // Lays out first, so the detail shows the size from the latest reload.
  std::string cacheRowDetail() {
    list().layoutIfNeeded();
    return row("清除缓存")->detailTextLabel()->text();
  }
  // The ASSERTs here end only this helper, not the test that called it.
  void tapRow(const std::string& title) {
    auto cell = row(title);
    ASSERT_TRUE(cell);
    ASSERT_ACTS(ui::selectRow(list(), *list().indexPathForCell(*cell)));
    app.runUntilIdle();
  }
  // The alert on screen, answered with the button of that title.
  std::shared_ptr<ui::AlertView> answerAlert(const std::string& button) {
    app.runUntilIdle();
    auto alert = ui::findFirst<ui::AlertView>(delegate->window().get());
    EXPECT_TRUE(alert) << "no alert";
    if (!alert) return nullptr;
    EXPECT_ACTS(ui::tapText(button, alert.get()));
    app.runUntilIdle();
    return alert;
  }
  // What the app shows modally: its outermost screen presents it.
  std::shared_ptr<ui::ViewController> presented() {
    return delegate->window()->rootViewController()->presentedViewController();
  }
  // The text of the newest toast on the window, or an empty string when there is none.
  std::string toast() {
    auto toasts = CustomToastView::toastForView(*delegate->window());
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  velmo_test::FakeBackend backend;
  SettingMessaging messaging;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<ui::NavigationController> stack;
  std::shared_ptr<SettingViewController> screen;
};

// The rows come from the bundle's configuration: five of them, 50 points high, under a 15-point
// header. The logout button is hidden for a guest and shown and reachable once the user has logged
// in and the screen is opened again.
TEST_F(SettingViewControllerTest, TheRowsComeFromTheConfigurationAndTheLogoutButtonOnlyForAUser) {
  open();
  EXPECT_EQ(screen->title(), "设置");
  EXPECT_EQ(rowTitles(),
            (std::vector<std::string>{"清除缓存", "演示免费上网", "意见反馈", "分享维墨智能", "关于维墨"}));
  auto about = row("关于维墨");
  EXPECT_EQ(about->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(about->detailTextLabel()->text(), "");
  ASSERT_TRUE(about->imageView()->image());
  EXPECT_EQ(about->imageView()->image()->name(), "icon_setting_about");
  EXPECT_EQ(list().rectForRowAtIndexPath({0, 0}).height(), 50);
  EXPECT_EQ(list().rectForHeaderInSection(0).height(), 15);
  EXPECT_EQ(cacheRowDetail(), "0KB");
  EXPECT_TRUE(screen->logoutBtn()->isHidden()) << "a guest has nothing to log out of";
  stack->popViewControllerAnimated(false);

  logIn();
  open();
  EXPECT_FALSE(screen->logoutBtn()->isHidden());
  EXPECT_ACTS(ui::reachable(*screen->logoutBtn(), {10, 10}));
}

TEST_F(SettingViewControllerTest, TheCacheSizeReadsInMegabytesAboveOneAndInKilobytesOtherwise) {
  struct Case {
    float megabytes;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{{0.4f, "410KB"},
                                         {1.0f, "1024KB"},
                                         {1.6f, "2MB"},
                                         {0.0f, "0KB"},
                                         {0.5f / 1024, "0KB"},
                                         {1.5f / 1024, "2KB"},
                                         {12.4f, "12MB"}}) {
    EXPECT_EQ(SettingViewController::cacheSizeText(c.megabytes), c.text) << c.megabytes;
  }
}

// 300 KB plus 50 KB in the caches folder and 100 KB plus 62 KB in the picture cache come to 512
// KB, which is 0.5 MB. Adding 1024 KB makes 1536 KB, which is 1.5 MB and reads 2MB.
TEST_F(SettingViewControllerTest, TheCacheSizeCountsTheCachesFolderAndThePictureCacheEachOnce) {
  const auto caches = platform::fs::cachesDirectory();
  ASSERT_TRUE(platform::fs::writeFileAtomically(caches / "download-x" / "chunk", std::string(300 * 1024, 'a')));
  ASSERT_TRUE(platform::fs::writeFileAtomically(caches / "voice.amr", std::string(50 * 1024, 'b')));
  auto& pictures = platform::imaging::ImageCache::shared();
  ASSERT_TRUE(pictures.storeDataToDisk("http://img.example/1.jpg", std::string(100 * 1024, 'c')));
  ASSERT_TRUE(pictures.storeDataToDisk("http://img.example/2.jpg", std::string(62 * 1024, 'd')));
  EXPECT_FLOAT_EQ(SettingViewController::getCacheFolderSize(), 512.0f / 1024);
  open();
  EXPECT_EQ(cacheRowDetail(), "512KB");

  // Coming back to the screen measures again.
  ASSERT_TRUE(platform::fs::writeFileAtomically(caches / "more", std::string(1024 * 1024, 'e')));
  // Pushing and popping another screen makes this one appear again, and it measures again when it
  // does.
  stack->pushViewController(std::make_shared<BaseViewController>(), false);
  stack->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(cacheRowDetail(), "2MB");
}

// The 2048 KB file and the 100 KB picture come to 2148 KB, which reads 2MB. Cancelling leaves both
// in place. Confirming empties the caches folder and the picture cache, shows the cleared message
// and resets the row to 0KB.
TEST_F(SettingViewControllerTest, ClearingAsksFirstThenEmptiesTheCachesAndShowsTheNewSize) {
  const auto caches = platform::fs::cachesDirectory();
  ASSERT_TRUE(platform::fs::writeFileAtomically(caches / "a" / "b" / "c", std::string(2 * 1024 * 1024, 'a')));
  auto& pictures = platform::imaging::ImageCache::shared();
  ASSERT_TRUE(pictures.storeDataToDisk("http://img.example/1.jpg", std::string(100 * 1024, 'c')));
  open();
  ASSERT_EQ(cacheRowDetail(), "2MB");

  tapRow("清除缓存");
  auto alert = answerAlert("取消");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "清除缓存");
  EXPECT_EQ(alert->message(), "您确定要清除所有缓存吗？");
  settle();
  EXPECT_TRUE(platform::fs::exists(caches / "a" / "b" / "c")) << "取消 clears nothing";
  EXPECT_EQ(pictures.getDiskCount(), 1u);

  tapRow("清除缓存");
  answerAlert("确定");
  settle();
  // value_or gives a non-empty list, so a listing that fails cannot pass as an empty folder.
  EXPECT_EQ(platform::fs::contentsOfDirectory(caches).value_or(std::vector<std::string>{"?"}),
            std::vector<std::string>{});
  EXPECT_EQ(pictures.getDiskCount(), 0u);
  EXPECT_TRUE(ui::findByText("缓存已清除", screen->view().get()));
  EXPECT_EQ(cacheRowDetail(), "0KB");
  // The picture cache still works after its folder went.
  EXPECT_TRUE(pictures.storeDataToDisk("http://img.example/3.jpg", "x"));
}

// After confirming, the spinner shows and the session stays logged in for one second. At that
// point the account status notification goes out with false before chat is closed, and the button
// hides. A second later the spinner goes and the screen pops itself. Nothing is sent to a server.
TEST_F(SettingViewControllerTest, LogoutEmptiesTheSessionReturnsChatToTheGuestAndClosesTheScreen) {
  logIn();
  open();
  ASSERT_EQ(stack->topViewController(), screen);
  const size_t requestsBefore = backend.requestCount();

  ASSERT_ACTS(ui::tap(*screen->logoutBtn()));
  auto alert = answerAlert("取消");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "退出账号");
  EXPECT_EQ(alert->message(), "您确定要退出当前账号吗？退出后您将无法收到好友和热聊消息");
  app.advance(2s);
  EXPECT_TRUE(AppDataService::instance().isLogin()) << "取消 keeps the user";

  ASSERT_ACTS(ui::tap(*screen->logoutBtn()));
  answerAlert("确定");
  auto spinner = delegate->spinner();
  EXPECT_TRUE(spinner->isShowing());
  EXPECT_EQ(spinner->labelText(), "正在退出...");
  app.advance(900ms);
  EXPECT_TRUE(AppDataService::instance().isLogin()) << "the logout waits a second under the HUD";
  EXPECT_TRUE(messaging.calls.empty());

  bool loggedOutBeforeChat = false;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kAccountStatusChangedNotification,
      [&](const platform::Notification& n) { loggedOutBeforeChat = !n.boolObject(true) && messaging.calls.empty(); });
  app.advance(100ms);
  EXPECT_TRUE(loggedOutBeforeChat) << "the app hears of the logout before chat is switched";
  EXPECT_FALSE(AppDataService::instance().isLogin());
  EXPECT_EQ(messaging.calls, std::vector<std::string>{"close"});
  EXPECT_TRUE(screen->logoutBtn()->isHidden());
  app.advance(1s);
  EXPECT_FALSE(spinner->isShowing());
  EXPECT_NE(stack->topViewController(), screen) << "the screen closes itself";

  // What the session file holds after the logout: no session.
  auto& session = AppDataService::instance();
  session.loadData();
  EXPECT_EQ(session.token(), std::nullopt);
  EXPECT_EQ(session.userName(), std::nullopt);
  EXPECT_EQ(session.password(), std::nullopt);
  EXPECT_EQ(session.totalIntegral(), std::nullopt);
  EXPECT_EQ(backend.requestCount(), requestsBefore) << "no server call for a logout";
}

// A screen pushed during the one-second wait stays on top. The logout only pops the settings
// screen while that screen is itself the top of the stack.
TEST_F(SettingViewControllerTest, ALogoutClosesOnlyTheListItself) {
  logIn();
  open();
  ASSERT_ACTS(ui::tap(*screen->logoutBtn()));
  answerAlert("确定");
  // Something put a screen over the list while the logout waited under its HUD.
  auto above = std::make_shared<BaseViewController>();
  stack->pushViewController(above, false);
  app.advance(2s);
  EXPECT_FALSE(AppDataService::instance().isLogin());
  EXPECT_EQ(stack->topViewController(), above) << "the logout does not close a screen that is not its own";
}

// About pushes onto the stack and its row does not stay selected. The tips screen and feedback
// come up as modal screens. Share shows its panel on the window, with this screen as its delegate
// and the settings' merchant site URL plus /wifi/portal as its link.
TEST_F(SettingViewControllerTest, EachRowOpensItsScreen) {
  open();
  tapRow("关于维墨");
  app.advance(1s);
  EXPECT_TRUE(std::dynamic_pointer_cast<AboutUsViewController>(stack->topViewController()));
  stack->popViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(list().indexPathForSelectedRow()) << "a tapped row does not stay selected";

  tapRow("演示免费上网");
  app.advance(1s);
  auto tipsStack = std::dynamic_pointer_cast<ui::NavigationController>(presented());
  ASSERT_TRUE(tipsStack);
  EXPECT_TRUE(std::dynamic_pointer_cast<TipsViewController>(tipsStack->topViewController()));
  ASSERT_ACTS(ui::tapText("关闭"));
  app.advance(1s);
  EXPECT_EQ(presented(), nullptr);

  tapRow("意见反馈");
  app.advance(1s);
  auto feedback = std::dynamic_pointer_cast<platform::backend::FeedbackViewController>(presented());
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->feedbackTitle(), "iOS意见反馈");
  EXPECT_EQ(feedback->contact(), std::nullopt);
  feedback->close();
  app.advance(1s);

  tapRow("分享维墨智能");
  app.advance(1s);
  auto panel = screen->shareView();
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->superview(), delegate->window());
  EXPECT_EQ(panel->shareDelegate().get(), static_cast<CustomShareViewDelegate*>(screen.get()));
  EXPECT_EQ(panel->shareURL(), platform::Settings::shared().value("MERCHANT_SITE_URL") + "/wifi/portal");
}

// With the network set to WiFi, a guest's share is toasted and records MicroBlog as its platform,
// but no integral request is made and no pop view appears.
TEST_F(SettingViewControllerTest, AGuestsShareIsToastedAndEarnsNothing) {
  open();
  NetworkStatus::set(NetworkStatus::kWiFi);
  tapRow("分享维墨智能");
  app.advance(1s);
  screen->shareView()->shareButtonClicked(CustomShareView::kWeibo);
  app.advance(1s);
  EXPECT_EQ(toast(), "分享成功");
  EXPECT_EQ(screen->sharePlatform(), "MicroBlog");
  EXPECT_TRUE(app.settle());
  EXPECT_TRUE(backend.requestsTo("/app/integral").empty());
  EXPECT_TRUE(ui::findAll<CustomPopView>(delegate->window().get()).empty());
}

// A logged-in share posts type 6 with an empty relatedid. The new total comes from the reply's
// totalValue (110), and the pop view shows the reply's value (10).
TEST_F(SettingViewControllerTest, AUsersShareEarnsTheAppSharingAward) {
  logIn();
  open();
  NetworkStatus::set(NetworkStatus::kWiFi);
  backend.on("POST", "/app/integral", Reply::json(R"({"value":"10","totalValue":"110"})"));
  tapRow("分享维墨智能");
  app.advance(1s);
  screen->shareView()->shareButtonClicked(CustomShareView::kWeibo);
  app.advance(1s);
  EXPECT_EQ(toast(), "分享成功");
  ASSERT_TRUE(app.runUntil([&] { return !ui::findAll<CustomPopView>(delegate->window().get()).empty(); }));
  const auto sent = backend.requestsTo("/app/integral");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("type"), "6");
  EXPECT_EQ(sent[0].formValue("relatedid"), "");
  EXPECT_EQ(sent[0].formValue("remark"), "分享Velmo送墨币");
  EXPECT_EQ(sent[0].formValue("platform"), "MicroBlog");
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "110");
  auto pop = screen->customPopView();
  EXPECT_EQ(pop->titleLabel()->text(), "分享维墨智能成功");
  EXPECT_EQ(pop->messageLabel()->text(), "赚取10墨币");
}

// A bundle of the app's own resources with another settings list, or none.
class SettingsConfigTest : public ::testing::Test {
 protected:
  // The directory is named after the process id, so runs in different processes do not share it.
  // It is emptied and rebuilt on each call, and the config file is written only when one is given.
  static std::filesystem::path bundleWith(const std::optional<std::string>& config) {
    auto dir = std::filesystem::temp_directory_path() / ("velmo-settings-bundle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(VELMO_SOURCE_DIR) / "resources" / "Info.plist",
                               dir / "Info.plist");
    if (config) platform::fs::writeFileAtomically(dir / "SettingsConfig.plist", *config);
    return dir;
  }
  // Calling bundleWith with no config rebuilds the same path, and that directory is then removed.
  ~SettingsConfigTest() override { std::filesystem::remove_all(bundleWith(std::nullopt)); }
};

TEST_F(SettingsConfigTest, RowsOfOtherTitlesShowAndDoNothingAndABrokenListIsEmpty) {
  // The non-dict entry is skipped, which leaves two rows. Selecting the unknown title pushes
  // nothing and presents nothing, and the empty image string gives the row no image.
  const std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>title</key><string>检查更新</string></dict>
  <string>not a row</string>
  <dict><key>title</key><string>关于维墨</string><key>image</key><string></string></dict>
</array></plist>)";
  {
    // Runs on the temporary bundle, with a bare window and stack in place of the app delegate.
    velmo_test::TestProcess app(bundleWith(plist));
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto stack = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
    window->setRootViewController(stack);
    auto screen = std::make_shared<SettingViewController>();
    stack->pushViewController(screen, false);
    app.runUntilIdle();
    const auto& items = screen->itemsArray();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "检查更新");
    EXPECT_EQ(items[1].title, "关于维墨");
    ASSERT_ACTS(ui::selectRow(*screen->mainTableView(), {0, 0}));
    app.advance(1s);
    EXPECT_EQ(stack->topViewController(), screen);
    EXPECT_EQ(stack->presentedViewController(), nullptr);
    EXPECT_EQ(screen->mainTableView()->cellForRowAtIndexPath({0, 1})->imageView()->image(), nullptr);
    // Drops queued tasks before the process object goes out of scope.
    app.loop().clear();
  }
  // A missing plist and a truncated one both load as an empty list.
  for (const std::optional<std::string>& config :
       {std::optional<std::string>(), std::optional<std::string>("<plist")}) {
    velmo_test::TestProcess app(bundleWith(config));
    EXPECT_TRUE(SettingViewController::loadItems().empty());
  }
}

}  // namespace
