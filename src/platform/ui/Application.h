// The application object: one per Process. It holds the delegate, the windows and the key window, the icon
// badge and the URLs the app asked to open, and passes on the life-cycle events that the program (or a test)
// gives it. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Process;
}

namespace ui {

class Application;
class Window;

struct LaunchOptions {
  std::optional<std::string> url;                            // the URL the app was opened with
  std::optional<std::string> sourceApplication;              // the app that opened it
  std::shared_ptr<const platform::Json> remoteNotification;  // the push payload it was opened from
};

// The application delegate; every method has a default that does nothing.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application&, const LaunchOptions&) { return true; }
  virtual void didBecomeActive(Application&) {}
  virtual void willResignActive(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void willTerminate(Application&) {}
  // A URL handed to the app by another app; true when it was handled.
  virtual bool openURL(Application&, const std::string& /*url*/, const std::string& /*sourceApplication*/) {
    return false;
  }
  // The delegate's main window, when it has one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }

  // Push notifications.
  virtual void didRegisterUserNotificationSettings(Application&, int /*types*/) {}
  // The device token in bytes.
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const std::string& /*error*/) {}
  virtual void didReceiveRemoteNotification(Application&, const platform::Json& /*payload*/) {}
  // The variant with a completion handler; by default the plain one, then the handler with "no data" (1 is
  // "new data").
  virtual void didReceiveRemoteNotification(Application& application, const platform::Json& payload,
                                            const std::function<void(int result)>& completionHandler) {
    didReceiveRemoteNotification(application, payload);
    if (completionHandler) completionHandler(0);
  }
};

// The kinds of alert a push may bring, as a bit set.
inline constexpr int kNotificationTypeBadge = 1;
inline constexpr int kNotificationTypeSound = 2;
inline constexpr int kNotificationTypeAlert = 4;

enum class ApplicationState { Active, Inactive, Background };

// A piece of work the app asked to finish even if it goes to the background meanwhile.
using BackgroundTaskIdentifier = long;
inline constexpr BackgroundTaskIdentifier kBackgroundTaskInvalid = 0;

class Application {
 public:
  static Application& shared();
  ~Application() { expiry_.cancel(); }

  // Kept alive by the application.
  const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
  // The window screens put app-wide views on: the delegate's window, else the key window; null before there is
  // either.
  std::shared_ptr<Window> appWindow() const;
  std::vector<std::shared_ptr<Window>> windows() const { return windows_; }
  void setKeyWindow(const std::shared_ptr<Window>& window);
  // Lists a window after the others without making it key (the keyboard's own window).
  void addWindow(const std::shared_ptr<Window>& window);

  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long badge) { badge_ = badge; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivity_ = visible; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }

  // Whether some app opens the URL's scheme: "http", "https", "tel", "sms", "mailto" and the schemes of the
  // apps the device has (addOpenableScheme).
  bool canOpenURL(const std::string& url) const;
  // Hands the URL to the app that opens it; recorded in openedURLs. False when none does.
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }
  void addOpenableScheme(std::string scheme) { schemes_.insert(std::move(scheme)); }

  // --- Life cycle, as the system drives it.
  ApplicationState applicationState() const { return state_; }
  // Launch: didFinishLaunching, then didBecomeActive. Returns what didFinishLaunching answered.
  bool launch(const LaunchOptions& options = {});
  // Home button: willResignActive, didEnterBackground.
  void enterBackground();
  // Back again: willEnterForeground, didBecomeActive.
  void enterForeground();
  void terminate();
  // Another app opens a URL in this one; false when the delegate did not handle it.
  bool handleOpenURL(const std::string& url, const std::string& sourceApplication);

  // --- Background tasks. A task begun keeps the app running in the background until it is ended, but not for
  // ever: kBackgroundTimeAllowed after the app went to the background, the system calls the expiry handler of
  // every task still running (on the main thread) and then ends them itself. Any thread.
  static constexpr double kBackgroundTimeAllowed = 180;  // seconds
  BackgroundTaskIdentifier beginBackgroundTask(std::function<void()> expirationHandler);
  // An identifier that is not running (already ended, or kBackgroundTaskInvalid) changes nothing.
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  size_t backgroundTaskCount() const;
  // Seconds before the running tasks expire; infinite while the app is in the foreground.
  double backgroundTimeRemaining() const;

  // --- Push notifications. The device token is the device profile's `pushToken`; a device without one fails
  // to register. Answers come on the main loop.
  void registerUserNotificationSettings(int types);
  // The registration of systems before 8.0, in one step.
  void registerForRemoteNotificationTypes(int types);
  void registerForRemoteNotifications();
  int enabledNotificationTypes() const { return notificationTypes_; }
  // The system hands a push to the app: to a running active app at once; otherwise as the person opening it
  // from the notification centre (a background app comes to the foreground, and the push arrives while the
  // app is still inactive). Delivered through the variant with a completion handler, given the system's own
  // handler when there is one.
  void receiveRemoteNotification(const platform::Json& payload,
                                 const std::function<void(int result)>& completionHandler = nullptr);

 private:
  friend class platform::Process;
  Application();

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::shared_ptr<Window> keyWindow_;
  std::vector<std::shared_ptr<Window>> windows_;
  long badge_ = 0;
  bool networkActivity_ = false;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  std::vector<std::string> opened_;
  std::set<std::string> schemes_{"http", "https", "tel", "sms", "mailto"};
  ApplicationState state_ = ApplicationState::Inactive;
  int notificationTypes_ = 0;

  // Background tasks, which other threads begin and end too.
  void startBackgroundClock();
  void stopBackgroundClock();
  void expireBackgroundTasks();
  mutable std::mutex tasksMutex_;
  std::map<BackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
  BackgroundTaskIdentifier lastBackgroundTask_ = kBackgroundTaskInvalid;
  std::optional<platform::TimePoint> backgroundDeadline_;
  platform::TaskHandle expiry_;
};

}  // namespace ui
