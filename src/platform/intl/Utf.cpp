/*
 * Converts between UTF-8 and UTF-16 and measures and checks UTF-8, walking one code point at a
 * time with ICU's macros. The conversions put U+FFFD in place of each ill-formed sequence instead
 * of failing.
 */
#include "platform/intl/Utf.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace platform::intl {
namespace {

// ICU's macros read through a signed index; sizes are carried in 64 bits so no text is too long for them.
using Index = int64_t;

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
  std::u16string result;
  // Each code point, or each replaced ill-formed sequence, takes at least as many bytes as it
  // gives UTF-16 units (four bytes give two), so this reserve is never exceeded.
  result.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<Index>(utf8.size());
  for (Index i = 0; i < length;) {
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    if (U_IS_BMP(c)) {
      result.push_back(static_cast<char16_t>(c));
    } else {
      result.push_back(static_cast<char16_t>(U16_LEAD(c)));
      result.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  return result;
}

std::string toUtf8(std::u16string_view utf16) {
  std::string result;
  // A lower bound, since each UTF-16 unit becomes at least one byte.
  result.reserve(utf16.size());
  const auto length = static_cast<Index>(utf16.size());
  for (Index i = 0; i < length;) {
    UChar32 c;
    U16_NEXT_OR_FFFD(utf16.data(), i, length, c);
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t written = 0;
    // U16_NEXT_OR_FFFD gives a scalar value, never a lone surrogate, so the unchecked append gets
    // a valid code point that fits in U8_MAX_LENGTH bytes.
    U8_APPEND_UNSAFE(buffer, written, c);
    result.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(written));
  }
  return result;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t written = 0;
  U8_APPEND_UNSAFE(buffer, written, static_cast<UChar32>(codePoint));
  out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(written));
}

size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<Index>(utf8.size());
  for (Index i = 0; i < length;) {
    UChar32 c;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    // A supplementary code point counts as two units, and a replacement character counts as one.
    units += static_cast<size_t>(U16_LENGTH(c));
  }
  return units;
}

bool isValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<Index>(text.size());
  for (Index i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace platform::intl
