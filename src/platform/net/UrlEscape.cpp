/*
 * Percent-escapes text byte by byte. ASCII letters, digits and the caller's punctuation are
 * copied; every other byte becomes "%" and two upper-case hex digits, so "é" (bytes C3 A9) gives
 * "%C3%A9".
 */
#include "platform/net/UrlEscape.h"

namespace platform::net {

std::string percentEscape(std::string_view text, std::string_view keptPunctuation) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      (c != 0 && keptPunctuation.find(ch) != std::string_view::npos);
    if (kept) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace platform::net
