/*
 * Converts text, instants, locales and zones between the app's types and ICU's. The text
 * conversions check the 32-bit length limit first and give an empty string when a text exceeds it.
 */
#include "platform/intl/IcuSupport.h"

#include <unicode/stringpiece.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform::intl::icu_support {

bool fitsIcuLength(size_t length) { return length <= static_cast<size_t>(std::numeric_limits<int32_t>::max()); }

icu::UnicodeString unicode(std::string_view utf8) {
  if (!fitsIcuLength(utf8.size())) return icu::UnicodeString();
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

icu::UnicodeString unicode(std::u16string_view utf16) {
  if (!fitsIcuLength(utf16.size())) return icu::UnicodeString();
  return icu::UnicodeString(utf16.data(), static_cast<int32_t>(utf16.size()));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

UDate toUDate(WallTime time) {
  // Floors rather than truncates, so an instant 1 µs before the epoch becomes -1 ms, not 0.
  return static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

std::optional<WallTime> fromUDate(UDate date) {
  using std::chrono::milliseconds;
  // Rounding both bounds inward keeps every accepted millisecond count inside WallTime, so the
  // conversion below cannot overflow. The statics are computed once.
  static const double kEarliest =
      static_cast<double>(std::chrono::ceil<milliseconds>(WallTime::min().time_since_epoch()).count());
  static const double kLatest =
      static_cast<double>(std::chrono::floor<milliseconds>(WallTime::max().time_since_epoch()).count());
  // NaN compares false both ways, so it needs the finiteness test; the comparisons alone would let
  // it through.
  if (!std::isfinite(date) || date < kEarliest || date > kLatest) return std::nullopt;
  return WallTime(std::chrono::duration_cast<WallTime::duration>(milliseconds(static_cast<int64_t>(date))));
}

icu::Locale makeLocale(std::string_view identifier) {
  const std::string id(identifier);
  // Only a hyphen marks a language tag. If ICU rejects the text as a tag, it is still tried as an
  // ICU identifier.
  if (id.find('-') != std::string::npos) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale tagged = icu::Locale::forLanguageTag(id, status);
    if (U_SUCCESS(status) && !tagged.isBogus()) return tagged;
  }
  return icu::Locale(id.c_str());
}

std::unique_ptr<icu::TimeZone> makeTimeZone(std::string_view identifier) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(unicode(identifier)));
}

}  // namespace platform::intl::icu_support
