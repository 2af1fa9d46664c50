#include "platform/net/TrustedHosts.h"

#include <algorithm>

#include "platform/net/FormerOrigins.h"
#include "platform/net/WebAddress.h"
#include "platform/settings/Settings.h"

namespace platform::net {
namespace {

// An IP address, in brackets or ending in a number the way a browser reads one: the labels of a name before it
// make another name, which someone else may own.
bool isAddressLiteral(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  return !last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `host` is `trusted` or a name under it, label by label. A plain suffix would let anyone's
// "evilexample.com" pass for "example.com".
bool isHostOrUnder(std::string_view host, std::string_view trusted) {
  if (trusted.empty()) return false;
  if (host == trusted) return true;
  if (isAddressLiteral(trusted) || host.size() <= trusted.size() + 1) return false;
  const std::string_view under = host.substr(0, host.size() - trusted.size() - 1);
  // An empty label (".a.example.com", "a..example.com") is read differently by different resolvers.
  return host.ends_with(trusted) && host[under.size()] == '.' && !under.starts_with('.') && !under.ends_with('.') &&
         under.find("..") == std::string_view::npos;
}

}  // namespace

std::vector<TrustedHost> trustedHostsOf(std::string_view setting) {
  std::vector<TrustedHost> entries;
  for (NamedOrigin& origin : originsListed(setting)) {
    entries.push_back({std::move(origin.scheme), std::move(origin.address.host),
                       origin.address.portWritten ? std::optional<int>(origin.address.port) : std::nullopt});
  }
  return entries;
}

std::vector<TrustedHost> trustedHosts() { return trustedHostsOf(Settings::shared().value("WEB_TRUSTED_HOSTS")); }

bool isServicePage(std::string_view address) {
  // Judged where it is loaded: a page of the service's former origin is loaded from the service (FormerOrigins.h).
  const auto page = plainWebAddressOf(currentAddressOf(address));
  if (!page) return false;
  for (const TrustedHost& trusted : trustedHosts()) {
    if (!trusted.scheme.empty() && trusted.scheme != page->scheme) continue;
    // A host named without a port is trusted at its scheme's own port only.
    if (page->port != trusted.port.value_or(*defaultPortOf(page->scheme))) continue;
    if (isHostOrUnder(page->host, trusted.host)) return true;
  }
  return false;
}

}  // namespace platform::net
