#pragma once

#include <memory>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "views/BaseViewController.h"

// The WiFi-business tab: what the shell relies on of it. Each time it comes on screen it ends the first-launch
// state; it follows reachability after the application delegate has updated the network status, and shows
// the joined network's name, "当前使用数据流量" on cellular, or its no-network view. Main thread.
class WiFiBusineViewController : public BaseViewController {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Reads the app-wide network status and shows it.
  void reachabilityChanged();
  const std::shared_ptr<ui::Label>& networkLabel() const { return networkLabel_; }

 private:
  std::shared_ptr<ui::Label> networkLabel_;
  platform::ObserverToken reachabilityObserver_;
};
