/*
 * Compiles date patterns whose fields are all numeric into a list of pieces, then writes an
 * instant through that list or reads a text back into local milliseconds, matching what ICU gives
 * for the same pattern. compile must succeed first, and write and readLocal each walk the pieces
 * in order. Either one gives none whenever its result could differ from ICU's, leaving that case
 * to ICU. Day arithmetic uses chrono's civil calendar on day counts since 1970.
 */
#include "platform/intl/NumericDatePattern.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace platform::intl::numeric_date {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The widest field this writer takes; wider ones (legal, but unseen) go to ICU.
constexpr int kMaxWidth = 9;

// The width arrives already capped at kMaxWidth + 1, so a run of ten or more 'y' or 'S' fails
// here. Any other letter is refused.
bool numericField(char letter, int width) {
  switch (letter) {
    case 'y':
    case 'S':
      return width <= kMaxWidth;
    case 'M':  // three or more are month names
    case 'd':
    case 'H':
    case 'm':
    case 's':
      return width <= 2;
    default:
      return false;
  }
}

void appendLiteral(Pattern& pattern, std::string_view text) {
  if (text.empty()) return;
  // Consecutive literals merge into one piece, so a field is never followed by two literal pieces.
  if (pattern.empty() || pattern.back().field != 0) pattern.push_back(Piece{});
  pattern.back().literal.append(text);
}

// Writes the decimal digits of a non-negative value, padded on the left with zeros to the width: 7
// at width 2 gives "07", and 2024 at width 2 stays "2024".
void appendNumber(std::string& out, int64_t value, int width) {
  std::array<char, 24> digits{};
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = count; i < width; ++i) out.push_back('0');
  while (count > 0) out.push_back(digits[--count]);
}

bool isAlpha(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (!isAsciiLetter(c)) return false;
  }
  return true;
}

bool isDigits(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<Pattern> compile(std::string_view text) {
  Pattern pattern;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'') {
      // "''" is a quote anywhere; otherwise the text up to the closing quote is literal, with "''" inside it.
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        appendLiteral(pattern, "'");
        i += 2;
        continue;
      }
      ++i;
      std::string quoted;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '\'') {
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            quoted.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        quoted.push_back(text[i++]);
      }
      // An unterminated quote makes the whole pattern unusable.
      if (!closed) return std::nullopt;
      appendLiteral(pattern, quoted);
    } else if (isAsciiLetter(c)) {
      size_t end = i;
      while (end < text.size() && text[end] == c) ++end;
      const int width = static_cast<int>(std::min<size_t>(end - i, kMaxWidth + 1));
      if (!numericField(c, width)) return std::nullopt;
      // "yyyy-MM-dd" compiles to y/4, literal "-", M/2, literal "-", d/2.
      pattern.push_back(Piece{c, width, {}});
      i = end;
    } else {
      appendLiteral(pattern, text.substr(i, 1));
      ++i;
    }
  }
  return pattern;
}

bool writesLatinGregorian(std::string_view id) {
  if (id == "en_US_POSIX") return true;
  // language, then an optional script, then an optional region; any keyword or extension goes to ICU.
  size_t at = 0;
  // Returns the text up to the next '_' or '-'. Once none is left, `at` is set one past the end,
  // which is how the checks below detect that no part remains.
  auto next = [&]() -> std::string_view {
    const size_t end = id.find_first_of("_-", at);
    const std::string_view part = id.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? id.size() + 1 : end + 1;
    return part;
  };
  const std::string_view language = next();
  if (language != "en" && language != "zh") return false;
  if (at > id.size()) return true;
  std::string_view part = next();
  if (isAlpha(part, 4)) {
    if (at > id.size()) return true;
    part = next();
  }
  // "zh_Hans_CN" passes as a language, a four-letter script and a two-letter region, and "en_001"
  // passes with a three-digit region. "en_US@hours=h23" fails because "US@hours=h23" is not a
  // region.
  if (!isAlpha(part, 2) && !isDigits(part, 3)) return false;
  return at > id.size();
}

