/*
 * Reads web addresses through libcurl's URL parser, so the scheme, host and port found are the
 * ones libcurl connects to. webAddressOf hands the text to curl_url and copies each part out
 * through partOf, which frees libcurl's strings. plainWebAddressOf and originNamed first check the
 * authority as written, with authorityTextOf and isPlainAuthority, and refuse forms that readers
 * split differently. originsListed splits a setting into pieces and reads each one with
 * originNamed. lookupNameOf asks libcurl for the ASCII form of a host outside ASCII, under a UTF-8
 * locale set on the calling thread only.
 */
#include "platform/net/WebAddress.h"

#include <curl/curl.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "platform/text/AsciiCase.h"

namespace platform::net {
namespace {

// ASCII only: the bytes of UTF-8 text are neither letters nor digits here.
bool isLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

struct CurlText {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlText>;

// One part of a parsed address; none when libcurl has no such part.
std::optional<std::string> partOf(CURLU* parsed, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  // Freed whatever the answer: a conversion that fails (CURLU_PUNYCODE) still hands back the host as written.
  const CURLUcode answer = curl_url_get(parsed, part, &text, flags);
  const CurlString kept(text);
  if (answer != CURLUE_OK) return std::nullopt;
  return std::string(text ? text : "");
}

// The authority of "scheme://authority/..." as written: up to the first "/", "?" or "#". None without "//".
std::optional<std::string_view> authorityTextOf(std::string_view address) {
  const std::string scheme = schemeOf(address);
  if (scheme.empty()) return std::nullopt;
  // schemeOf is non-empty only when a ":" ends it, so skipping the scheme and that ":" stays in
  // range.
  std::string_view rest = address.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  return rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
}

// Whether an authority is written the one way every reader reads alike. A backslash, a blank, a second "@" or an
// escape are read differently by different readers (a browser ends the host at a backslash, libcurl does not).
bool isPlainAuthority(std::string_view authority, bool userAllowed) {
  // The user part ends at the first "@". A second "@" stays in the host part, where the character
  // check fails.
  if (const size_t at = authority.find('@'); at != std::string_view::npos) {
    if (!userAllowed) return false;
    const std::string_view user = authority.substr(0, at);
    if (user.find_first_of("\\ \t\r\n") != std::string_view::npos) return false;
    authority.remove_prefix(at + 1);
  }
  std::string_view after;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    // This refuses "[]" and text with no "]", so a bracketed address holds at least one character.
    if (close == std::string_view::npos || close < 2) return false;
    const std::string_view inner = authority.substr(1, close - 1);
    if (!std::all_of(inner.begin(), inner.end(), [](char c) { return isHexDigit(c) || c == ':' || c == '.'; })) {
      return false;
    }
    after = authority.substr(close + 1);
  } else {
    // Without brackets the host runs to the first ":": "a.example:8080" gives the host "a.example"
    // and the rest ":8080".
    const std::string_view host = authority.substr(0, std::min(authority.find(':'), authority.size()));
    if (host.empty() ||
        !std::all_of(host.begin(), host.end(), [](char c) { return isLetterOrDigit(c) || c == '-' || c == '.'; })) {
      return false;
    }
    after = authority.substr(host.size());
  }
  // After the host, only nothing or ":" and digits may follow; a "%" escape or a blank there
  // refuses the authority.
  if (after.empty()) return true;
  return after.starts_with(':') &&
         std::all_of(after.begin() + 1, after.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string schemeOf(std::string_view address) {
  for (size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (c == ':') return i == 0 ? std::string() : ascii::lower(address.substr(0, i));
    // A "+", "-" or "." may only follow the first character. Any other byte, such as the "/" in
    // "a/b:c", makes the address relative.
    if (!(isLetterOrDigit(c) || ((c == '+' || c == '-' || c == '.') && i > 0))) return {};
  }
  return {};
}

std::optional<WebAddress> webAddressOf(std::string_view address) {
  // c_str would end the text at an embedded NUL, so libcurl would read less than the caller
  // passed. Such text is refused instead.
  if (address.find('\0') != std::string_view::npos) return std::nullopt;
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = partOf(parsed.get(), CURLUPART_SCHEME);
  auto host = partOf(parsed.get(), CURLUPART_HOST);
  const auto port = partOf(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto path = partOf(parsed.get(), CURLUPART_PATH);
  if (!scheme || !host || !port || !path) return std::nullopt;
  WebAddress out;
  out.scheme = ascii::lower(*scheme);
  // Only http and https pass, because defaultPortOf knows no other scheme.
  if (!defaultPortOf(out.scheme) || host->empty()) return std::nullopt;
  out.host = ascii::lower(*host);
  // libcurl takes port 0, which reaches nothing.
  const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), out.port);
  // from_chars must consume the whole port text, and the number must be from 1 to 65535.
  if (error != std::errc() || end != port->data() + port->size() || out.port < 1 || out.port > 65535) {
    return std::nullopt;
  }
  // Asked again without CURLU_DEFAULT_PORT, libcurl reports no port unless one was written.
  out.portWritten = partOf(parsed.get(), CURLUPART_PORT).has_value();
  out.path = path->empty() ? "/" : std::move(*path);
  return out;
}

std::optional<WebAddress> plainWebAddressOf(std::string_view address) {
  const auto authority = authorityTextOf(address);
  if (!authority || !isPlainAuthority(*authority, true)) return std::nullopt;
  return webAddressOf(address);
}

std::optional<NamedOrigin> originNamed(std::string_view text) {
  NamedOrigin origin;
  std::string address;
  if (const size_t mark = text.find("://"); mark != std::string_view::npos) {
    origin.scheme = schemeOf(text);
    if (origin.scheme.size() != mark) return std::nullopt;
    address = std::string(text);
  } else {
    address = "http://" + std::string(text);
  }
  // An origin may be written as an address with an empty path.
  if (address.ends_with('/')) address.pop_back();
  const auto authority = authorityTextOf(address);
  // The authority must reach the end of the text. Any path, query or fragment makes it shorter, so
  // the entry is refused: "h:8443/x" has the authority "h:8443" but is longer.
  if (!authority || authority->size() != address.size() - (address.find("://") + 3) ||
      !isPlainAuthority(*authority, false)) {
    return std::nullopt;
  }
  auto read = webAddressOf(address + "/");
  if (!read) return std::nullopt;
  origin.address = std::move(*read);
  return origin;
}

std::vector<NamedOrigin> originsListed(std::string_view setting) {
  std::vector<NamedOrigin> listed;
  size_t start = 0;
  while (start < setting.size()) {
    // A run of separators yields empty pieces, which are skipped: "a, b" splits into "a", "" and
    // "b".
    const size_t end = std::min(setting.find_first_of(", \t\r\n", start), setting.size());
    if (end > start) {
      if (auto origin = originNamed(setting.substr(start, end - start))) listed.push_back(std::move(*origin));
    }
    start = end + 1;
  }
  return listed;
}

std::optional<std::string> lookupNameOf(std::string_view host, std::string& why) {
  // An ASCII host is returned as written, with its letter case kept.
  if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(host);
  }
#ifdef CURLU_PUNYCODE
  if ((curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_IDN) == 0) {
    why = "this machine's libcurl is built without IDN, so it turns no such name into one it can look up";
    return std::nullopt;
  }
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  const std::string address = "http://" + std::string(host) + "/";
  if (host.find_first_of(":/?#@[]") != std::string_view::npos || !parsed ||
      curl_url_set(parsed.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    why = "libcurl does not take it as a host";
    return std::nullopt;
  }
  // libcurl's own conversion, with the text read as UTF-8 on this thread alone: the process's locale stays C.
  const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) {
    why = "the locale C.UTF-8, in which it would be read, is missing";
    return std::nullopt;
  }
  // uselocale changes only this thread. The previous locale is restored before utf8 is freed,
  // because a locale must not be freed while in use.
  const locale_t before = ::uselocale(utf8);
  auto name = partOf(parsed.get(), CURLUPART_HOST, CURLU_PUNYCODE);
  ::uselocale(before);
  ::freelocale(utf8);
  // A result that is empty or still outside ASCII is no name to look up.
  if (!name || name->empty() ||
      !std::all_of(name->begin(), name->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    why = "IDNA (libidn2, as libcurl applies it) makes no name of it";
    return std::nullopt;
  }
  return ascii::lower(*name);
#else
  why = "this machine's libcurl, older than 7.88, cannot say which name it would look up";
  return std::nullopt;
#endif
}

std::optional<int> defaultPortOf(std::string_view scheme) {
  // The comparison is exact; webAddressOf passes its scheme already in lower case.
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

}  // namespace platform::net
