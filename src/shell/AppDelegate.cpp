/*
 * Acts as the application's delegate: it builds the window and first screen at launch and answers
 * the platform's lifecycle, push, URL and alert callbacks. didFinishLaunching runs its steps in a
 * fixed order. recordVersion must come before the first-screen choice, because it sets the
 * isFirstLaunch flag that choice reads. Push registration runs from registerRemoteNotification
 * through didRegisterUserNotificationSettings to the device-token callback. That callback hands
 * the upload to a background thread, and the result returns to the main thread. Screens, mask and
 * spinner are made lazily and kept in members.
 */
#include "shell/AppDelegate.h"

#include "Utils/NotificationNames.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/GetOrderModel.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "core/storage/DBHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/backend/HostedBackend.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/location/MapEngine.h"
#include "platform/net/Reachability.h"
#include "platform/push/PushInstallation.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"
#include "platform/sharing/SharingService.h"
#include "platform/ui/Appearance.h"
#include "shell/AutoLogin.h"
#include "shell/MainTabBarController.h"
#include "shell/PushManager.h"
#include "shell/UserGuideViewController.h"
#include "shell/WaitingViewController.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"

using platform::Json;

namespace {

std::string setting(const char* name) { return platform::Settings::shared().value(name); }

// Reads a string or number under key as text, a number through its JSON form (3 gives "3"); a
// missing key or any other kind gives an empty string.
std::string jsonText(const Json& info, const char* key) {
  auto it = info.find(key);
  if (it == info.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return "";
}

// Lenient truth test: true, a non-zero number, or the strings "1", "YES", "yes" and "true" count;
// "no", 0, null or a missing key give false.
bool jsonTrue(const Json& info, const char* key) {
  auto it = info.find(key);
  if (it == info.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    return text == "1" || text == "YES" || text == "yes" || text == "true";
  }
  return false;
}

}  // namespace

AppDelegate::AppDelegate() = default;

// Drops the reachability observer before the other members go.
AppDelegate::~AppDelegate() { reachabilityObserver_.reset(); }

std::shared_ptr<AppDelegate> AppDelegate::shared() {
  // Null when the application's delegate is not an AppDelegate.
  return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

bool AppDelegate::didFinishLaunching(ui::Application& /*application*/, const ui::LaunchOptions& options) {
  // Made first so the mask view, the spinner and the first screen set below all have a window to
  // attach to.
  window_ = std::make_shared<ui::Window>();
  window_->setBackgroundColor(ui::Color::whiteColor());
  step("window");

  VelmoChatModel::setupStore();
  // Made here, on the main thread, it fails what an earlier run left sending before any chat reads it.
  MessageDataHelper::instance();
  step("chat store");

  recordVersion();
  step("version record");

  setConfigurationWithLaunchOptions();

  // Reads the flag recordVersion may just have set. A new version or build shows the guide and
  // upgrades the database; otherwise the main screen is chosen by login state.
  if (platform::UserDefaults::standard().boolForKey("isFirstLaunch")) {
    window_->setRootViewController(std::make_shared<UserGuideViewController>());
    DBHelper::instance().upgradeDB();
    step("first screen: guide");
  } else {
    launchMainViewController();
    step(AppDataService::instance().isLogin() ? "first screen: waiting" : "first screen: tab bar");
  }

  setReachabilityForInternetConnection();
  step("network monitoring");

  auto& analytics = platform::analytics::UsageAnalytics::shared();
  analytics.startWithAppKey(setting("ANALYTICS_APP_KEY"), 1, "");
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // The update callback holds the delegate weakly, so an answer arriving after the delegate is
  // gone is dropped.
  analytics.checkUpdate([weak](const Json& info) {
    if (auto self = weak.lock()) self->checkAppUpdate(info);
  });
  step("usage analytics");

  window_->makeKeyAndVisible();
  step("window shown");

  // A launch push is handled only when no URL came with the launch.
  if (!options.url && options.remoteNotification) {
    PushManager::instance().handlePushInfo(*options.remoteNotification);
    step("launch push handled");
  }

  initSharingService();
  step("sharing service");

  setAppearanceUI();
  step("appearance");
  return true;
}

void AppDelegate::recordVersion() {
  auto& defaults = platform::UserDefaults::standard();
  const std::string version = platform::Bundle::main().infoString("CFBundleShortVersionString").value_or("");
  const std::string build = platform::Bundle::main().infoString("CFBundleVersion").value_or("");
  const std::string storedVersion = defaults.stringForKey("appVersion").value_or("");
  const std::string storedBuild = defaults.stringForKey("appBuild").value_or("");
  // Returns unchanged only when both stored values exist and match the bundle's. Version 1.2 build
  // 5 stored against bundle 1.3 build 5, or a first run with nothing stored, sets isFirstLaunch
  // and records the new pair.
  if (!storedVersion.empty() && !storedBuild.empty() && storedVersion == version && storedBuild == build) return;
  defaults.setBool(true, "isFirstLaunch");
  defaults.setString(version, "appVersion");
  defaults.setString(build, "appBuild");
}

void AppDelegate::setConfigurationWithLaunchOptions() {
  registerRemoteNotification();
  initLocationService();
  configBackend();
  step("services");
}

void AppDelegate::initLocationService() {
  if (platform::location::MapEngine::shared().start(setting("MAP_ACCESS_KEY"))) {
    auto& location = BaiduLocationManager::instance();
    location.setConfigModel(UserManager::instance().configModel());
    location.startLocation();
    step("location started");
  }
  // The device session answers the first WiFi notification; it must exist before monitoring starts even when
  // the map engine did not start.
  UserManager::instance();
  auto& defaults = platform::UserDefaults::standard();
  // Stores the device UDID as the registration ID once; a stored value is never replaced.
  if (!defaults.stringForKey("registrionID")) defaults.setString(DeviceUDID::UDID(), "registrionID");
}

void AppDelegate::configBackend() {
  auto& backend = platform::backend::HostedBackend::shared();
  backend.setApplicationId(setting("BACKEND_APP_ID"), setting("BACKEND_CLIENT_KEY"));
  backend.setAnalyticsEnabled(true);
  backend.setCrashReportsEnabled(true);
  backend.trackAppOpened();
  backend.setChannel("App Store");
}

void AppDelegate::initSharingService() {
  using platform::sharing::SharePlatform;
  auto& sharing = platform::sharing::SharingService::shared();
  sharing.registerApp(setting("SHARING_APP_KEY"));
  sharing.connect(
      {SharePlatform::SinaWeibo, setting("WEIBO_APP_KEY"), setting("WEIBO_APP_SECRET"), setting("WEIBO_REDIRECT_URL")});
  sharing.connect({SharePlatform::QZone, setting("QQ_APP_ID"), setting("QZONE_APP_KEY"), ""});
  sharing.connect({SharePlatform::QQ, setting("QQ_APP_ID"), setting("QZONE_APP_KEY"), ""});
  sharing.connect({SharePlatform::WeChatSession, setting("WECHAT_APP_ID"), "", ""});
  sharing.connect({SharePlatform::QQ, setting("QQ_APP_ID"), "", ""});
}

void AppDelegate::setAppearanceUI() {
  ui::Appearance::shared().tableSeparatorColor = color::colorWithHexString("e6e6e6");
}

void AppDelegate::launchMainViewController() {
  // Does nothing before the window exists; a logged-in user first gets the waiting screen, anyone
  // else the tab bar.
  if (!window_) return;
  if (AppDataService::instance().isLogin()) {
    window_->setRootViewController(waitingViewController());
  } else {
    window_->setRootViewController(tabBarController());
  }
}

std::shared_ptr<MainTabBarController> AppDelegate::tabBarController() {
  // Made once and kept, so every later call returns the same controller.
  if (!tabBarController_) tabBarController_ = std::make_shared<MainTabBarController>();
  return tabBarController_;
}

std::shared_ptr<WaitingViewController> AppDelegate::waitingViewController() {
  if (!waitingViewController_) waitingViewController_ = std::make_shared<WaitingViewController>();
  return waitingViewController_;
}

std::shared_ptr<ui::View> AppDelegate::maskView() {
  if (!maskView_) {
    maskView_ = std::make_shared<ui::View>();
    maskView_->setBackgroundColor(ui::Color::clearColor());
    // Sized to the window only if one exists when the mask is first made; the frame is not updated
    // later.
    if (window_) maskView_->setFrame(window_->bounds());
  }
  return maskView_;
}

std::shared_ptr<ui::ProgressHUD> AppDelegate::spinner() {
  // Made once, on the window, and brought to the front; before the window exists this returns
  // null.
  if (!spinner_ && window_) {
    spinner_ = std::make_shared<ui::ProgressHUD>(*window_);
    window_->addSubview(spinner_);
    window_->bringSubviewToFront(*spinner_);
  }
  return spinner_;
}

void AppDelegate::showMaskView(bool show) {
  auto mask = maskView();
  if (show) {
    // Showing adds the mask on top of the window's subviews; hiding removes it only if it is
    // attached.
    if (window_) window_->addSubview(mask);
  } else if (mask->superview()) {
    mask->removeFromSuperview();
  }
}

// The app's own window, or before the launch has made one, the key window: the HUD covers what is shown.
void AppDelegate::startLoading() {
  if (auto shown = window_ ? window_ : ui::Application::shared().keyWindow())
    ui::ProgressHUD::showHUDAddedTo(*shown, true);
}

void AppDelegate::stopLoading() {
  if (auto shown = window_ ? window_ : ui::Application::shared().keyWindow()) {
    ui::ProgressHUD::hideAllHUDsForView(*shown, true);
  }
}

bool AppDelegate::isIPhone4Height() const {
  auto& device = platform::Device::current();
  // A phone whose screen is 960 pixels tall: 480 points at scale 2 gives 960.
  return device.userInterfaceIdiom() == platform::UserInterfaceIdiom::Phone &&
         device.screenBounds().height * device.screenScale() == 960;
}

void AppDelegate::autoLogin() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  if (!AppDataService::instance().isLogin()) {
    // The caller showed the HUD before starting this; with nobody left to log in it must still go.
    platform::dispatch::main().async([weak] {
      if (auto self = weak.lock()) self->stopLoading();
    });
    return;
  }
  // On an answer the HUD goes first. A success toasts "登录成功" when the result is stored and
  // kLoginNotKeptText when not, and the account-status notification carries the outcome either
  // way.
  auto_login::send([weak](bool success, const ResultModel& result) {
    auto self = weak.lock();
    if (!self) return;
    self->stopLoading();
    if (success) CustomToastView::toast(auto_login::store(result) ? "登录成功" : auto_login::kLoginNotKeptText);
    platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, success);
  });
}

