/*
 * Answers the app's questions about the device from a DeviceProfile held under one mutex, and
 * about network interfaces from an InterfaceTable, either one set by the program or a system table
 * shared by every Device. Readers take the lock, copy one field out and return it. Profile changes
 * go through updateProfile, which swaps in a whole edited copy. It then works out whether
 * reachability or the reported proximity state moved, and posts the matching notifications only
 * after the lock is released. The interface queries take the table once and call it without
 * holding the lock.
 */
#include "platform/device/Device.h"

#include <algorithm>

#include "platform/device/UUID.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"

namespace platform {
namespace {

// The model the system reports for a hardware identifier, when the profile does not name one. The simulator
// calls itself after the idiom it runs in.
std::string modelOf(const DeviceProfile& profile) {
  const std::string_view machine = profile.machine;
  const bool pad = profile.interfaceIdiom == UserInterfaceIdiom::Pad;
  if (machine.starts_with("iPhone")) return "iPhone";
  if (machine.starts_with("iPod")) return "iPod touch";
  if (machine.starts_with("iPad")) return "iPad";
  // Names ending in "86", and "x86_64", are taken as the simulator: "i386" with the Phone idiom
  // gives "iPhone Simulator". Any other unknown name falls back to the idiom alone.
  if (machine.ends_with("86") || machine == "x86_64") return pad ? "iPad Simulator" : "iPhone Simulator";
  return pad ? "iPad" : "iPhone";
}

}  // namespace

// Each Process holds its own Device; this returns the one of the current process.
Device& Device::current() { return Process::current().singleton<Device>(); }

// The vendor identifier made here stays fixed for the life of this Device and stands in whenever
// the profile gives none.
Device::Device() : ownVendorIdentifier_(makeUUIDString()) {}

// A full copy taken under the lock, so later changes never reach the caller's value.
DeviceProfile Device::profile() const {
  std::lock_guard lock(mutex_);
  return profile_;
}

void Device::setProfile(DeviceProfile profile) {
  // The lambda runs under the lock inside updateProfile, so the new profile replaces the old in
  // one step and the usual notifications still follow.
  updateProfile([&](DeviceProfile& current) { current = std::move(profile); });
}

void Device::updateProfile(const std::function<void(DeviceProfile&)>& change) {
  bool reachabilityChanged = false;
  bool proximityChanged = false;
  {
    std::lock_guard lock(mutex_);
    // The change is applied to a copy: if it throws, profile_ is left as it was.
    DeviceProfile changed = profile_;
    change(changed);
    reachabilityChanged = changed.reachability != profile_.reachability;
    // Read before the assignment, from the old profile and the old monitoring flag, so the
    // comparison below catches changes to both proximityNear and the sensor flag.
    const bool wasNear = proximityStateLocked();
    profile_ = std::move(changed);
    // A device that has lost its sensor cannot go on monitoring.
    if (!profile_.hasProximitySensor) proximityMonitoring_ = false;
    // Example: monitoring on and proximityNear true; a change that removes the sensor turns
    // monitoring off, so the state goes from true to false and a change is announced.
    proximityChanged = proximityStateLocked() != wasNear;
  }
  // Outside the lock: observers read the profile.
  if (reachabilityChanged) NotificationCenter::defaultCenter().post(kReachabilityDidChange);
  if (proximityChanged) announceProximityChange();
}

void Device::announceProximityChange() {
  // Posting is handed to the main thread so observers get this notification there, whatever thread
  // changed the state.
  dispatch::onMainThread([] { NotificationCenter::defaultCenter().post(kProximityStateDidChange); });
}

void Device::setProximityMonitoringEnabled(bool enabled) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    const bool wasNear = proximityStateLocked();
    // Enabling on a device without the sensor leaves monitoring off. Example: proximityNear true
    // and monitoring off; enabling turns the state from false to true and posts.
    proximityMonitoring_ = enabled && profile_.hasProximitySensor;
    changed = proximityStateLocked() != wasNear;
  }
  if (changed) announceProximityChange();
}

bool Device::isProximityMonitoringEnabled() const {
  std::lock_guard lock(mutex_);
  return proximityMonitoring_;
}

bool Device::proximityState() const {
  std::lock_guard lock(mutex_);
  return proximityStateLocked();
}

NetworkReachability Device::reachability() const {
  std::lock_guard lock(mutex_);
  return profile_.reachability;
}

void Device::setInterfaceTable(std::shared_ptr<const InterfaceTable> table) {
  std::lock_guard lock(mutex_);
  interfaces_ = std::move(table);
}

