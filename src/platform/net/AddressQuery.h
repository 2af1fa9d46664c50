// The query of an address read as it is written, without unescaping it, and the form an address may take in a
// log. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// Where the query of an address starts ("?" included) and where its fragment starts ("#" included); each the
// address's size when it has none.
struct AddressParts {
  size_t query;
  size_t fragment;
};
AddressParts addressPartsOf(std::string_view address);

// The query's pairs as written, split at "&" (an empty pair included).
std::vector<std::string_view> queryPairsOf(std::string_view query);
// A pair's name: what stands before its first "=".
std::string_view queryNameOf(std::string_view pair);

// The address as it may be written to the console, read as it is sent and never unescaped: the user and
// password before a host's "@" replaced by "***", the value of every query field by "***" (a field whose name is
// more than letters, digits and "-._~", or that has no value, by "***" whole), a fragment by "#***", and the path
// from an escaped "?" or "#" on ("%3F", "%23", also escaped again) by "***". Tokens travel in query fields.
std::string redactedAddress(std::string_view address);

}  // namespace platform::net
