/*
 * Keeps the application's windows, openable URL schemes and life-cycle state, and passes each
 * life-cycle event to the delegate. Life-cycle methods copy the delegate pointer first, set the
 * state the delegate should see, then call it, so a callback reads the new state. Background tasks
 * sit in a mutex-guarded map under rising identifiers. enterBackground starts a single deadline on
 * the main loop and enterForeground cancels it; when the deadline fires, each remaining task's
 * handler runs and the task is ended. Answers to push registration are posted to the main loop and
 * read the delegate only when they run.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <vector>

#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/PhoneMessages.h"
#include "platform/ui/Window.h"

namespace ui {

// The phone shows its text messages over whatever app runs, from the moment one does.
Application::Application() { PhoneMessages::shared(); }

Application& Application::shared() { return platform::Process::current().singleton<Application>(); }

std::shared_ptr<Window> Application::appWindow() const {
  // A delegate window takes precedence; the key window is used only when there is no delegate or
  // it returns null.
  std::shared_ptr<Window> window = delegate_ ? delegate_->window() : nullptr;
  return window ? window : keyWindow_;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  if (!window) return;
  // Making a window key also lists it, once, so windows() always includes the key window.
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
  keyWindow_ = window;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
  if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

bool Application::canOpenURL(const std::string& url) const {
  size_t colon = url.find(':');
  // A colon at index 0 would leave an empty scheme, so ":x" is refused along with URLs that have
  // no colon.
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return schemes_.count(scheme) > 0;
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  opened_.push_back(url);
  return true;
}

bool Application::launch(const LaunchOptions& options) {
  // A local copy keeps the delegate alive through its callbacks even if one of them calls
  // setDelegate.
  auto keep = delegate_;
  bool result = keep ? keep->didFinishLaunching(*this, options) : true;
  state_ = ApplicationState::Active;
  if (keep) keep->didBecomeActive(*this);
  return result;
}

void Application::enterBackground() {
  auto keep = delegate_;
  state_ = ApplicationState::Inactive;
  if (keep) keep->willResignActive(*this);
  // The delegate sees Inactive in willResignActive and Background in didEnterBackground, where the
  // expiry deadline is already running.
  state_ = ApplicationState::Background;
  startBackgroundClock();
  if (keep) keep->didEnterBackground(*this);
}

void Application::enterForeground() {
  auto keep = delegate_;
  // The deadline is cancelled before any callback, so a task expiring while the app comes back
  // cannot fire.
  stopBackgroundClock();
  state_ = ApplicationState::Inactive;
  if (keep) keep->willEnterForeground(*this);
  state_ = ApplicationState::Active;
  if (keep) keep->didBecomeActive(*this);
}

BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler) {
  std::lock_guard lock(tasksMutex_);
  // Identifiers start from kBackgroundTaskInvalid and are pre-incremented, so the first is 1 and 0
  // is never issued.
  const BackgroundTaskIdentifier identifier = ++lastBackgroundTask_;
  backgroundTasks_.emplace(identifier, std::move(expirationHandler));
  return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
  // Declared before the lock, so it is destroyed after the lock is released, and the handler's
  // captures are freed without holding the mutex.
  std::function<void()> dropped;  // its captures go outside the lock
  std::lock_guard lock(tasksMutex_);
  auto it = backgroundTasks_.find(identifier);
  if (it == backgroundTasks_.end()) return;
  dropped = std::move(it->second);
  backgroundTasks_.erase(it);
}

size_t Application::backgroundTaskCount() const {
  std::lock_guard lock(tasksMutex_);
  return backgroundTasks_.size();
}

double Application::backgroundTimeRemaining() const {
  std::lock_guard lock(tasksMutex_);
  if (!backgroundDeadline_) return std::numeric_limits<double>::infinity();
  const auto left = *backgroundDeadline_ - platform::Process::current().clock().now();
  // Once the deadline has passed the value is 0, never negative.
  return std::max(0.0, std::chrono::duration<double>(left).count());
}

void Application::startBackgroundClock() {
  auto& loop = platform::Process::current().mainLoop();
  const auto allowed =
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kBackgroundTimeAllowed));
  std::lock_guard lock(tasksMutex_);
  // A second enterBackground keeps the first deadline instead of extending it.
  if (backgroundDeadline_) return;
  backgroundDeadline_ = loop.clock().now() + allowed;
  // The posted expiry is cancelled by stopBackgroundClock and by the destructor, because it
  // captures this.
  expiry_ = loop.postAt(*backgroundDeadline_, [this] { expireBackgroundTasks(); });
}

void Application::stopBackgroundClock() {
  std::lock_guard lock(tasksMutex_);
  expiry_.cancel();
  backgroundDeadline_.reset();
}

void Application::expireBackgroundTasks() {
  std::vector<BackgroundTaskIdentifier> expiring;
  {
    std::lock_guard lock(tasksMutex_);
    // The identifiers are copied under the lock, so handlers can begin or end tasks without
    // invalidating this loop.
    for (const auto& entry : backgroundTasks_) expiring.push_back(entry.first);
  }
  // A handler usually ends its own task, and may end others; one that does not is ended by the system all the
  // same.
  for (BackgroundTaskIdentifier identifier : expiring) {
    std::function<void()> handler;
    {
      std::lock_guard lock(tasksMutex_);
      auto it = backgroundTasks_.find(identifier);
      if (it == backgroundTasks_.end()) continue;
      // The handler is copied and called outside the lock, since it may call endBackgroundTask,
      // which takes the same mutex.
      handler = it->second;
    }
    if (handler) handler();
    // This ends the task even when its handler did not; a task the handler already ended is
    // skipped here as unknown.
    endBackgroundTask(identifier);
  }
}

void Application::terminate() {
  auto keep = delegate_;
  if (keep) keep->willTerminate(*this);
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
  auto keep = delegate_;
  return keep && keep->openURL(*this, url, sourceApplication);
}

void Application::registerUserNotificationSettings(int types) {
  notificationTypes_ = types;
  platform::Process::current().mainLoop().post([this, types] {
    // The delegate is read when the posted task runs, not when the registration was made.
    if (auto keep = delegate_) keep->didRegisterUserNotificationSettings(*this, types);
  });
}

void Application::registerForRemoteNotificationTypes(int types) {
  notificationTypes_ = types;
  registerForRemoteNotifications();
}

void Application::registerForRemoteNotifications() {
  platform::Process::current().mainLoop().post([this] {
    auto keep = delegate_;
    if (!keep) return;
    const auto token = platform::Device::current().profile().pushToken;
    // A device profile with no push token fails registration, with a fixed message.
    if (!token) {
      keep->didFailToRegisterForRemoteNotificationsWithError(*this, "remote notifications are not available");
      return;
    }
    keep->didRegisterForRemoteNotificationsWithDeviceToken(*this, *token);
  });
}

void Application::receiveRemoteNotification(const platform::Json& payload,
                                            const std::function<void(int result)>& completionHandler) {
  auto keep = delegate_;
  // A background app first passes through Inactive with willEnterForeground, then receives the
  // push, and becomes Active only afterwards.
  if (state_ == ApplicationState::Background) {
    state_ = ApplicationState::Inactive;
    if (keep) keep->willEnterForeground(*this);
  } else if (state_ == ApplicationState::Active) {
    if (keep) keep->didReceiveRemoteNotification(*this, payload, completionHandler);
    return;
  }
  if (keep) keep->didReceiveRemoteNotification(*this, payload, completionHandler);
  state_ = ApplicationState::Active;
  if (keep) keep->didBecomeActive(*this);
}

}  // namespace ui
