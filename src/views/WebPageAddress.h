// Reading and building the addresses of the in-app web pages: the percent-unescaped text, the host, whether the
// page belongs to the service, the client query fields, and phone links (the form an
// address may be logged in is platform::net::redactedAddress). Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web_page_address {

// The text with every %XX read as a byte; none when a % starts no two hex digits or the bytes are not UTF-8.
std::optional<std::string> percentUnescaped(std::string_view text);

// The lower-case scheme of an absolute address ("HTTP:" is http); empty for a relative one.
std::string schemeOf(std::string_view address);
// The host and the port of an http or https address, read as the HTTP layer reaches it (platform::net::
// plainWebAddressOf: lower case, a final dot kept); the port the one it names or its scheme's own (80, 443). Empty
// and none when it has no host, its port is no number from 1 to 65535, or its authority is not one that every
// reader reads alike.
std::string hostOf(std::string_view address);
std::optional<int> portOf(std::string_view address);
// Whether the address is a page of the service's own (platform::net::isServicePage): its scheme, host and port,
// read as the HTTP layer will load it, are those of an entry of the setting "WEB_TRUSTED_HOSTS"
// (platform/net/TrustedHosts.h), where an entry without a port stands for its scheme's own port. A host is the
// service's when it is a trusted name or lies under one, label by label ("a.example.com" under "example.com",
// never "evilexample.com"); a trusted address literal (an IP address) stands only for itself.
bool isServicePage(std::string_view address);

// The address with the fields in its query, in their order, each once: a field of the same name already in
// the query is dropped first, and a fragment stays at the end. Values are percent-escaped where they hold
// anything but letters, digits, "-._~" and ":".
std::string withQueryFields(std::string_view address, const std::vector<std::pair<std::string, std::string>>& fields);

// The number of a phone link: an address whose scheme is "tel" (letter case ignored), the number after "tel:"
// or "tel://" made of digits, "+", "-" and blanks only, with at least one digit. None for anything else.
std::optional<std::string> telephoneNumber(std::string_view address);

}  // namespace web_page_address
