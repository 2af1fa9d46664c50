/*
 * Gives the device identifier texts and keeps one keychain item that holds an identifier. The
 * app-wide identifier comes from DYUDID, and the older forms come from the WiFi interface's
 * hardware address or the vendor identifier. The keychain methods address that item by the
 * description and generic attribute "UUID". Storing looks the item up first, then either updates
 * it through a method that looks it up once more, or adds a new item.
 */
#include "core/session/DeviceUDID.h"

#include <cstdio>

#include "core/session/DYUDID.h"
#include "platform/device/Device.h"
#include "platform/runtime/Console.h"

namespace {

constexpr const char* kItemDescription = "UUID";
constexpr const char* kItemGeneric = "UUID";

// The look-up used for finding and updating the item, matched case-insensitively within the app's
// access group; removal builds a looser query of its own.
platform::KeychainQuery legacyItemQuery() {
  platform::KeychainQuery query;
  query.itemDescription = kItemDescription;
  query.generic = kItemGeneric;
  query.accessGroup = std::string(DYUDID::kKeychainAccessGroup);
  query.caseInsensitive = true;
  return query;
}

// The text of the step that failed, which getMacAddress logs and returns in place of an address;
// NoLinkEntry, and any value the switch does not list, gives the message-buffer text.
const char* failureText(platform::HardwareAddressFailure failure) {
  switch (failure) {
    case platform::HardwareAddressFailure::NoSuchInterface:
      return "if_nametoindex failure";
    case platform::HardwareAddressFailure::ListUnreadable:
      return "sysctl mgmtInfoBase failure";
    case platform::HardwareAddressFailure::OutOfMemory:
      return "buffer allocation failure";
    case platform::HardwareAddressFailure::NoLinkEntry:
      break;
  }
  return "sysctl msgBuffer failure";
}

}  // namespace

std::string DeviceUDID::UDID() { return DYUDID::UDID(); }

std::string DeviceUDID::_UDID_iOS6() { return getMacAddress(); }

std::string DeviceUDID::_UDID_iOS7() { return platform::Device::current().identifierForVendor(); }

std::string DeviceUDID::getMacAddress() {
  auto& device = platform::Device::current();
  const auto result = device.hardwareAddress(device.wifiInterfaceName());
  if (result.failure) {
    std::string text = failureText(*result.failure);
    platform::consoleLog("Error: %s", text.c_str());
    return text;
  }
  // The routing table always hands over six bytes; a shorter link address reads as zeros beyond its end.
  unsigned char bytes[6] = {};
  for (size_t i = 0; i < result.address.size() && i < sizeof bytes; ++i) bytes[i] = result.address[i];
  // Seventeen characters for six two-digit groups and five colons, plus the terminator; a byte
  // 0x02 followed by zeros gives "02:00:00:00:00:00".
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                bytes[5]);
  platform::consoleLog("Mac Address: %s", text);
  return text;
}

std::optional<platform::KeychainItem> DeviceUDID::getUDIDFromKeyChain() {
  auto item = platform::Keychain::standard().find(legacyItemQuery());
  // The item's data is the identifier itself and stays out of the log; the line names the item instead.
  if (item) {
    platform::consoleLog("KeyChain Item: %s", item->itemDescription.c_str());
  } else {
    platform::consoleLog("KeyChain Item: %s not found!!!", kItemDescription);
  }
  return item;
}

// Only the add path uses this item; an item already present goes through updateUDIDInKeyChain,
// which builds its own replacement.
bool DeviceUDID::settUDIDToKeyChain(const std::string& udid) {
  platform::KeychainItem item;
  item.itemDescription = kItemDescription;
  item.generic = kItemGeneric;
  item.accessGroup = std::string(DYUDID::kKeychainAccessGroup);
  item.data = udid;
  if (getUDIDFromKeyChain()) {
    updateUDIDInKeyChain(udid);
    return true;
  }
  if (platform::Keychain::standard().add(item) != platform::KeychainStatus::Success) return false;
  platform::consoleLog("Add KeyChain Item Success!!!");
  return true;
}

bool DeviceUDID::removeUDIDFromKeyChain() {
  platform::KeychainQuery query;
  query.generic = kItemGeneric;
  if (platform::Keychain::standard().remove(query) != platform::KeychainStatus::Success) return false;
  platform::consoleLog("delete success!!!");
  return true;
}

bool DeviceUDID::updateUDIDInKeyChain(const std::string& udid) {
  auto& keychain = platform::Keychain::standard();
  const auto query = legacyItemQuery();
  // With no item found, update is never called and the answer is false.
  if (!keychain.find(query)) return false;
  platform::KeychainItem replacement;
  replacement.itemDescription = kItemDescription;
  replacement.generic = kItemGeneric;
  replacement.data = udid;
  if (keychain.update(query, replacement) != platform::KeychainStatus::Success) return false;
  platform::consoleLog("Update KeyChain Item Success!!!");
  return true;
}
