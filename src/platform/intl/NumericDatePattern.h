// Date patterns made only of numbers ("yyyy-MM-dd HH:mm:ss.SSS"), written and read without ICU's formatter. Building
// that formatter loads the locale's calendar names, eras and symbols, a couple of MiB of mapped data, to write what are
// a handful of digits; most of the app's dates are such patterns. For the sources of this folder only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Clock.h"

namespace platform::intl::numeric_date {

struct Piece {
  // 'y', 'M', 'd', 'H', 'm', 's' or 'S'; 0 for literal text.
  char field = 0;
  int width = 0;
  std::string literal;
};
using Pattern = std::vector<Piece>;

// The pattern's pieces when every field in it is a number (years, months and days as digits, the 24-hour
// clock, minutes, seconds, fractions of a second); none when it asks for anything the locale writes in words
// or symbols, or is not well formed.
std::optional<Pattern> compile(std::string_view pattern);

// Whether a locale writes those numbers in Latin digits on the Gregorian calendar by default: English and
// Chinese without keywords. Others are left to ICU, which knows their digits and calendars.
bool writesLatinGregorian(std::string_view localeIdentifier);

// The date in the pattern, `offsetMillis` east of UTC, as ICU writes it with fractions to the microsecond.
// None outside the years where the Gregorian calendar is ICU's (1583 to 9999): ICU switches to the Julian
// calendar before it.
std::optional<std::string> write(const Pattern& pattern, WallTime date, int64_t offsetMillis);

// The local wall time, in milliseconds since 1970 as if the zone were UTC, of a text that gives it plainly:
// Latin digits exactly as wide as their fields (four for the year, which the pattern writes with four
// letters), the literals byte for byte, a year, a month and a day all there, each field once and every value
// within its range. ICU reads such a text to the same fields. Anything else (a short or long number, other
// digits or spaces, fields that abut, a two-letter year with its century to guess, an impossible date) gives
// none, and is left to ICU, which decides it by its own rules.
std::optional<int64_t> readLocal(const Pattern& pattern, std::string_view text);

}  // namespace platform::intl::numeric_date
