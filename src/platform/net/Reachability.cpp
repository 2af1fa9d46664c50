/*
 * Reports the device's current reachability and, while started, turns the device's
 * reachability-change notification into this class's own notification, posted on the main loop.
 */
#include "platform/net/Reachability.h"

#include "platform/device/Device.h"
#include "platform/runtime/Dispatch.h"

namespace platform::net {

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  // The constructor is private, so make_shared cannot reach it; a shared_ptr owner is needed for
  // weak_from_this in startNotifier.
  return std::shared_ptr<Reachability>(new Reachability());
}

NetworkReachability Reachability::currentReachabilityStatus() const { return Device::current().reachability(); }

bool Reachability::startNotifier() {
  std::lock_guard lock(mutex_);
  notifying_ = true;
  // Weak, so the registered observer does not keep this object alive; a destroyed monitor posts
  // nothing.
  std::weak_ptr<Reachability> weak = weak_from_this();
  observer_ =
      NotificationCenter::defaultCenter().addObserver(Device::kReachabilityDidChange, [weak](const Notification&) {
        // Announced on the main loop, whichever thread changed the network.
        dispatch::main().async([weak] {
          // Read when the main loop runs the block, so a change queued before stopNotifier() is
          // dropped.
          if (auto self = weak.lock(); self && self->notifying_) {
            NotificationCenter::defaultCenter().post(kReachabilityChangedNotification);
          }
        });
      });
  // Always reports success.
  return true;
}

void Reachability::stopNotifier() {
  std::lock_guard lock(mutex_);
  // Cleared before the observer goes, so changes already dispatched find it false.
  notifying_ = false;
  observer_.reset();
}

}  // namespace platform::net
