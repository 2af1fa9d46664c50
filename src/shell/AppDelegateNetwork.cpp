// The application delegate's part in the network state: the app-wide status, the reaction to WiFi and the
// WiFi portal binding.
#include <cctype>
#include <chrono>

#include "Utils/NotificationNames.h"
#include "core/network/CKHttpClient.h"
#include "core/network/DoNetRespondModel.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "platform/json/Json.h"
#include "platform/net/JsonBody.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/text/NumberText.h"
#include "shell/AppDelegate.h"
#include "shell/PushManager.h"
#include "views/MessagingManager.h"

using platform::Json;
namespace net = platform::net;

namespace {

// Each caller takes the monitor from the reachability class's factory rather than from hostReach_,
// so these checks also work before setReachabilityForInternetConnection has stored one.
std::shared_ptr<net::Reachability> monitor() { return net::Reachability::reachabilityForInternetConnection(); }

// Upper-cases byte by byte; the cast to unsigned char keeps bytes above 127 from reaching toupper
// as negative values. For example, "cafe-5g" becomes "CAFE-5G", and bytes of non-ASCII names pass
// through unchanged.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool AppDelegate::isNetworkAvailable() const {
  return monitor()->currentReachabilityStatus() != platform::NetworkReachability::None;
}

// The stored status is reset to none, then set from the started notifier at once, so readers never
// see a value from before this call. The first full evaluation runs on a spawned thread and later
// ones come from the change notification. Both hold only a weak reference, so they skip a delegate
// that is already gone.
void AppDelegate::setReachabilityForInternetConnection() {
  NetworkStatus::set(NetworkStatus::kNone);
  hostReach_ = monitor();
  hostReach_->startNotifier();
  NetworkStatus::set(static_cast<int>(hostReach_->currentReachabilityStatus()));
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  platform::Process::current().spawnThread([weak] {
    if (auto self = weak.lock()) self->reachabilityChanged();
  });
  reachabilityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      net::Reachability::kReachabilityChangedNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->reachabilityChanged();
      });
}

void AppDelegate::reachabilityChanged() {
  const auto status = monitor()->currentReachabilityStatus();
  auto& session = AppDataService::instance();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Cleared, then set again on WiFi: written once with the outcome, as each write of the user defaults goes to
  // the disk.
  session.setIsWiFiConnected(status == platform::NetworkReachability::WiFi);
  if (status == platform::NetworkReachability::WiFi) {
    // The status is written before the wake-up starts, so the registration it triggers is not refused as
    // offline.
    NetworkStatus::set(NetworkStatus::kWiFi);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    platform::Process::current().spawnThread([weak] {
      if (auto self = weak.lock()) self->wakeupNetwork();
    });
  } else {
    // The device session's state lives on the main thread.
    platform::dispatch::onMainThread([] { UserManager::instance().setIsShowWifi(false); });
    center.post(kNotificationAppLoseNetwork);
    if (status == platform::NetworkReachability::None) {
      NetworkStatus::set(NetworkStatus::kNone);
      return;
    }
  }
  // Reached for WiFi and for any other connected status; the none case has returned above. On WiFi
  // this writes the same status again after the wake-up has started.
  NetworkStatus::set(static_cast<int>(status));
  // A logged-out device still subscribes its messaging client under the device UDID, on WiFi and
  // on other connections alike.
  if (!session.isLogin()) {
    if (auto* messaging = MessagingManager::current()) messaging->observeWithClientId(DeviceUDID::UDID());
  }
}

void AppDelegate::wakeupNetwork() {
  platform::NotificationCenter::defaultCenter().post(kNotificationAppGetNetwork);
  // The timer lives on the main run loop and is changed only there; its first request goes out at once.
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  platform::dispatch::onMainThread([weak] {
    if (auto self = weak.lock()) self->startUpBinDing();
  });
  // Runs on this background thread while the binding start is only queued for the main thread, so
  // the push list does not wait for the binding's first request.
  PushManager::instance().loadPushMessagesList();
}

