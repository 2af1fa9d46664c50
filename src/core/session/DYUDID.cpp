/*
 * Gives one device identifier per keychain. The constructor loads the keychain item; instanceUDID
 * serves the item's account, or makes a new UUID and stores it. UDID runs all this once per
 * Process under call_once and then returns the cached text.
 */
#include "core/session/DYUDID.h"

#include <mutex>

#include "platform/device/UUID.h"
#include "platform/runtime/Process.h"

namespace {

struct DYUDIDCache {
  std::once_flag made;
  std::string text;
};

}  // namespace

DYUDID::DYUDID() {
  if (auto found = platform::Keychain::standard().find(itemQuery())) {
    item_ = std::move(*found);
    return;
  }
  // No item exists yet: the wrapper holds only its identifying attributes, so the first
  // instanceUDID makes and stores a new identifier.
  item_.generic = std::string(kKeychainIdentifier);
  item_.accessGroup = std::string(kKeychainAccessGroup);
}

platform::KeychainQuery DYUDID::itemQuery() const {
  platform::KeychainQuery query;
  query.generic = std::string(kKeychainIdentifier);
  query.accessGroup = std::string(kKeychainAccessGroup);
  return query;
}

std::string DYUDID::instanceUDID() {
  if (!UDID_.empty()) return UDID_;
  if (!item_.account.empty()) {
    UDID_ = item_.account;
    return UDID_;
  }
  UDID_ = uuid();
  setAccount(UDID_);
  return UDID_;
}

std::string DYUDID::uuid() const { return platform::makeUUIDString(); }

void DYUDID::setAccount(const std::string& account) {
  item_.account = account;
  auto& keychain = platform::Keychain::standard();
  // A failed write leaves the new identifier in use for this Process only; the next launch makes another.
  if (keychain.update(itemQuery(), item_) == platform::KeychainStatus::ItemNotFound) keychain.add(item_);
}

std::string DYUDID::UDID() {
  auto& cache = platform::Process::current().singleton<DYUDIDCache>();
  // A temporary DYUDID is built only on the first call; later calls return the cached text without
  // touching the keychain.
  std::call_once(cache.made, [&cache] { cache.text = DYUDID().instanceUDID(); });
  return cache.text;
}
