#include "platform/net/AddressQuery.h"

#include <algorithm>
#include <cctype>

namespace platform::net {

namespace {

bool isPlainName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
  });
}

// Where the first escaped "?" or "#" of the text starts, escaped once or more ("%3F", "%253F", ...): a reader
// that unescapes, once or again, takes what follows for a query or a fragment.
size_t escapedDelimiterOf(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t code = i + 1;
    while (text.substr(code, 2) == "25") code += 2;
    const std::string_view hex = text.substr(code, 2);
    if (hex.size() == 2 && ((hex[0] == '3' && (hex[1] == 'f' || hex[1] == 'F')) || (hex[0] == '2' && hex[1] == '3'))) {
      return i;
    }
  }
  return std::string_view::npos;
}

// Where the user information of an address's authority ends (its last "@"); npos when it has none.
size_t userInfoEnd(std::string_view address, size_t& start) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos || address.substr(0, scheme).find_first_of("/?#") != std::string_view::npos) {
    return std::string_view::npos;
  }
  start = scheme + 3;
  const size_t end = std::min(address.find_first_of("/?#", start), address.size());
  const size_t at = address.substr(start, end - start).rfind('@');
  return at == std::string_view::npos ? at : start + at;
}

}  // namespace

AddressParts addressPartsOf(std::string_view address) {
  const size_t fragment = std::min(address.find('#'), address.size());
  const size_t query = std::min(address.substr(0, fragment).find('?'), fragment);
  return {query, fragment};
}

std::vector<std::string_view> queryPairsOf(std::string_view query) {
  std::vector<std::string_view> pairs;
  size_t start = 0;
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    pairs.push_back(query.substr(start, end - start));
    start = end + 1;
  }
  return pairs;
}

std::string_view queryNameOf(std::string_view pair) { return pair.substr(0, std::min(pair.find('='), pair.size())); }

std::string redactedAddress(std::string_view address) {
  const AddressParts parts = addressPartsOf(address);
  std::string_view beforeQuery = address.substr(0, parts.query);
  std::string out;
  // A user and password may stand in an address given on the command line; they are the server's secrets.
  size_t authority = 0;
  if (const size_t at = userInfoEnd(beforeQuery, authority); at != std::string_view::npos) {
    out += beforeQuery.substr(0, authority);
    out += "***";
    beforeQuery.remove_prefix(at);
  }
  const size_t escaped = escapedDelimiterOf(beforeQuery);
  out += beforeQuery.substr(0, escaped);
  if (escaped != std::string_view::npos) out += "***";
  if (parts.query < parts.fragment) {
    out += '?';
    bool first = true;
    for (std::string_view pair : queryPairsOf(address.substr(parts.query + 1, parts.fragment - parts.query - 1))) {
      if (!first) out += '&';
      first = false;
      if (pair.empty()) continue;
      const std::string_view name = queryNameOf(pair);
      if (name.size() < pair.size() && isPlainName(name)) {
        out += std::string(name) + "=***";
      } else {
        out += "***";
      }
    }
  }
  if (parts.fragment < address.size()) out += parts.fragment + 1 < address.size() ? "#***" : "#";
  return out;
}

}  // namespace platform::net
