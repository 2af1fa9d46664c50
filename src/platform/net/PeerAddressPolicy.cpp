/*
 * Decides whether a socket address or a numeric address text is public by masking it against a
 * table of non-public IPv4 blocks and a few IPv6 rules. IPv6 forms that carry an IPv4 address are
 * judged by that address. It also builds the sorted, de-duplicated "host:port" origins of the
 * service. These come from the current settings and trusted hosts, read anew on each call.
 */
#include "platform/net/PeerAddressPolicy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/net/TrustedHosts.h"
#include "platform/net/WebAddress.h"
#include "platform/settings/Settings.h"

namespace platform::net::peer_address_policy {
namespace {

// The settings that hold the service's own addresses.
constexpr const char* kServiceAddressSettings[] = {
    "ROUTER_BASE_URL",    "ROUTER_UPLOAD_URL",      "APP_SERVER_BASE_URL", "IP_GEO_BASE_URL",
    "PUSH_PAGE_BASE_URL", "BINDING_CHECK_BASE_URL", "OFFICIAL_SITE_URL",   "MERCHANT_SITE_URL",
};

// A CIDR block: an address is in it when its first `prefix` bits match `network`, in host byte
// order.
struct Range {
  uint32_t network;
  int prefix;
};

// IANA's special-purpose IPv4 ranges that do not reach the public internet.
constexpr Range kNotPublicV4[] = {
    {0x00000000, 8},   // "this network"
    {0x0A000000, 8},   // private
    {0x64400000, 10},  // shared (carrier-grade NAT)
    {0x7F000000, 8},   // loopback
    {0xA9FE0000, 16},  // link-local
    {0xAC100000, 12},  // private
    {0xC0000000, 24},  // protocol assignments
    {0xC0000200, 24},  // documentation
    {0xC0A80000, 16},  // private
    {0xC6120000, 15},  // benchmarking
    {0xC6336400, 24},  // documentation
    {0xCB007100, 24},  // documentation
    {0xE0000000, 4},   // multicast
    {0xF0000000, 4},   // reserved, broadcast
};

// Public unless the address falls in one of kNotPublicV4's blocks; `address` must be in host byte
// order.
bool isPublicV4(uint32_t address) {
  return std::none_of(std::begin(kNotPublicV4), std::end(kNotPublicV4), [&](const Range& range) {
    // Prefix 0 would shift by 32, which is undefined for a 32-bit value, so it gets mask 0.
    // Example: prefix 10 gives ~0 << 22 = 0xFFC00000, and 0x64400001 & mask = 0x64400000 matches
    // {0x64400000, 10}.
    const uint32_t mask = range.prefix == 0 ? 0 : ~uint32_t{0} << (32 - range.prefix);
    return (address & mask) == range.network;
  });
}

// Reads four bytes from `offset` as a big-endian number in host order; offset 12 gives the
// address's last 32 bits.
uint32_t v4At(const in6_addr& address, int offset) {
  const uint8_t* b = address.s6_addr + offset;
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

bool isPublicV6(const in6_addr& address) {
  const uint8_t* b = address.s6_addr;
  // ::ffff:a.b.c.d reaches the same host as its IPv4 form, so it must not slip past the IPv4
  // table.
  if (IN6_IS_ADDR_V4MAPPED(&address)) return isPublicV4(v4At(address, 12));
  // NAT64's well-known prefix 64:ff9b::/96 carries an IPv4 address too.
  static constexpr uint8_t kNat64[12] = {0x00, 0x64, 0xff, 0x9b};
  // kNat64 lists four bytes and the other eight of its twelve are zero-initialised, so this
  // compares the whole 96-bit prefix.
  if (std::equal(b, b + 12, kNat64)) return isPublicV4(v4At(address, 12));
  // Only global unicast (2000::/3) reaches the internet; within it, documentation (2001:db8::/32) and the
  // IETF protocol block 2001::/23 (Teredo, benchmarking, ORCHID) do not.
  if ((b[0] & 0xE0) != 0x20) return false;
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0d && b[3] == 0xb8) return false;
  // 2001::/23 fixes the first 23 bits, so the third byte's top seven bits are zero: b[2] is 0x00
  // or 0x01.
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] < 0x02) return false;
  return true;
}

}  // namespace

bool isPublic(const sockaddr* address) {
  // A null address counts as not public.
  if (!address) return false;
  if (address->sa_family == AF_INET) {
    // s_addr is in network order; ntohl brings it to the host order the range table is written in.
    return isPublicV4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) return isPublicV6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
  return false;
}

bool isPublic(std::string_view numericAddress) {
  // Copied because inet_pton needs a NUL-terminated string, which a string_view need not be.
  const std::string text(numericAddress);
  in_addr v4{};
  // inet_pton returns 1 only on a full parse, so a host name, or text with a port, fails both
  // parses and is not public.
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return isPublicV4(ntohl(v4.s_addr));
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return isPublicV6(v6);
  return false;
}

std::string originOf(std::string_view url) {
  const auto address = webAddressOf(url);
  // An address webAddressOf cannot read gives an empty origin, which serviceOrigins skips.
  return address ? address->host + ":" + std::to_string(address->port) : std::string();
}

std::vector<std::string> serviceOrigins() {
  std::vector<std::string> origins;
  auto& settings = Settings::shared();
  for (const char* name : kServiceAddressSettings) {
    // Unset or unreadable settings give an empty origin and are left out.
    if (std::string origin = originOf(settings.value(name)); !origin.empty()) origins.push_back(std::move(origin));
  }
  for (const TrustedHost& trusted : trustedHosts()) {
    // A trusted host with no scheme is added once for each scheme. With an explicit port, say
    // 8443, both passes add the same "host:8443", and the de-duplication below leaves one.
    for (const std::string scheme : {"https", "http"}) {
      if (!trusted.scheme.empty() && trusted.scheme != scheme) continue;
      origins.push_back(trusted.host + ":" + std::to_string(trusted.port.value_or(*defaultPortOf(scheme))));
    }
  }
  // std::unique drops only adjacent duplicates, so the list is sorted first.
  std::sort(origins.begin(), origins.end());
  origins.erase(std::unique(origins.begin(), origins.end()), origins.end());
  return origins;
}

}  // namespace platform::net::peer_address_policy
