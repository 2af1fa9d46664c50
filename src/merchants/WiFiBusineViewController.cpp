#include "merchants/WiFiBusineViewController.h"

#include "core/network/NetworkStatus.h"
#include "core/session/DeviceHelper.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

void WiFiBusineViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  networkLabel_ = std::make_shared<ui::Label>();
  networkLabel_->setFrame(ui::Rect(0, 200, view()->bounds().size.width, 24));
  networkLabel_->setTextAlignment(ui::TextAlignment::Center);
  networkLabel_->setAccessibilityIdentifier("business.network");
  view()->addSubview(networkLabel_);
  std::weak_ptr<ui::ViewController> weak = shared_from_this();
  // The application delegate observes the same notification from start-up on, so its status is written first.
  reachabilityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::net::Reachability::kReachabilityChangedNotification, [weak](const platform::Notification&) {
        platform::Process::current().mainLoop().post([weak] {
          if (auto self = std::static_pointer_cast<WiFiBusineViewController>(weak.lock())) self->reachabilityChanged();
        });
      });
  reachabilityChanged();
}

void WiFiBusineViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey("isFirstLaunch")) defaults.setBool(false, "isFirstLaunch");
  reachabilityChanged();
}

void WiFiBusineViewController::reachabilityChanged() {
  if (!networkLabel_) return;
  switch (NetworkStatus::current()) {
    case NetworkStatus::kWiFi:
      networkLabel_->setText(DeviceHelper::currentWifiSSIDName());
      break;
    case NetworkStatus::kCellular:
      networkLabel_->setText("当前使用数据流量");
      break;
    default:
      networkLabel_->setText("无网络连接，请检查网络设置");
      break;
  }
}