void AppDelegate::checkAppUpdate(const Json& info) {
  // Shows nothing unless the answer is an object whose update field is true and the user hasn't
  // chosen never to be reminded; the path is kept for the alert's answer.
  if (!info.is_object() || !jsonTrue(info, "update")) return;
  if (platform::UserDefaults::standard().boolForKey("neverShowUpdate")) return;
  updateURL_ = jsonText(info, "path");
  auto alert = std::make_shared<ui::AlertView>("发现新版本" + jsonText(info, "version"), jsonText(info, "update_log"),
                                               shared_from_this(), std::optional<std::string>("不再提示"),
                                               std::vector<std::string>{"立即更新", "下次再说"});
  alert->setTag(kUpdateAlertTag);
  // Shown on a later main-queue turn, with the alert captured by the block until then.
  platform::dispatch::main().async([alert] { alert->show(); });
}

void AppDelegate::clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) {
  // Only the update alert is handled. Index 0 sets neverShowUpdate, index 1 opens the stored path
  // when there is one, and any other index does nothing.
  if (alert.tag() != kUpdateAlertTag) return;
  if (buttonIndex == 1) {
    if (!updateURL_.empty()) ui::Application::shared().openURL(updateURL_);
  } else if (buttonIndex == 0) {
    platform::UserDefaults::standard().setBool(true, "neverShowUpdate");
  }
}

