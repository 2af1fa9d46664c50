#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/network/ConfigModel.h"
#include "core/network/ResultModel.h"
#include "platform/runtime/NotificationCenter.h"

namespace platform {
class Process;
class Timer;
}  // namespace platform

// The device's own session with the app server (not the user's login): on each WiFi gain it makes sure the
// device is registered in this run, keeps the server's configuration loaded and archived, asks for the
// priority WiFi information of the joined router and sends a heartbeat at the configured interval while the
// device stays on WiFi. Each request is retried a bounded number of times.
//
// Its state and its heartbeat timer live on the main thread: the network notifications arrive on background
// threads and hop to the main loop, and every reply is handled there. Requests themselves go out from
// threads of their own, as the app server's calls may.
class UserManager {
 public:
  static constexpr const char* kConfigArchiveName = "Config.archive";
  static constexpr const char* kNoNetworkAlert = "\n无网络连接，请检查网络设置";
  static constexpr int64_t kRetryLimit = 3;

  // Any thread; the first use makes it, safely from any thread.
  static UserManager& instance();
  static std::string documentFilePath(std::string_view name);

  // Any thread. The configuration in force; replacing it changes memory only.
  std::shared_ptr<const ConfigModel> configModel() const;
  void setConfigModel(std::shared_ptr<const ConfigModel> config);

  bool isRegistered() const { return isRegistered_; }
  void setIsRegistered(bool value) { isRegistered_ = value; }
  bool isShowWifi() const { return isShowWifi_; }
  void setIsShowWifi(bool value) { isShowWifi_ = value; }
  const std::string& deviceToken() const { return deviceToken_; }
  void setDeviceToken(std::string bytes) { deviceToken_ = std::move(bytes); }
  const std::string& pushIdRegisterStatus() const { return pushIdRegisterStatus_; }
  void setPushIdRegisterStatus(std::string text) { pushIdRegisterStatus_ = std::move(text); }
  int64_t registrationCount() const { return registrationCount_; }
  void setRegistrationCount(int64_t n) { registrationCount_ = n; }
  int64_t authenticationCount() const { return authenticationCount_; }
  void setAuthenticationCount(int64_t n) { authenticationCount_ = n; }
  int64_t configCount() const { return configCount_; }
  void setConfigCount(int64_t n) { configCount_ = n; }
  int64_t wifiCount() const { return wifiCount_; }
  void setWifiCount(int64_t n) { wifiCount_ = n; }
  const std::shared_ptr<platform::Timer>& pingTimer() const { return pingTimer_; }

  // The reactions to "kNotificationAppGetNetwork" and "kNotificationAppLoseNetwork".
  void appStatusActive();
  void appLoseStatusActive();

  // Registration on a thread of its own.
  void userDeviceLogin();
  // Any thread: each sends its request; the reply is handled on the main thread.
  void userDeviceRegistration();
  void getConfig();
  void getPriorityList();
  void userAuthentication();

  void startTimerAuthentication();
  void removePingTimer();
  // The retry gate: runs the request on a thread of its own while the app-wide network status says there is
  // a network; otherwise nothing. The count is not consulted.
  void checoutUploadWtihSelector(void (UserManager::*selector)(), int64_t requestsCount);
  // A system alert titled with the text, with the one button "确定".
  void alertMsg(const std::string& text);
  void initWithData();

  ~UserManager();

 private:
  friend class platform::Process;
  UserManager();

  void registrationReplied(bool success, const ReplyObject& reply);
  void configReplied(bool success, const ReplyObject& reply);
  void priorityListReplied(bool success, const ReplyObject& reply);
  void heartbeatReplied(bool success);

  mutable std::mutex configMutex_;
  std::shared_ptr<const ConfigModel> configModel_;
  std::shared_ptr<platform::Timer> pingTimer_;
  bool isRegistered_ = false;
  bool isShowWifi_ = false;
  std::string deviceToken_;
  std::string pushIdRegisterStatus_;
  int64_t registrationCount_ = 0;
  int64_t authenticationCount_ = 0;
  int64_t configCount_ = 0;
  int64_t wifiCount_ = 0;
  platform::ObserverToken gainObserver_;
  platform::ObserverToken loseObserver_;
};
