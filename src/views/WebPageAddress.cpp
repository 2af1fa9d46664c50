#include "views/WebPageAddress.h"

#include <algorithm>
#include <cctype>

#include "platform/net/AddressQuery.h"
#include "platform/net/TrustedHosts.h"
#include "platform/net/UrlEscape.h"

namespace web_page_address {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned long cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    const unsigned long smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// An IP address, in brackets or ending in a number the way a browser reads one: the labels of a name before it
// make another name, which someone else may own.
bool isAddressLiteral(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  return !last.empty() && std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); });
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

std::optional<std::string> percentUnescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!isUtf8(out)) return std::nullopt;
  return out;
}

std::string schemeOf(std::string_view address) {
  for (size_t i = 0; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    if (c == ':') return i == 0 ? std::string() : lower(address.substr(0, i));
    if (!(std::isalnum(c) || ((c == '+' || c == '-' || c == '.') && i > 0))) return {};
  }
  return {};
}

namespace {

// The host and the port text of an address's authority ("scheme://user@host:port/..."); none when it has none or
// the authority is not one a browser and the HTTP layer would both read as the same host.
struct Authority {
  std::string host;
  std::string_view port;
};

std::optional<Authority> authorityOf(std::string_view address) {
  const std::string scheme = schemeOf(address);
  if (scheme.empty()) return std::nullopt;
  std::string_view rest = address.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  // A backslash, a blank or a second "@" is read differently by different readers; such an authority names no
  // host we can vouch for.
  if (authority.find_first_of("\\ \t\r\n") != std::string_view::npos) return std::nullopt;
  if (const size_t at = authority.find('@'); at != std::string_view::npos) {
    if (authority.find('@', at + 1) != std::string_view::npos) return std::nullopt;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view after;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    after = authority.substr(close + 1);
  } else {
    host = authority.substr(0, std::min(authority.find(':'), authority.size()));
    after = authority.substr(host.size());
    const bool valid =
        std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
    if (!valid) return std::nullopt;
  }
  Authority out{lower(host), {}};
  while (!out.host.empty() && out.host.back() == '.') out.host.pop_back();
  if (after.starts_with(':')) {
    out.port = after.substr(1);
  } else if (!after.empty()) {
    out.port = after;  // no number: the port check refuses it
  }
  return out;
}

}  // namespace

std::string hostOf(std::string_view address) {
  const auto authority = authorityOf(address);
  return authority ? authority->host : std::string();
}

std::optional<int> portOf(std::string_view address) {
  const auto authority = authorityOf(address);
  if (!authority || authority->host.empty()) return std::nullopt;
  // An empty port is the scheme's own, as a browser reads it.
  if (authority->port.empty()) return platform::net::defaultPortOf(schemeOf(address));
  return platform::net::portNumber(authority->port);
}

bool isServicePage(std::string_view address) {
  const std::string scheme = schemeOf(address);
  if (scheme != "http" && scheme != "https") return false;
  const std::string host = hostOf(address);
  const std::optional<int> port = portOf(address);
  if (host.empty() || !port) return false;
  for (const platform::net::TrustedHost& trusted : platform::net::trustedHosts()) {
    if (!trusted.scheme.empty() && trusted.scheme != scheme) continue;
    // A host named without a port is trusted at its scheme's own port only.
    if (*port != trusted.port.value_or(*platform::net::defaultPortOf(scheme))) continue;
    if (isHostOrUnder(host, trusted.host)) return true;
  }
  return false;
}

std::string withQueryFields(std::string_view address, const std::vector<std::pair<std::string, std::string>>& fields) {
  const platform::net::AddressParts parts = platform::net::addressPartsOf(address);
  std::string out(address.substr(0, parts.query));
  std::string query;
  if (parts.query < parts.fragment) {
    for (std::string_view pair :
         platform::net::queryPairsOf(address.substr(parts.query + 1, parts.fragment - parts.query - 1))) {
      const std::string_view name = platform::net::queryNameOf(pair);
      const bool replaced = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
      if (replaced || pair.empty()) continue;
      if (!query.empty()) query += '&';
      query += pair;
    }
  }
  for (const auto& [name, value] : fields) {
    if (!query.empty()) query += '&';
    query += name + "=" + platform::net::percentEscape(value, "-._~:");
  }
  out += "?" + query;
  out += address.substr(parts.fragment);
  return out;
}

std::optional<std::string> telephoneNumber(std::string_view address) {
  if (schemeOf(address) != "tel") return std::nullopt;
  std::string_view number = address.substr(4);
  if (number.substr(0, 2) == "//") number.remove_prefix(2);
  const bool valid = std::all_of(number.begin(), number.end(),
                                 [](unsigned char c) { return std::isdigit(c) || c == '+' || c == '-' || c == ' '; });
  const bool hasDigit = std::any_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
  if (!valid || !hasDigit) return std::nullopt;
  return std::string(number);
}

}  // namespace web_page_address
