/*
 * Turns hex colour texts into opaque colours by two routes: changeToRGB rewrites the caller's
 * first "#" to "0x" and lets strtoul read one number, which fromNumber splits into byte channels;
 * getColor drops every "#", converts to UTF-16 and scans each two-character pair with scanHex.
 */
#include "Utils/ColorChange.h"

#include <cstdlib>
#include <optional>

#include "platform/intl/Utf.h"

namespace {

// Only the low 24 bits count; e.g. 0x336699 gives red 0x33/255 = 0.2, green 0.4, blue 0.6.
ui::Color fromNumber(unsigned long value) {
  return ui::Color::rgba(static_cast<double>((value >> 16) & 0xFF) / 255.0,
                         static_cast<double>((value >> 8) & 0xFF) / 255.0, static_cast<double>(value & 0xFF) / 255.0,
                         1);
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A hex scanner's reading of a short text: leading blanks, an optional "0x", then at least one digit.
std::optional<unsigned> scanHex(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r')) ++i;
  // "0x" is skipped only when a digit follows, so "0x" alone reads as the digit 0.
  if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      hexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  if (i >= text.size() || hexDigit(text[i]) < 0) return std::nullopt;
  unsigned value = 0;
  // getColor passes at most two characters, so value stays at most 255.
  for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) value = value * 16 + static_cast<unsigned>(hexDigit(text[i]));
  return value;
}

}  // namespace

ui::Color ColorChange::changeToRGB(std::string& text) {
  if (text.empty()) return ui::Color::greenColor();
  if (size_t hash = text.find('#'); hash != std::string::npos) text.replace(hash, 1, "0x");
  return fromNumber(std::strtoul(text.c_str(), nullptr, 16));
}

ui::Color ColorChange::getColor(std::string_view text) {
  if (text.empty()) return ui::Color::greenColor();
  std::u16string digits = platform::intl::toUtf16(text);
  std::erase(digits, u'#');
  // E.g. "#12345": pairs "12", "34", then "5" reading 5.
  auto channel = [&](size_t start) {
    if (start >= digits.size()) return 0.0;
    auto value = scanHex(std::u16string_view(digits).substr(start, 2));
    return value ? static_cast<double>(*value) / 255.0 : 0.0;
  };
  return ui::Color::rgba(channel(0), channel(2), channel(4), 1);
}
