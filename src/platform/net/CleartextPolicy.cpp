/*
 * Decides whether a transfer may use cleartext http. Schemes other than http pass, and so does a
 * loopback host. Otherwise the lower-cased host must equal a bare host name in the allowed list,
 * as parsed by originsListed. The two-argument form reads the setting only for http.
 */
#include "platform/net/CleartextPolicy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>

#include "platform/net/WebAddress.h"
#include "platform/settings/Settings.h"
#include "platform/text/AsciiCase.h"

namespace platform::net::cleartext_policy {

bool isLoopbackHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string name(host);
  if (ascii::lower(name) == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // A v4-mapped address ::ffff:127.x.y.z keeps its IPv4 part in the last four bytes, so byte 12
    // holds the first octet.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

bool permits(std::string_view scheme, std::string_view host, std::string_view allowedHosts) {
  if (ascii::lower(scheme) != "http") return true;
  if (isLoopbackHost(host)) return true;
  const std::string wanted = ascii::lower(host);
  if (wanted.empty()) return false;
  // A name of the list is a host alone, read as a page's host is.
  const auto listed = originsListed(allowedHosts);
  return std::any_of(listed.begin(), listed.end(), [&](const NamedOrigin& named) {
    // An entry with a scheme or a written port names an origin rather than a host, so it never
    // matches here.
    return named.scheme.empty() && !named.address.portWritten && named.address.host == wanted;
  });
}

bool permits(std::string_view scheme, std::string_view host) {
  if (ascii::lower(scheme) != "http") return true;
  return permits(scheme, host, Settings::shared().value(kHostsSetting));
}

}  // namespace platform::net::cleartext_policy
