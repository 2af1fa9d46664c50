/*
 * Runs the device session as a chain of replies. A network gain on an unregistered device only
 * registers it. A successful registration then fetches the configuration on first launch and
 * starts the heartbeat timer. A later gain on a registered device fetches the configuration when
 * it was never fetched successfully, asks for the priority list and restarts the timer. Each reply
 * handler either takes the result or retries under a per-request counter, giving up after three
 * retries and resetting the counter. The configuration is read from its archive at construction
 * and is the only state guarded by a mutex.
 */
#include "core/session/UserManager.h"

#include <chrono>
#include <functional>

#include "Utils/NotificationNames.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/PriorityListModel.h"
#include "core/network/SessionReplyModels.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileManager.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/text/NumberText.h"
#include "platform/ui/AlertView.h"

namespace {

// A facade completion that takes its reply on the main thread, whichever thread the facade answered on (a
// refusal for lack of network answers at once on the sending thread).
InterfaceManager::Completion replyOnMain(std::function<void(bool, ReplyObject)> handler) {
  // The facade's message text is dropped; the handler and the reply are captured into the
  // main-thread task, so they outlive the facade's call.
  return [handler = std::move(handler)](bool success, std::optional<std::string>, ReplyObject reply) {
    platform::dispatch::onMainThread([handler, success, reply = std::move(reply)] { handler(success, reply); });
  };
}

}  // namespace

UserManager& UserManager::instance() { return platform::Process::current().singleton<UserManager>(); }

std::string UserManager::documentFilePath(std::string_view name) {
  return (platform::fs::documentsDirectory() / std::string(name)).string();
}

// Both observers capture this; the destructor resets their tokens before it removes the timer.
UserManager::UserManager() {
  auto& center = platform::NotificationCenter::defaultCenter();
  gainObserver_ = center.addObserver(kNotificationAppGetNetwork, [this](const platform::Notification&) {
    platform::dispatch::onMainThread([this] { appStatusActive(); });
  });
  loseObserver_ = center.addObserver(kNotificationAppLoseNetwork, [this](const platform::Notification&) {
    platform::dispatch::onMainThread([this] { appLoseStatusActive(); });
  });
  initWithData();
}

UserManager::~UserManager() {
  gainObserver_.reset();
  loseObserver_.reset();
  removePingTimer();
}

void UserManager::initWithData() {
  std::optional<ConfigModel> archived;
  const std::string file = documentFilePath(kConfigArchiveName);
  // A non-file at the archive path is moved aside first; a missing, unreadable or undecodable
  // archive yields the defaults.
  platform::fs::setAsideIfNotAFile(file, "configuration archive");
  if (auto data = platform::fs::readOwnFile(file)) {
    archived = platform::KeyedUnarchiver::unarchiveObjectOfClass<ConfigModel>(*data);
  }
  setConfigModel(std::make_shared<const ConfigModel>(archived ? std::move(*archived) : ConfigModel::defaults()));
}

std::shared_ptr<const ConfigModel> UserManager::configModel() const {
  std::lock_guard lock(configMutex_);
  return configModel_;
}

void UserManager::setConfigModel(std::shared_ptr<const ConfigModel> config) {
  std::lock_guard lock(configMutex_);
  configModel_ = std::move(config);
}

void UserManager::appStatusActive() {
  if (!isRegistered_) {
    userDeviceLogin();
    return;
  }
  auto& defaults = platform::UserDefaults::standard();
  // On first launch the configuration is not fetched here; registrationReplied fetches it right
  // after registering.
  if (!defaults.boolForKey("getConfigInfoSuccessfully") && !defaults.boolForKey("isFirstLaunch")) getConfig();
  getPriorityList();
  startTimerAuthentication();
}

void UserManager::appLoseStatusActive() { removePingTimer(); }

void UserManager::userDeviceLogin() {
  platform::Process::current().spawnThread([this] { userDeviceRegistration(); });
}

void UserManager::userDeviceRegistration() {
  InterfaceManager::appRegistrationIDCompletion(
      replyOnMain([this](bool success, const ReplyObject& reply) { registrationReplied(success, reply); }));
}

void UserManager::getConfig() {
  InterfaceManager::getAppConfigCompletion(
      replyOnMain([this](bool success, const ReplyObject& reply) { configReplied(success, reply); }));
}

void UserManager::getPriorityList() {
  InterfaceManager::getPriorityWiFiList(
      replyOnMain([this](bool success, const ReplyObject& reply) { priorityListReplied(success, reply); }));
}

void UserManager::userAuthentication() {
  InterfaceManager::appAuthorizedCertificationCompletion(
      replyOnMain([this](bool success, const ReplyObject&) { heartbeatReplied(success); }));
}

