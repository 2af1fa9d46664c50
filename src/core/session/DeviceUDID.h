// The device identifier's public face, and the identifier methods of earlier versions of the app, which
// nothing calls any more. The keychain methods report failure by their answer and a log line; they never
// throw. Any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/keychain/Keychain.h"

class DeviceUDID {
 public:
  // The identifier that the whole app uses (DYUDID's).
  static std::string UDID();

  // These two keep the names of their selectors, leading underscore and all.
  static std::string _UDID_iOS6();  // NOLINT(bugprone-reserved-identifier)
  // The identifier for this vendor, as UUID text.
  static std::string _UDID_iOS7();  // NOLINT(bugprone-reserved-identifier)
  // The WiFi interface's hardware address as "XX:XX:XX:XX:XX:XX", or the text of the step that failed.
  static std::string getMacAddress();

  // The item described "UUID" with the generic attribute "UUID" in the app's access group, or none.
  static std::optional<platform::KeychainItem> getUDIDFromKeyChain();
  // Stores the text as that item's data: updates the item when there is one, else adds it.
  static bool settUDIDToKeyChain(const std::string& udid);
  // Removes every item with the generic attribute "UUID", whatever its access group.
  static bool removeUDIDFromKeyChain();
  static bool updateUDIDInKeyChain(const std::string& udid);
};
