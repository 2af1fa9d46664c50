#include <httplib.h>

#include <mutex>
#include <optional>
#include <string>

#include "devserver/DevServerState.h"
#include "platform/json/Json.h"

namespace devserver {

std::string fieldText(const platform::Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Asker askingUser(ServerState& state, const httplib::Request& request) {
  // The token is looked up under the lock of its own; the account it names is read under the one kept.
  const auto phone = tokenOwner(state, request);
  Asker asker{std::unique_lock(state.mutex), std::nullopt};
  if (!phone) return asker;
  for (const auto& account : state.world["accounts"]) {
    if (fieldText(account, "phone") == *phone) {
      asker.userId = fieldText(account, "userId");
      break;
    }
  }
  return asker;
}

}  // namespace devserver
