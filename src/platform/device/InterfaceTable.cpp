/*
 * Reads the machine's interface address list and answers interface indexes, for both the system
 * table and a fixed one. SystemInterfaceTable::list walks the linked list from getifaddrs and
 * turns each node into an InterfaceAddress through entryOf. The list is freed when the function
 * returns after a successful read. The system table's index asks the kernel. The fixed table's
 * index counts the distinct names in the order they first appear.
 */
#include "platform/device/InterfaceTable.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace platform {
namespace {

// A null name becomes empty. A node without an address, or with a family not handled here, keeps
// family Other and carries only its name.
InterfaceAddress entryOf(const ifaddrs& raw) {
  InterfaceAddress entry;
  entry.name = raw.ifa_name ? raw.ifa_name : "";
  const sockaddr* address = raw.ifa_addr;
  if (!address) return entry;
  switch (address->sa_family) {
    case AF_INET: {
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const sockaddr_in*>(address);
      if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) entry.address = text;
      entry.family = AddressFamily::IPv4;
      break;
    }
    case AF_INET6: {
      char text[INET6_ADDRSTRLEN] = {};
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
      if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) entry.address = text;
      entry.family = AddressFamily::IPv6;
      break;
    }
    case AF_PACKET: {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
      // The stated length is clamped to the size of the sll_addr array, so a larger sll_halen
      // never reads past it.
      const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
      entry.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
      entry.family = AddressFamily::Link;
      break;
    }
    default:
      break;
  }
  return entry;
}

}  // namespace

unsigned SystemInterfaceTable::index(std::string_view name) const {
  const std::string terminated(name);
  // if_nametoindex would stop at an embedded NUL and could match a different, shorter name, so
  // such a name answers 0.
  if (terminated.size() != std::char_traits<char>::length(terminated.c_str())) return 0;
  return ::if_nametoindex(terminated.c_str());
}

InterfaceListing SystemInterfaceTable::list() const {
  InterfaceListing listing;
  ifaddrs* head = nullptr;
  if (::getifaddrs(&head) != 0) {
    // errno is read at once, before any other call can change it.
    listing.failure = errno == ENOMEM ? InterfaceListFailure::OutOfMemory : InterfaceListFailure::Unreadable;
    return listing;
  }
  // Every entry is a copy, so the list can be freed after the loop.
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(head, &::freeifaddrs);
  for (const ifaddrs* raw = head; raw; raw = raw->ifa_next) listing.entries.push_back(entryOf(*raw));
  return listing;
}

// Example: entries eth0, eth0, lo, en0 give eth0 1, lo 2, en0 3, and any other name 0; the views
// in `seen` point into listing_.
unsigned FixedInterfaceTable::index(std::string_view name) const {
  std::vector<std::string_view> seen;
  for (const auto& entry : listing_.entries) {
    if (std::find(seen.begin(), seen.end(), entry.name) == seen.end()) seen.push_back(entry.name);
    if (entry.name == name) return static_cast<unsigned>(seen.size());
  }
  return 0;
}

}  // namespace platform
