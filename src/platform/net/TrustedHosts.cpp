#include "platform/net/TrustedHosts.h"

#include <algorithm>
#include <cctype>

#include "platform/settings/Settings.h"

namespace platform::net {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// A port as written after the colon: digits only, 1 to 65535.
std::optional<int> portNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

std::optional<TrustedHost> entryOf(std::string_view text) {
  TrustedHost entry;
  std::string rest = lower(text);
  if (const size_t mark = rest.find("://"); mark != std::string::npos) {
    entry.scheme = rest.substr(0, mark);
    if (!defaultPortOf(entry.scheme)) return std::nullopt;
    rest.erase(0, mark + 3);
    // An origin may be written as an address with an empty path.
    if (rest.ends_with('/')) rest.pop_back();
  }
  std::string_view host = rest;
  std::string_view port;
  if (rest.starts_with('[')) {
    const size_t close = rest.find(']');
    if (close == std::string::npos || close < 2) return std::nullopt;
    host = std::string_view(rest).substr(0, close + 1);
    const std::string_view after = std::string_view(rest).substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return std::nullopt;
    if (!after.empty()) port = after.substr(1);
    const bool valid = std::all_of(host.begin() + 1, host.end() - 1,
                                   [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    if (!valid) return std::nullopt;
    if (!after.empty() && !(entry.port = portNumber(port))) return std::nullopt;
  } else {
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
      host = std::string_view(rest).substr(0, colon);
      if (!(entry.port = portNumber(std::string_view(rest).substr(colon + 1)))) return std::nullopt;
    }
    const bool valid =
        std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
    if (!valid) return std::nullopt;
  }
  entry.host = host;
  // Written the way a page's host is read: a final dot names the same host.
  while (!entry.host.empty() && entry.host.back() == '.') entry.host.pop_back();
  if (entry.host.empty()) return std::nullopt;
  return entry;
}

}  // namespace

std::vector<TrustedHost> trustedHostsOf(std::string_view setting) {
  std::vector<TrustedHost> entries;
  size_t start = 0;
  while (start < setting.size()) {
    const size_t end = std::min(setting.find_first_of(", \t", start), setting.size());
    if (end > start) {
      if (auto entry = entryOf(setting.substr(start, end - start))) entries.push_back(std::move(*entry));
    }
    start = end + 1;
  }
  return entries;
}

std::vector<TrustedHost> trustedHosts() { return trustedHostsOf(Settings::shared().value("WEB_TRUSTED_HOSTS")); }

std::optional<int> defaultPortOf(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

}  // namespace platform::net
