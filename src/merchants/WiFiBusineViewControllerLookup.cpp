// The WiFi-business screen's lookups: which merchant to show, from the joined router or the device's position,
// and what the network state changes of that.
#include <algorithm>
#include <chrono>

#include "Utils/NotificationNames.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceHelper.h"
#include "merchants/ChatGetHotChatModel.h"
#include "merchants/DoNetBusinessModel.h"
#include "merchants/WiFiBusineViewController.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "views/CustomToastView.h"

namespace {

// The store query's method for the one store nearest to a position; its first page holds it first.
constexpr int kNearestStoreMethod = 1;
constexpr int kFirstPage = 1;
// A router lookup that fails with this anywhere in its message found the router, but no merchant behind it.
constexpr const char* kNoBoundMerchantText = "没有绑定商户";
constexpr auto kPositionRetryInterval = std::chrono::seconds(1);

// Runs `act` on the screen on the main loop's next turn, if the screen is still there.
void later(const std::weak_ptr<WiFiBusineViewController>& weak, void (WiFiBusineViewController::*act)()) {
  platform::Process::current().mainLoop().post([weak, act] {
    if (auto self = weak.lock()) ((*self).*act)();
  });
}

}  // namespace

void WiFiBusineViewController::initData() {
  businessManager_ = &WiFiBusinessManager::shareInstance();
  auto weak = weakSelf();
  // The application delegate observes the same notification from start-up on and writes the status first; the
  // handler runs a turn later all the same, so it never depends on the order of the observers.
  reachabilityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::net::Reachability::kReachabilityChangedNotification,
      [weak](const platform::Notification&) { later(weak, &WiFiBusineViewController::reachabilityChanged); });
  observeRefreshes();
  CustomToastView::toast("即将为您推荐优质商户...");
  if (businessManager_->isConnectedVelMoWifi()) {
    getWifiBusinessInfo();
  } else {
    getHotChat();
  }
}

void WiFiBusineViewController::getWifiBusinessInfo() {
  std::string router = DeviceHelper::currentWifiSSID();
  router.erase(std::remove(router.begin(), router.end(), ':'), router.end());
  auto weak = weakSelf();
  InterfaceManager::getBusinessInfoWithRMac(
      router, [weak](bool success, std::optional<std::string> message, ReplyObject reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!success) {
          // Only a router without a merchant is worth the nearest store; any other failure (a timeout, a
          // server fault) keeps what the screen shows, silently.
          if (message && message->find(kNoBoundMerchantText) != std::string::npos) self->getHotChat();
          return;
        }
        auto merchant = reply.as<DoNetBusinessModel>();
        if (!merchant) {
          self->getHotChat();
          return;
        }
        const auto before = self->businessManager_->businessID();
        self->businessManager_->setConnectBusiness(std::move(merchant));
        self->businessManager_->setShowConnectedBusiness(true);
        self->refreshBusinessInfo();
        self->markAnotherMerchant(before);
        self->getChatLog();
        self->getBusinessTicket();
      });
}

void WiFiBusineViewController::getHotChat() {
  auto& location = BaiduLocationManager::instance();
  // A longitude of exactly 0 is how the location singleton says it has no fix of this run yet.
  if (location.userLongitude() == 0) {
    waitForPosition();
    return;
  }
  stopWaitingForPosition();
  auto weak = weakSelf();
  InterfaceManager::chatGetHotChatWithMethodId(kNearestStoreMethod, location.userLongitude(), location.userLatitude(),
                                               kFirstPage, [weak](bool, std::optional<std::string>, ReplyObject reply) {
                                                 auto self = weak.lock();
                                                 if (!self) return;
                                                 // A reply that lists stores is taken even when it also reports an
                                                 // error; no store, no change.
                                                 auto stores = reply.as<ChatGetHotChatModel>();
                                                 if (!stores || stores->dtoList.empty()) return;
                                                 auto store =
                                                     std::make_shared<ChatGroupSayData>(stores->dtoList.front());
                                                 const auto before = self->businessManager_->businessID();
                                                 self->businessManager_->setLocationStore(store);
                                                 self->businessManager_->setCurrentStore(std::move(store));
                                                 self->refreshBusinessInfo();
                                                 self->markAnotherMerchant(before);
                                                 self->getChatLog();
                                                 self->getBusinessTicket();
                                               });
}

// The device's first fix is announced when its place is known (or could not be named: the fix itself stands
// either way), so the lookup waits for that rather than asking every second for as long as the app runs. A
// few early checks cover a fix that came without either notice.
void WiFiBusineViewController::waitForPosition() {
  auto weak = weakSelf();
  if (!positionObserver_.isActive()) {
    auto located = [weak](const platform::Notification&) {
      platform::Process::current().mainLoop().post([weak] {
        auto self = weak.lock();
        if (self && self->isWaitingForPosition()) self->getHotChat();
      });
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    positionObserver_ = center.addObserver(kNotificationGetCurrentLocation, located);
    positionFailObserver_ = center.addObserver(kNotificationGetCurrentLocationFail, located);
  }
  if (positionRetry_.isPending() || positionRetries_ >= kPositionRetryLimit) return;
  ++positionRetries_;
  positionRetry_ = platform::Process::current().mainLoop().postAfter(kPositionRetryInterval, [weak] {
    auto self = weak.lock();
    if (self && self->isWaitingForPosition()) self->getHotChat();
  });
}

void WiFiBusineViewController::stopWaitingForPosition() {
  positionObserver_.reset();
  positionFailObserver_.reset();
  positionRetry_.cancel();
  positionRetries_ = 0;
}

void WiFiBusineViewController::reachabilityChanged() {
  // The router's merchant, once shown, stays until the user picks another store: moving between the
  // service's networks asks nothing.
  if (showNetworkState() && !businessManager_->showConnectedBusiness()) getWifiBusinessInfo();
}

bool WiFiBusineViewController::showNetworkState() {
  if (!wifiConnectView_) return false;
  switch (NetworkStatus::current()) {
    case NetworkStatus::kWiFi: {
      const bool serviceWifi = businessManager_->isConnectedVelMoWifi();
      wifiConnectView_->setHidden(false);
      contentTableView_->setHidden(false);
      noNetView_->setHidden(true);
      wifiConnectInfoLabel_->setText(serviceWifi ? "已连接维墨提供的" : "已连接");
      wifiMessageLabel_->setText(DeviceHelper::currentWifiSSIDName());
      return serviceWifi;
    }
    case NetworkStatus::kCellular:
      wifiConnectView_->setHidden(true);
      contentTableView_->setHidden(false);
      noNetView_->setHidden(true);
      wifiMessageLabel_->setText("当前使用数据流量");
      return false;
    case NetworkStatus::kNone:
      wifiConnectView_->setHidden(true);
      contentTableView_->setHidden(true);
      noNetView_->setHidden(false);
      return false;
    default:
      return false;
  }
}
