// Which hosts may be reached over cleartext http. As phone platforms enforce by default, plain http would carry
// passwords and tokens where anyone on the path can read them, so the HTTP layer sends it only to this
// machine and to the hosts named in the setting "CLEARTEXT_HOSTS" (empty by default: host names separated by
// commas or blanks, letter case ignored). Everything else must use https. A host is judged as the HTTP layer
// reads it (WebAddress.h), and so is each name of the setting.
#pragma once

#include <string_view>

namespace platform::net::cleartext_policy {

inline constexpr std::string_view kHostsSetting = "CLEARTEXT_HOSTS";

// 127.0.0.0/8, ::1 (bracketed or not) and "localhost", letter case ignored. "localhost." is not: libcurl asks
// the resolver for it, as for any name.
bool isLoopbackHost(std::string_view host);

// Whether a transfer to `scheme`://`host` may go ahead, with `host` as WebAddress::host reads it and
// `allowedHosts` in the setting's form. Schemes other than http are not this policy's to judge and pass.
bool permits(std::string_view scheme, std::string_view host, std::string_view allowedHosts);

// The same with the current Process's setting.
bool permits(std::string_view scheme, std::string_view host);

}  // namespace platform::net::cleartext_policy
