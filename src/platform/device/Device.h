// The phone the app runs on, as the app's code asks about it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/device/InterfaceTable.h"

namespace platform {

class Process;

enum class HardwareAddressFailure { NoSuchInterface, ListUnreadable, OutOfMemory, NoLinkEntry };

// The link-layer address of an interface, or why there is none.
struct HardwareAddressResult {
  std::vector<uint8_t> address;
  std::optional<HardwareAddressFailure> failure;
};

// One per Process. Facts the phone knows of itself come from the device profile, facts Linux has (interface
// addresses) from the system. Nothing is cached: every read sees the profile and the interfaces as they are at
// that moment, so a test or the program may change them at any time. A fact the system would not give is
// reported as missing. Any thread; every result is the caller's own copy.
class Device {
 public:
  static Device& current();

  // Posted, synchronously on the changing thread, when a profile change alters the reachability; the
  // reachability monitor turns it into its own change notification on the main loop.
  static constexpr const char* kReachabilityDidChange = "platform.DeviceReachabilityDidChange";

  // Posted on the main thread whenever the proximity state that the device reports changes: when monitoring is
  // on and something comes near the sensor or leaves it, and when monitoring is turned on or off while something
  // is near.
  static constexpr const char* kProximityStateDidChange = "UIDeviceProximityStateDidChangeNotification";

  DeviceProfile profile() const;
  NetworkReachability reachability() const;
  void setProfile(DeviceProfile profile);
  // Changes the profile in one step, with no reader seeing half of the change. `change` must not call back
  // into the Device.
  void updateProfile(const std::function<void(DeviceProfile&)>& change);
  // Null: the machine's own interfaces.
  void setInterfaceTable(std::shared_ptr<const InterfaceTable> table);

  // Monitoring stays off on a device without the sensor, as the platform's does; a caller asks afterwards.
  void setProximityMonitoringEnabled(bool enabled);
  bool isProximityMonitoringEnabled() const;
  // True while monitoring is on and something is near the sensor.
  bool proximityState() const;

  // The named system value ("hw.machine" and the like); none for a name the system does not know.
  std::optional<std::string> systemValue(std::string_view name) const;
  std::string model() const;
  std::string systemName() const;
  std::string systemVersion() const;
  std::string identifierForVendor() const;
  UserInterfaceIdiom userInterfaceIdiom() const;

  DeviceSize screenBounds() const;
  double screenScale() const;
  std::optional<DeviceSize> screenCurrentMode() const;

  std::string wifiInterfaceName() const;
  std::vector<std::string> supportedInterfaces() const;
  // None when the interface reports no current network.
  std::optional<NetworkInfo> currentNetworkInfo(std::string_view interface) const;

  // The IPv4 addresses of the interface in the order the system lists them (empty when it has none); none
  // when the list cannot be read.
  std::optional<std::vector<std::string>> ipv4Addresses(std::string_view interface) const;
  HardwareAddressResult hardwareAddress(std::string_view interface) const;

 private:
  friend class Process;
  Device();

  std::shared_ptr<const InterfaceTable> interfaceTable() const;
  // Precondition: mutex_ held.
  bool proximityStateLocked() const { return proximityMonitoring_ && profile_.proximityNear; }
  static void announceProximityChange();

  mutable std::mutex mutex_;
  DeviceProfile profile_;
  const std::string ownVendorIdentifier_;
  std::shared_ptr<const InterfaceTable> interfaces_;
  bool proximityMonitoring_ = false;
};

}  // namespace platform