void UserManager::registrationReplied(bool success, const ReplyObject& reply) {
  auto& defaults = platform::UserDefaults::standard();
  if (success) {
    isRegistered_ = true;
    if (auto model = reply.as<RegistrationIDAndExitModel>(); model && model->registrationid) {
      defaults.setString(*model->registrationid, "registrionID");
    }
    if (defaults.boolForKey("isFirstLaunch")) getConfig();
    startTimerAuthentication();
    return;
  }
  // The counter counts retries: failures with counts 0, 1 and 2 each retry, and the failure at 3
  // resets it to 0, so a request is sent at most four times in a row. A retry dropped by the
  // network gate leaves the count raised.
  if (registrationCount_ != kRetryLimit) {
    ++registrationCount_;
    checoutUploadWtihSelector(&UserManager::userDeviceRegistration, registrationCount_);
    return;
  }
  registrationCount_ = 0;
  const auto reachability = platform::net::Reachability::reachabilityForInternetConnection();
  // After the last retry the user is alerted only when the internet is found unreachable at that
  // moment.
  if (reachability->currentReachabilityStatus() == platform::NetworkReachability::None) alertMsg(kNoNetworkAlert);
}

void UserManager::configReplied(bool success, const ReplyObject& reply) {
  if (success) {
    auto fetched = reply.as<ConfigModel>();
    // A configuration without a positive interval would stop the heartbeat; it is not taken.
    if (!fetched || fetched->intervalInteger() <= 0) return;
    // The copy is marked as present before it replaces the configuration in force and is archived.
    auto config = std::make_shared<ConfigModel>(fetched->copy());
    config->isExist = 1;
    setConfigModel(config);
    // A failed write leaves the configuration in memory only; the next accepted fetch writes again.
    if (auto data = platform::KeyedArchiver::archivedDataWithRootObject(*config)) {
      platform::fs::writeFileAtomically(documentFilePath(kConfigArchiveName), *data);
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, "getConfigInfoSuccessfully");
    defaults.synchronize();
    return;
  }
  if (configCount_ != kRetryLimit) {
    ++configCount_;
    checoutUploadWtihSelector(&UserManager::getConfig, configCount_);
    return;
  }
  configCount_ = 0;
}

void UserManager::priorityListReplied(bool success, const ReplyObject& reply) {
  if (success) {
    auto list = reply.as<PriorityListModel>();
    if (list && !list->maclist.empty()) {
      // isShowWifi_ is true only when the first entry's type reads as the number 0; an empty list
      // or an unreadable reply sets it false, and the refresh notice goes out either way.
      isShowWifi_ = platform::number_text::intValue(list->maclist.front().type.value_or("")) == 0;
    } else {
      isShowWifi_ = false;
    }
    platform::NotificationCenter::defaultCenter().post(kNotificationRefreshWifi);
    return;
  }
  if (wifiCount_ != kRetryLimit) {
    ++wifiCount_;
    checoutUploadWtihSelector(&UserManager::getPriorityList, wifiCount_);
    return;
  }
  wifiCount_ = 0;
}

void UserManager::heartbeatReplied(bool success) {
  if (success) {
    authenticationCount_ = 0;
    return;
  }
  // Unlike the other retries, this one skips the network gate and spawns the request directly.
  if (authenticationCount_ != kRetryLimit) {
    ++authenticationCount_;
    platform::Process::current().spawnThread([this] { userAuthentication(); });
    return;
  }
  authenticationCount_ = 0;
}

void UserManager::startTimerAuthentication() {
  // Removing first keeps at most one timer; fire sends the first heartbeat at once instead of
  // after one period.
  removePingTimer();
  const auto config = configModel();
  const double seconds = config ? config->intervalSeconds() : 0;
  // A period of zero would make a timer that never rests; configurations without a positive interval are
  // never taken, so this guards only a configuration set by hand.
  if (!(seconds > 0)) return;
  // duration_cast truncates the seconds toward zero in the platform's unit.
  const auto period = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds));
  pingTimer_ = platform::Timer::scheduledTimer(period, true, [this](platform::Timer&) { userAuthentication(); });
  pingTimer_->fire();
}

void UserManager::removePingTimer() {
  if (pingTimer_) pingTimer_->invalidate();
  pingTimer_.reset();
}

void UserManager::checoutUploadWtihSelector(void (UserManager::*selector)(), int64_t /*requestsCount*/) {
  if (NetworkStatus::current() == NetworkStatus::kNone) return;
  platform::Process::current().spawnThread([this, selector] { (this->*selector)(); });
}

void UserManager::alertMsg(const std::string& text) {
  // Shown from the main thread, whichever thread asks.
  platform::dispatch::onMainThread([text] {
    auto alert = std::make_shared<ui::AlertView>(text, "", nullptr, std::nullopt, std::vector<std::string>{"确定"});
    alert->show();
  });
}
