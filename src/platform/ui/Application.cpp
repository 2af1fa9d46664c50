#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>

#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {

Application::Application() = default;

Application& Application::shared() { return platform::Process::current().singleton<Application>(); }

std::shared_ptr<Window> Application::appWindow() const {
  std::shared_ptr<Window> window = delegate_ ? delegate_->window() : nullptr;
  return window ? window : keyWindow_;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  if (!window) return;
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
  keyWindow_ = window;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
  if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

bool Application::canOpenURL(const std::string& url) const {
  size_t colon = url.find(':');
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
  state_ = ApplicationState::Background;
  if (keep) keep->didEnterBackground(*this);
}

void Application::enterForeground() {
  auto keep = delegate_;
  state_ = ApplicationState::Inactive;
  if (keep) keep->willEnterForeground(*this);
  state_ = ApplicationState::Active;
  if (keep) keep->didBecomeActive(*this);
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