void AppDelegate::startUpBinDing() {
  // Cancelled first so that repeated WiFi events never leave two binding timers running. If the
  // network is not the portal's, the call ends with no timer at all.
  cancelBingding();
  if (!needBinding()) return;
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // kBindingInterval is cast to whole seconds, so 15 gives a 15-second repeat. The timer holds
  // only a weak reference, and each tick sends one binding request until a reply cancels it.
  bingDingTimer_ = platform::Timer::scheduledTimer(std::chrono::seconds(static_cast<int>(kBindingInterval)), true,
                                                   [weak](platform::Timer&) {
                                                     if (auto self = weak.lock()) self->establishAssociation();
                                                   });
  bingDingTimer_->fire();
}

bool AppDelegate::needBinding() const {
  const std::string name = DeviceHelper::currentWifiSSIDName();
  // Only the SSID is upper-cased, so the match relies on kProductName being written in capitals.
  // An empty or unreadable name never needs binding.
  return !name.empty() && upper(name).find(kProductName) != std::string::npos;
}

void AppDelegate::establishAssociation() {
  // Checked again on every tick, because the device may have left the portal's WiFi since the
  // timer started.
  if (!needBinding()) return;
  Json fields = Json::object();
  const Json portal = InterfaceManager::clientFields();
  fields["ukey"] = portal["ukey"];
  fields["key"] = portal["key"];
  fields["ucode"] = portal["ucode"];
  fields["cip"] = DeviceHelper::getIPAddress();
  fields["cuuid"] = DeviceUDID::UDID();
  fields["rmac"] = DeviceHelper::currentWifiSSID();
  fields["v"] = DeviceHelper::getAppVersion();
  auto& client = CKHttpClient::defaultHttpClient();
  net::HttpRequest request(net::HttpMethod::Post, InterfaceManager::apiBase() + "/binding");
  request.body = net::JsonBody(fields);
  request.headers.set("Accept", "application/json");
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  client.send(std::move(request), [weak](net::HttpResult result) {
    auto self = weak.lock();
    if (!self || !result) return;
    // The reply text is wrapped as the value of "body" so that the response model can parse any
    // JSON value. A failed send, an unparsable reply or a body that is not an object returns
    // early, and the timer keeps retrying.
    auto wrapper = RespondModel::fromText("{\"body\":" + result.reply().body + "}");
    if (!wrapper || !wrapper->body || !wrapper->body->is_object()) return;
    const Json& body = *wrapper->body;
    // A body without an error object or without an error code counts as code 0, and so as bound.
    // The code may come as a number (403.7 truncates to 403) or as numeric text ("0" gives 0). Any
    // nonzero code leaves the timer running for another try in 15 seconds.
    long code = 0;
    if (auto error = body.find("error"); error != body.end() && error->is_object()) {
      if (auto value = error->find("code"); value != error->end()) {
        if (value->is_number()) {
          code = static_cast<long>(value->get<double>());
        } else if (value->is_string()) {
          code = platform::number_text::intValue(value->get_ref<const std::string&>());
        }
      }
    }
    if (code == 0) self->cancelBingding();
  });
}

void AppDelegate::cancelBingding() {
  // Only a still-valid timer is invalidated, but the pointer is always cleared, so bingDingTimer()
  // reads null after any cancel.
  if (bingDingTimer_ && bingDingTimer_->isValid()) bingDingTimer_->invalidate();
  bingDingTimer_.reset();
}

void AppDelegate::checkWhetherAssociation() {
  const auto config = UserManager::instance().configModel();
  if (!config || !config->redirectpage) return;
  net::HttpRequest request(net::HttpMethod::Get, *config->redirectpage + "?cuuid=" + DeviceUDID::UDID() +
                                                     "&v=" + DeviceHelper::getAppVersion());
  request.headers.set("Content-Type", "text/html");
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  CKHttpClient::defaultHttpClient().send(std::move(request), [weak](net::HttpResult result) {
    auto self = weak.lock();
    // The redirect page's answer ends the binding only when it is exactly "ok" in any letter case;
    // any other text, or a failed request, leaves the timer running.
    if (self && result && upper(result.reply().body) == "OK") self->cancelBingding();
  });
}