std::shared_ptr<const InterfaceTable> Device::interfaceTable() const {
  std::lock_guard lock(mutex_);
  // The program's table wins; otherwise every Device shares one system table, built on first use
  // as a function-local static, which C++ initialises once even with racing threads.
  if (interfaces_) return interfaces_;
  static const auto system = std::make_shared<const SystemInterfaceTable>();
  return system;
}

std::optional<std::string> Device::systemValue(std::string_view name) const {
  std::lock_guard lock(mutex_);
  // hw.machine always comes from the profile's machine field, never from systemValues.
  if (name == "hw.machine") return profile_.machine;
  if (auto it = profile_.systemValues.find(name); it != profile_.systemValues.end()) return it->second;
  return std::nullopt;
}

std::string Device::model() const {
  std::lock_guard lock(mutex_);
  // An explicit model in the profile wins over the name derived by modelOf.
  return profile_.model ? *profile_.model : modelOf(profile_);
}

std::string Device::systemName() const {
  std::lock_guard lock(mutex_);
  return profile_.systemName;
}

std::string Device::systemVersion() const {
  std::lock_guard lock(mutex_);
  return profile_.systemVersion;
}

std::string Device::identifierForVendor() const {
  std::lock_guard lock(mutex_);
  return profile_.identifierForVendor.value_or(ownVendorIdentifier_);
}

UserInterfaceIdiom Device::userInterfaceIdiom() const {
  std::lock_guard lock(mutex_);
  return profile_.interfaceIdiom;
}

DeviceSize Device::screenBounds() const {
  std::lock_guard lock(mutex_);
  return profile_.screenBounds;
}

double Device::screenScale() const {
  std::lock_guard lock(mutex_);
  return profile_.screenScale;
}

std::optional<DeviceSize> Device::screenCurrentMode() const {
  std::lock_guard lock(mutex_);
  return profile_.screenMode;
}

std::string Device::wifiInterfaceName() const {
  std::lock_guard lock(mutex_);
  return profile_.wifiInterface;
}

std::vector<std::string> Device::supportedInterfaces() const {
  std::lock_guard lock(mutex_);
  return profile_.supportedInterfaces;
}

std::optional<NetworkInfo> Device::currentNetworkInfo(std::string_view interface) const {
  std::lock_guard lock(mutex_);
  if (auto it = profile_.currentNetworks.find(interface); it != profile_.currentNetworks.end()) return it->second;
  return std::nullopt;
}

std::optional<std::vector<std::string>> Device::ipv4Addresses(std::string_view interface) const {
  std::vector<std::string> addresses;
  {
    std::lock_guard lock(mutex_);
    // Profile addresses come first. The lock is released before interfaceTable(), which takes
    // mutex_ itself and would otherwise lock it a second time.
    if (auto it = profile_.ipv4Addresses.find(interface); it != profile_.ipv4Addresses.end()) addresses = it->second;
  }
  const InterfaceListing listing = interfaceTable()->list();
  if (listing.failure) return addresses.empty() ? std::nullopt : std::optional(addresses);
  for (const auto& entry : listing.entries) {
    // System entries are appended after the profile ones, with no check for duplicates.
    if (entry.family == AddressFamily::IPv4 && entry.name == interface) addresses.push_back(entry.address);
  }
  return addresses;
}

HardwareAddressResult Device::hardwareAddress(std::string_view interface) const {
  // One table snapshot serves both the index check and the listing, even if setInterfaceTable runs
  // meanwhile.
  const auto table = interfaceTable();
  HardwareAddressResult result;
  // An index of zero is taken to mean the interface does not exist, and this is reported before
  // the list is read.
  if (table->index(interface) == 0) {
    result.failure = HardwareAddressFailure::NoSuchInterface;
    return result;
  }
  const InterfaceListing listing = table->list();
  if (listing.failure) {
    // Only OutOfMemory keeps its own reason; any other listing failure becomes ListUnreadable.
    result.failure = *listing.failure == InterfaceListFailure::OutOfMemory ? HardwareAddressFailure::OutOfMemory
                                                                           : HardwareAddressFailure::ListUnreadable;
    return result;
  }
  // The first link-family entry with the interface's name supplies the address; an interface that
  // exists but lists none gives NoLinkEntry.
  const auto link = std::find_if(listing.entries.begin(), listing.entries.end(), [&](const InterfaceAddress& entry) {
    return entry.family == AddressFamily::Link && entry.name == interface;
  });
  if (link == listing.entries.end()) {
    result.failure = HardwareAddressFailure::NoLinkEntry;
    return result;
  }
  result.address = link->hardwareAddress;
  return result;
}

}  // namespace platform