std::optional<std::string> write(const Pattern& pattern, WallTime date, int64_t offsetMillis) {
  using namespace std::chrono;
  const auto micros = floor<microseconds>(date.time_since_epoch()).count();
  const int64_t millis = floor<milliseconds>(date.time_since_epoch()).count();
  const int64_t local = millis + offsetMillis;
  const int64_t dayMillis = 86'400'000;
  // Floor division: local = -1 gives day -1 and intoDay 86,399,999, the last millisecond of 31
  // December 1969.
  const int64_t dayNumber = (local >= 0 ? local : local - (dayMillis - 1)) / dayMillis;
  const int64_t intoDay = local - dayNumber * dayMillis;
  const year_month_day ymd{sys_days{days{dayNumber}}};
  const int year = static_cast<int>(ymd.year());
  // The year is checked after the offset is applied, so the local date decides.
  if (year < 1583 || year > 9999) return std::nullopt;
  // Taking the remainder twice makes it non-negative before the epoch: micros = -1 gives 999,999.
  // It comes from the instant itself, not from the offset-adjusted value.
  const int64_t intoSecondMicros = ((micros % 1'000'000) + 1'000'000) % 1'000'000;

  std::string out;
  for (const Piece& piece : pattern) {
    switch (piece.field) {
      case 0:
        out.append(piece.literal);
        break;
      case 'y':
        // Two letters are the year's last two digits; any other count pads the whole year.
        appendNumber(out, piece.width == 2 ? year % 100 : year, piece.width);
        break;
      case 'M':
        appendNumber(out, static_cast<unsigned>(ymd.month()), piece.width);
        break;
      case 'd':
        appendNumber(out, static_cast<unsigned>(ymd.day()), piece.width);
        break;
      case 'H':
        appendNumber(out, intoDay / 3'600'000, piece.width);
        break;
      case 'm':
        appendNumber(out, intoDay / 60'000 % 60, piece.width);
        break;
      case 's':
        appendNumber(out, intoDay / 1000 % 60, piece.width);
        break;
      case 'S': {
        // The leading digits of the microseconds, then zeros: cut, never rounded, so that order is kept.
        int64_t scale = 100'000;
        for (int i = 0; i < piece.width; ++i, scale /= 10) {
          // For 123,456 µs, width 3 writes "123" and width 8 writes "12345600", because the scale
          // reaches zero after six digits.
          out.push_back(static_cast<char>('0' + (scale > 0 ? intoSecondMicros / scale % 10 : 0)));
        }
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<int64_t> readLocal(const Pattern& pattern, std::string_view text) {
  using namespace std::chrono;
  // year, month, day, hour, minute, second, millisecond; -1 while unread.
  int64_t value[7] = {-1, 1, -1, 0, 0, 0, 0};
  // Month starts at 1 and the time fields at 0, but the checks after the loop still require a
  // year, a month and a day to be read.
  bool seen[7] = {};
  size_t at = 0;
  bool afterNumber = false;
  for (const Piece& piece : pattern) {
    if (piece.field == 0) {
      // A literal that starts with a digit would let ICU read the number before it differently.
      if (piece.literal.empty() || (piece.literal[0] >= '0' && piece.literal[0] <= '9')) return std::nullopt;
      if (text.substr(at, piece.literal.size()) != piece.literal) return std::nullopt;
      at += piece.literal.size();
      afterNumber = false;
      continue;
    }
    // ICU reads abutting numbers by widths of its own.
    if (afterNumber) return std::nullopt;
    afterNumber = true;
    int slot = 0;
    switch (piece.field) {
      case 'y':
        // Only a four-letter year is read, so no century has to be guessed.
        if (piece.width != 4) return std::nullopt;
        slot = 0;
        break;
      case 'M':
        slot = 1;
        break;
      case 'd':
        slot = 2;
        break;
      case 'H':
        slot = 3;
        break;
      case 'm':
        slot = 4;
        break;
      case 's':
        slot = 5;
        break;
      case 'S':
        slot = 6;
        break;
      default:
        return std::nullopt;
    }
    // Each slot may be filled once, so a pattern with "dd" twice gives none.
    if (seen[slot]) return std::nullopt;
    seen[slot] = true;
    const size_t width = static_cast<size_t>(piece.width);
    if (!isDigits(text.substr(at, width), width)) return std::nullopt;
    // The number must end where the field does: ICU would go on reading digits.
    if (at + width < text.size() && text[at + width] >= '0' && text[at + width] <= '9') return std::nullopt;
    int64_t number = 0;
    for (size_t i = 0; i < width; ++i) number = number * 10 + (text[at + i] - '0');
    if (slot == 6) {
      // ICU keeps fractions to the millisecond, cut.
      for (size_t i = width; i < 3; ++i) number *= 10;
      for (size_t i = 3; i < width; ++i) number /= 10;
    }
    value[slot] = number;
    at += width;
  }
  if (at != text.size() || !seen[0] || !seen[1] || !seen[2]) return std::nullopt;
  // ICU's calendar is Gregorian from 1583 on.
  if (value[0] < 1583 || value[0] > 9999 || value[3] > 23 || value[4] > 59 || value[5] > 59) return std::nullopt;
  const year_month_day ymd{year{static_cast<int>(value[0])}, month{static_cast<unsigned>(value[1])},
                           day{static_cast<unsigned>(value[2])}};
  // ok() rejects a month outside 1 to 12 and a day its month lacks, such as 30 February, which the
  // range checks above do not cover.
  if (!ymd.ok()) return std::nullopt;
  const int64_t dayNumber = sys_days{ymd}.time_since_epoch().count();
  // "2024-03-05" under "yyyy-MM-dd" is day 19,787, which gives 1,709,596,800,000.
  return ((dayNumber * 24 + value[3]) * 60 + value[4]) * 60'000 + value[5] * 1000 + value[6];
}

}  // namespace platform::intl::numeric_date