void AppDelegate::registerRemoteNotification() {
  constexpr int kTypes = ui::kNotificationTypeBadge | ui::kNotificationTypeSound | ui::kNotificationTypeAlert;
  auto& application = ui::Application::shared();
  // Systems below 8.0 register the types directly. Later ones register user-notification settings
  // first, and didRegisterUserNotificationSettings then asks for remote notifications.
  if (DeviceHelper::systemVersionIsBelow("8.0")) {
    application.registerForRemoteNotificationTypes(kTypes);
  } else {
    application.registerUserNotificationSettings(kTypes);
  }
}

void AppDelegate::didRegisterUserNotificationSettings(ui::Application& application, int /*types*/) {
  application.registerForRemoteNotifications();
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& /*application*/,
                                                                   const std::string& token) {
  // The token goes to the session and to the push installation, tagged with the device UDID under
  // both deviceUuid and mac, and saved eventually. The server upload runs on a separate thread
  // that holds the delegate weakly.
  UserManager::instance().setDeviceToken(token);
  auto& installation = platform::push::PushInstallation::currentInstallation();
  installation.setDeviceTokenFromData(token);
  installation.setObject(DeviceUDID::UDID(), "deviceUuid");
  installation.setObject(DeviceUDID::UDID(), "mac");
  installation.saveEventually();
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  platform::Process::current().spawnThread([weak] {
    if (auto self = weak.lock()) self->updateDeviceToken();
  });
}

