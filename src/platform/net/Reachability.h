#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/device/DeviceProfile.h"
#include "platform/runtime/NotificationCenter.h"

namespace platform::net {

// Watches how the device reaches the internet (none, cellular, WiFi), as the device profile says. Once
// started, every change is announced with kReachabilityChangedNotification on the main loop. Any thread.
class Reachability : public std::enable_shared_from_this<Reachability> {
 public:
  static constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

  // A monitor of the general internet connection, no particular host.
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();

  NetworkReachability currentReachabilityStatus() const;
  bool startNotifier();
  void stopNotifier();

 private:
  Reachability() = default;
  std::mutex mutex_;
  ObserverToken observer_;
  std::atomic<bool> notifying_{false};  // a change already on its way is dropped once stopped
};

}  // namespace platform::net
