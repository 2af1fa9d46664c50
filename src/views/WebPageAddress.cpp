/*
 * Parses and builds in-app page addresses. Scheme, host, port and service checks go to
 * platform::net. Percent decoding, query editing and phone-link reading are done here on plain
 * strings.
 */
#include "views/WebPageAddress.h"

#include <algorithm>

#include "platform/net/AddressQuery.h"
#include "platform/net/TrustedHosts.h"
#include "platform/net/UrlEscape.h"
#include "platform/net/WebAddress.h"

namespace web_page_address {

namespace {

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict UTF-8 check. It rejects stray continuation bytes, truncated sequences, overlong forms,
// surrogates and anything above U+10FFFF. For example, C3 A9 gives (0x03 << 6) | 0x29 = U+00E9,
// which is at least 0x80 and passes, while C0 80 gives 0, which is below 0x80 and fails.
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

}  // namespace

std::optional<std::string> percentUnescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The two digits must exist: "%4" at the end gives none.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // The bytes are checked only once the whole text is decoded, since one character may span
  // several %XX.
  if (!isUtf8(out)) return std::nullopt;
  return out;
}

std::string schemeOf(std::string_view address) { return platform::net::schemeOf(address); }

std::string hostOf(std::string_view address) {
  const auto page = platform::net::plainWebAddressOf(address);
  return page ? page->host : std::string();
}

std::optional<int> portOf(std::string_view address) {
  const auto page = platform::net::plainWebAddressOf(address);
  return page ? std::optional<int>(page->port) : std::nullopt;
}

bool isServicePage(std::string_view address) { return platform::net::isServicePage(address); }

std::string withQueryFields(std::string_view address, const std::vector<std::pair<std::string, std::string>>& fields) {
  const platform::net::AddressParts parts = platform::net::addressPartsOf(address);
  // Everything before the query, or before the fragment when there is no query.
  std::string out(address.substr(0, parts.query));
  std::string query;
  if (parts.query < parts.fragment) {
    for (std::string_view pair :
         platform::net::queryPairsOf(address.substr(parts.query + 1, parts.fragment - parts.query - 1))) {
      const std::string_view name = platform::net::queryNameOf(pair);
      const bool replaced = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
      // Old fields named in fields are dropped, along with empty pairs from "&&", so each name
      // appears once. Example: "a?x=1&y=2#f" with x set to 3 becomes "a?y=2&x=3#f".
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
  // schemeOf lower-cases the scheme, so "TEL:" is also four characters long and this cut works for
  // any letter case.
  std::string_view number = address.substr(4);
  if (number.substr(0, 2) == "//") number.remove_prefix(2);
  const bool valid = std::all_of(number.begin(), number.end(),
                                 [](unsigned char c) { return std::isdigit(c) || c == '+' || c == '-' || c == ' '; });
  const bool hasDigit = std::any_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); });
  if (!valid || !hasDigit) return std::nullopt;
  return std::string(number);
}

}  // namespace web_page_address
