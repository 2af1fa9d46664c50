#include "platform/net/FormerOrigins.h"

#include <algorithm>
#include <optional>

#include "platform/net/WebAddress.h"
#include "platform/settings/Settings.h"

namespace platform::net {
namespace {

// Where the authority of an address read by plainWebAddressOf ends: its path, query or fragment begins.
size_t authorityEnd(std::string_view address) {
  const size_t start = address.find("://") + 3;
  return std::min(address.find_first_of("/?#", start), address.size());
}

bool sameOrigin(const WebAddress& a, const WebAddress& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// Whether an entry of the setting names the address's scheme, host and port.
bool isFormerOrigin(const WebAddress& address, std::string_view setting) {
  const auto listed = originsListed(setting);
  return std::any_of(listed.begin(), listed.end(), [&](const NamedOrigin& named) {
    return !named.scheme.empty() && named.address.portWritten && sameOrigin(named.address, address);
  });
}

}  // namespace

std::string currentAddressOf(std::string_view address) {
  auto& settings = Settings::shared();
  const std::string former = settings.value(kFormerOriginsSetting);
  if (former.empty()) return std::string(address);
  // Only an address every reader reads alike: what the HTTP layer would reach is then what was compared.
  const auto at = plainWebAddressOf(address);
  if (!at || !isFormerOrigin(*at, former)) return std::string(address);
  const std::string now = settings.value("APP_SERVER_BASE_URL");
  const auto current = plainWebAddressOf(now);
  if (!current || sameOrigin(*current, *at)) return std::string(address);
  return now.substr(0, authorityEnd(now)) + std::string(address.substr(authorityEnd(address)));
}

}  // namespace platform::net
