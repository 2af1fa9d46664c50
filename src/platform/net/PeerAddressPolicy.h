// Where an address that someone outside supplied may be fetched from. A chat message names its sender's avatar
// and photos by address; fetched as given, one message could make the phone reach its own loopback services or
// its local network as soon as the chat opens. Such addresses are fetched only from public addresses or from
// the service's own hosts (which may well stand on a private network, or on this machine during development
// and tests), as the web container keeps its bridge to the service's pages.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::net::peer_address_policy {

// Whether a connection to `address` reaches the public internet: not this machine, a private, shared,
// link-local, multicast, documentation or otherwise special range (IPv4-mapped and NAT64 IPv6 addresses are
// judged by the IPv4 address in them). Anything but IPv4 and IPv6 is not public.
bool isPublic(const sockaddr* address);
bool isPublic(std::string_view numericAddress);  // "192.168.1.1", "::1"; false for anything else

// The origin of an http or https address as "host:port", its host as WebAddress::host reads it (lower case, a
// final dot kept) and the scheme's port when none is given; empty when it has none.
std::string originOf(std::string_view url);

// The origins of the service's addresses in the current Process's settings (its router, app server, upload,
// page and site addresses) and of the entries of "WEB_TRUSTED_HOSTS" (TrustedHosts.h): each at its own port, or
// at the https and http ports when it names none.
std::vector<std::string> serviceOrigins();

}  // namespace platform::net::peer_address_policy
