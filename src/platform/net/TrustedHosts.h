// The service's own web hosts, the setting "WEB_TRUSTED_HOSTS": entries separated by commas or blanks (line breaks
// too, as every list of origins is read: WebAddress.h's originsListed), each a host with an optional port and an
// optional scheme in front, letter case ignored:
//   "m.velmo.example"                 http at port 80 and https at port 443, the host and the names under it
//   "m.velmo.example:8443"            http or https at port 8443
//   "http://127.0.0.1:48540"          http at port 48540 only
// An IPv6 address stands in brackets ("[::1]:8080"). A host without a port is trusted at its scheme's own port
// only: another port of the same host is another program, which may belong to anyone on the machine. An entry
// is read as a page's address is (WebAddress.h); one of any other form (another scheme, a port that is no number
// from 1 to 65535, a path) trusts nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

struct TrustedHost {
  // "http" or "https"; empty for both.
  std::string scheme;
  // As WebAddress::host: lower case, an IPv6 address with its brackets, a final dot kept.
  std::string host;
  // None: the port of the page's scheme.
  std::optional<int> port;
};

// The entries of a "WEB_TRUSTED_HOSTS" value, in their order, those of no valid form left out.
std::vector<TrustedHost> trustedHostsOf(std::string_view setting);
// The entries of the current Process's setting.
std::vector<TrustedHost> trustedHosts();

// Whether the address is a page of the service's own: read as plainWebAddressOf reads it (WebAddress.h), as the
// HTTP layer will load it, its scheme, host and port are those of an entry of the current Process's setting,
// where an entry without a port stands for its scheme's own port. A host is the service's when it is a trusted
// name or lies under one, label by label ("a.example.com" under "example.com", never "evilexample.com"); a
// trusted address literal (an IP address) stands only for itself. A page of a former origin of the service is
// judged at the address it is loaded from (FormerOrigins.h).
bool isServicePage(std::string_view address);

}  // namespace platform::net