void AppDelegate::updateDeviceToken() {
  InterfaceManager::updateDeviceTokenCompletion([](bool success, std::optional<std::string>, ReplyObject) {
    // The refusal for lack of network answers on this background thread; the session's state is the main
    // thread's.
    platform::dispatch::main().async([success] {
      // On success the installation's token is remembered as updateDeviceToken, which the About
      // screen's report reads; on failure it is removed. Either way a status text and a tracked
      // event record the outcome.
      auto& defaults = platform::UserDefaults::standard();
      auto& backend = platform::backend::HostedBackend::shared();
      if (success) {
        if (auto token = platform::push::PushInstallation::currentInstallation().deviceToken()) {
          defaults.setString(*token, "updateDeviceToken");
        }
        UserManager::instance().setPushIdRegisterStatus("上传pushId到后台服务器-成功！");
        backend.trackEvent("上传pushId成功");
      } else {
        defaults.removeObjectForKey("updateDeviceToken");
        UserManager::instance().setPushIdRegisterStatus("上传pushId到后台服务器-失败！");
        backend.trackEvent("上传pushId失败");
      }
    });
  });
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& /*application*/, const Json& payload) {
  PushManager::instance().handlePushInfo(payload);
  platform::backend::HostedBackend::shared().trackAppOpened();
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& /*application*/, const Json& payload,
                                               const std::function<void(int result)>& completionHandler) {
  // The background variant reports 1 to the completion handler once the push is handled; a missing
  // handler is skipped.
  platform::backend::HostedBackend::shared().trackAppOpened();
  PushManager::instance().handlePushInfo(payload);
  if (completionHandler) completionHandler(1);
}

void AppDelegate::getPushList() { PushManager::instance().loadPushMessagesList(); }

void AppDelegate::didBecomeActive(ui::Application& application) {
  auto& installation = platform::push::PushInstallation::currentInstallation();
  // Clears the installation's badge and the icon's. The icon number is set to 1 and then 0, so the
  // last call changes it even when it was already 0.
  installation.setBadge(0);
  installation.saveEventually();
  application.setApplicationIconBadgeNumber(1);
  application.setApplicationIconBadgeNumber(0);
}

void AppDelegate::willEnterForeground(ui::Application& /*application*/) {
  BaiduLocationManager::instance().beginUserLocation();
  // Restarts location and posts the reachability change so observers check the network again on
  // return.
  platform::NotificationCenter::defaultCenter().post(platform::net::Reachability::kReachabilityChangedNotification);
}

// Commits the app's data before the process ends.
void AppDelegate::willTerminate(ui::Application& /*application*/) { AppDataService::instance().commitData(); }

bool AppDelegate::openURL(ui::Application& /*application*/, const std::string& url,
                          const std::string& /*sourceApplication*/) {
  // URLs go to the sharing service, whose answer tells the platform whether the URL was handled.
  return platform::sharing::SharingService::shared().handleOpenURL(url);
}
