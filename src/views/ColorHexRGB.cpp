/*
 * Turns hexadecimal text into opaque colours in two ways. colorFromHexRGB packs a leading hex
 * number into 24 colour bits. colorWithHexString needs exactly six digits and splits them into
 * three pairs. Both read digits with the same saturating scanner.
 */
#include "views/ColorHexRGB.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/intl/Utf.h"

namespace color {
namespace {

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C; }

// A hex scanner: leading blanks, an optional "0x", at least one digit; a value past 32 bits saturates.
std::optional<uint32_t> scanHex(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  // The "0x" is skipped only when a digit follows it, so "0xg" reads as the single digit 0 and
  // gives 0.
  if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
      hexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  if (i >= text.size() || hexDigit(text[i]) < 0) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
    value = value * 16 + static_cast<uint64_t>(hexDigit(text[i]));
    // Clamping to 2^32 as soon as the value passes 32 bits keeps value * 16 + 15 inside 64 bits
    // for any number of digits, so "1FFFFFFFF" ends as 0xFFFFFFFF.
    if (value > UINT32_MAX) value = UINT32_MAX + uint64_t{1};
  }
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// Takes one byte and scales it to 0–1: for 0xFF8000, shift 8 gives 0x80, so 128/255.
double channel(uint32_t value, int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; }

}  // namespace

ui::Color colorFromHexRGB(std::string_view text) {
  // Text that is not hex scans to nothing and becomes 0, which is black.
  uint32_t value = scanHex(platform::intl::toUtf16(text)).value_or(0);
  return ui::Color::rgba(channel(value, 16), channel(value, 8), channel(value, 0), 1);
}

ui::Color colorWithHexString(std::string_view text) {
  std::u16string s = platform::intl::toUtf16(text);
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && isBlank(s[begin])) ++begin;
  while (end > begin && isBlank(s[end - 1])) --end;
  s = s.substr(begin, end - begin);
  // Only ASCII letters are uppercased, so the prefix checks below need test only "0X" and "#".
  for (auto& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // Both prefixes are dropped after a single length check: "0X#FF0000" loses both and leaves
  // "FF0000", while "#12345" loses its "#", keeps five characters and gives clear.
  if (s.size() >= 6) {
    if (s.starts_with(u"0X")) s.erase(0, 2);
    if (s.starts_with(u"#")) s.erase(0, 1);
  }
  if (s.size() != 6) return ui::Color::clearColor();
  auto pair = [&](size_t at) {
    return static_cast<double>(scanHex(std::u16string_view(s).substr(at, 2)).value_or(0)) / 255.0;
  };
  return ui::Color::rgba(pair(0), pair(2), pair(4), 1);
}

}  // namespace color
