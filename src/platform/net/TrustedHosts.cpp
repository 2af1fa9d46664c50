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
  const std::string_view all = rest;
  const bool bracketed = all.starts_with('[');
  const size_t hostEnd = bracketed ? all.find(']') : all.find(':');
  if (bracketed && (hostEnd == std::string_view::npos || hostEnd < 2)) return std::nullopt;
  const std::string_view host = all.substr(0, bracketed ? hostEnd + 1 : hostEnd);
  const std::string_view after = all.substr(host.size());
  if (!after.empty() && (!after.starts_with(':') || !(entry.port = portNumber(after.substr(1))))) return std::nullopt;
  const bool valid = bracketed ? std::all_of(host.begin() + 1, host.end() - 1,
                                             [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; })
                               : std::all_of(host.begin(), host.end(),
                                             [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
  if (!valid) return std::nullopt;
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

std::optional<int> portNumber(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

std::optional<int> defaultPortOf(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

}  // namespace platform::net
