/*
 * Converts between numbers and text in two styles. intValue and longLongValue read a leading
 * integer forgivingly through leadingInteger, saturating at the limits of their type. parseDouble
 * and parseInteger require the whole trimmed text to be one number and return none otherwise.
 * decimalText prints integral doubles below 1e15 through an int64 and every other value through
 * std::to_chars's shortest round-trip form. No state is shared: each function works on its
 * argument alone.
 */
#include "platform/text/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform::number_text {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads sign and digits, saturating instead of overflowing.
int64_t leadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  // Stops at the first non-digit, so "12abc" gives 12, and "abc", "-" or an empty text give 0.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (negative) {
      // Negative values are built downward from 0 so that kMin itself is reachable:
      // "-9223372036854775808" ends exactly at kMin. The division truncates toward zero, which
      // rounds up here, so any value below it would pass kMin after the next step.
      if (value < (kMin + digit) / 10) return kMin;
      value = value * 10 - digit;
    } else {
      // Anything above (kMax - digit) / 10 would exceed kMax once multiplied and added, so the
      // result saturates instead.
      if (value > (kMax - digit) / 10) return kMax;
      value = value * 10 + digit;
    }
  }
  return value;
}

}  // namespace

int32_t intValue(std::string_view text) noexcept {
  const int64_t value = leadingInteger(text);
  // The 64-bit result is clamped, not truncated: "3000000000" reads as 3000000000 and returns
  // 2147483647.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t longLongValue(std::string_view text) noexcept { return leadingInteger(text); }

std::string decimalText(double value) {
  // NaN, infinities and fractions fail this test and go to to_chars. The 1e15 bound keeps the cast
  // well inside int64: 12.0 gives "12", 0.5 gives "0.5", and -0.0 gives "0".
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    // Integral values read as integers, the way the servers' counts and ids are meant.
    return std::to_string(static_cast<int64_t>(value));
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::optional<double> parseDouble(std::string_view text) noexcept {
  text = trim(text);
  // std::from_chars accepts a '-' but not a '+', so a leading plus is dropped before parsing.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.5x" leaves ptr before the 'x', "1e400" reports result_out_of_range, and "inf" or "nan",
  // which from_chars accepts, fail isfinite; all three give none.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> parseInteger(std::string_view text) noexcept {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12.5" stops at the '.', and a value beyond int64 reports result_out_of_range; both give none.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace platform::number_text
