#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "shell/ShareViewAppearanceDelegate.h"
#include "views/AppServices.h"

namespace platform {
class Timer;
namespace net {
class Reachability;
}
}  // namespace platform
class GetOrderModel;
class MainTabBarController;
class WaitingViewController;

// The application delegate: runs the start-up sequence in its fixed order, chooses the first screen, owns the
// app-wide objects (window, tab bar controller, waiting screen, mask, app-wide HUD), follows reachability and
// keeps the app-wide network status, binds the device to a merchant's WiFi portal, answers the life-cycle
// callbacks and shows the update alert. Main thread, except where a method says otherwise.
class AppDelegate : public ui::ApplicationDelegate,
                    public ui::AlertViewDelegate,
                    public AppServices,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr long kUpdateAlertTag = 55555;
  static constexpr const char* kProductName = "VELMO";
  static constexpr double kBindingInterval = 15;  // seconds

  AppDelegate();
  ~AppDelegate() override;

  // The application's delegate when it is an AppDelegate; null otherwise.
  static std::shared_ptr<AppDelegate> shared();

  // --- Life cycle.
  bool didFinishLaunching(ui::Application& application, const ui::LaunchOptions& options) override;
  void didBecomeActive(ui::Application& application) override;
  void willEnterForeground(ui::Application& application) override;
  void willTerminate(ui::Application& application) override;
  bool openURL(ui::Application& application, const std::string& url, const std::string& sourceApplication) override;
  std::shared_ptr<ui::Window> window() const override { return window_; }

  // --- Push registration and routing.
  void registerRemoteNotification();
  void didRegisterUserNotificationSettings(ui::Application& application, int types) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application,
                                                        const std::string& token) override;
  void didFailToRegisterForRemoteNotificationsWithError(ui::Application&, const std::string&) override {}
  void didReceiveRemoteNotification(ui::Application& application, const platform::Json& payload) override;
  void didReceiveRemoteNotification(ui::Application& application, const platform::Json& payload,
                                    const std::function<void(int result)>& completionHandler) override;
  // The upload of the push token to the app server; any thread.
  void updateDeviceToken();
  // The push manager's list pull alone.
  void getPushList();

  // --- App-wide objects, each made on first use.
  std::shared_ptr<MainTabBarController> tabBarController();
  std::shared_ptr<WaitingViewController> waitingViewController();
  std::shared_ptr<ui::View> maskView();
  std::shared_ptr<ui::ProgressHUD> spinner() override;
  ShareViewAppearanceDelegate& viewDelegate() { return viewDelegate_; }
  void styleShareScreen(ui::ViewController& screen, int sharePlatform) override {
    viewDelegate_.viewOnWillDisplay(screen, sharePlatform);
  }

  // The seller-subscription pop-up's categories with their selected marks, kept between pop-ups for the rest
  // of the run: the pop-up hands over its own list, and every later pop-up works on that same list. Null until
  // a pop-up has loaded one.
  std::shared_ptr<std::vector<GetOrderModel>> orderListArray() const override { return orderListArray_; }
  void setOrderListArray(std::shared_ptr<std::vector<GetOrderModel>> list) override {
    orderListArray_ = std::move(list);
  }
  bool isChatMessageRead = false;
  bool isFriendMessageRead = false;

  void launchMainViewController();
  // The re-login of the remembered user; any thread (the logged-in-elsewhere alert starts it on its own).
  void autoLogin();
  void showMaskView(bool show);
  void startLoading();
  void stopLoading();
  void setAppearanceUI();
  bool isIPhone4Height() const;
  void checkAppUpdate(const platform::Json& info);
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;

  // --- Network state and WiFi portal binding.
  // YES when the reachability monitor's current status is not "none". Any thread.
  bool isNetworkAvailable() const;
  void setReachabilityForInternetConnection();
  // One evaluation of reachability; any thread.
  void reachabilityChanged();
  // The reaction to WiFi, on its own background thread.
  void wakeupNetwork();
  void startUpBinDing();
  // The current WiFi's name holds the product's name, letter case ignored. Any thread.
  bool needBinding() const;
  void establishAssociation();
  void cancelBingding();
  void checkWhetherAssociation();
  const std::shared_ptr<platform::Timer>& bingDingTimer() const { return bingDingTimer_; }
  // The monitor of the general internet connection, kept for the life of the process.
  const std::shared_ptr<platform::net::Reachability>& hostReach() const { return hostReach_; }

  // The start-up steps in the order they ran, for the program's log and for tests.
  const std::vector<std::string>& startupSteps() const { return startupSteps_; }

 private:
  void step(std::string name) { startupSteps_.push_back(std::move(name)); }
  void recordVersion();
  void setConfigurationWithLaunchOptions();
  void initLocationService();
  void configBackend();
  void initSharingService();

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<MainTabBarController> tabBarController_;
  std::shared_ptr<WaitingViewController> waitingViewController_;
  std::shared_ptr<ui::View> maskView_;
  std::shared_ptr<ui::ProgressHUD> spinner_;
  std::shared_ptr<platform::Timer> bingDingTimer_;
  std::shared_ptr<std::vector<GetOrderModel>> orderListArray_;
  ShareViewAppearanceDelegate viewDelegate_;
  std::string updateURL_;
  std::shared_ptr<platform::net::Reachability> hostReach_;
  platform::ObserverToken reachabilityObserver_;
  std::vector<std::string> startupSteps_;
};
