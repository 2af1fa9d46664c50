// The device identifier: a random UUID made once per keychain and kept in the keychain item "UDID".
#pragma once

#include <string>
#include <string_view>

#include "platform/keychain/Keychain.h"

class DYUDID {
 public:
  // The app's keychain access group, a build setting of the app.
  static constexpr std::string_view kKeychainAccessGroup = "com.velmo.client";
  // The keychain item wrapper's identifier, kept in the item's generic attribute.
  static constexpr std::string_view kKeychainIdentifier = "UDID";

  // Reads the item "UDID" of the app's access group, or starts from an empty one when there is none.
  DYUDID();

  // The identifier this object holds; failing that the item's account, when it is not empty; failing that a
  // new one from `uuid`, written into the item's account at once. The instance form of the selector `UDID`,
  // whose name the class method takes.
  std::string instanceUDID();
  // A new random UUID in canonical text form.
  std::string uuid() const;

  // The one identifier of the whole app: made or read on the first call of the Process and then served from
  // the Process's cache, which is never cleared. Safe when several threads make the first call together.
  // Any thread.
  static std::string UDID();

 private:
  platform::KeychainQuery itemQuery() const;
  // Sets the wrapped item's account and writes the item to the keychain, adding it when it is not there.
  void setAccount(const std::string& account);

  platform::KeychainItem item_;
  std::string UDID_;
};
