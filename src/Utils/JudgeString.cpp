#include "Utils/JudgeString.h"

#include <string>

#include "platform/intl/RegularExpression.h"
#include "platform/intl/UnicodeText.h"
#include "platform/intl/Utf.h"
#include "platform/text/NumberText.h"

namespace judge_string {
namespace {

using platform::intl::RegularExpression;

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Past white space and line breaks, as the platform's number scanner skips them before and after a number.
size_t skipWhitespace(std::u16string_view text, size_t i) {
  while (i < text.size() && platform::intl::isWhitespaceOrNewline(text[i])) ++i;
  return i;
}

size_t skipDigits(std::u16string_view text, size_t i) {
  while (i < text.size() && isAsciiDigit(text[i])) ++i;
  return i;
}

size_t skipSign(std::u16string_view text, size_t i) {
  return i < text.size() && (text[i] == u'+' || text[i] == u'-') ? i + 1 : i;
}

// Whether the text holds exactly one number, which `scanNumber` reads from the given position; it answers the
// position after the number, or none when none starts there.
template <class Scan>
bool holdsOneNumber(std::string_view utf8, Scan scanNumber) {
  const std::u16string text = platform::intl::toUtf16(utf8);
  const size_t start = skipWhitespace(text, 0);
  const std::optional<size_t> end = scanNumber(std::u16string_view(text), start);
  return end && skipWhitespace(text, *end) == text.size();
}

}  // namespace

bool isValidateEmail(std::string_view text) {
  static const RegularExpression kEmail(R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})");
  return kEmail.matches(text);
}

bool isValidateMobile(std::string_view text) {
  // The mobile prefixes 13x, 147, 15x but 154, 170, 176 to 178 and 18x, then eight digits, all of them ASCII: the
  // same rule as the pattern "^((13[0-9])|(147)|(170)|(176)|(177)|(178)|(15[^4,\D])|(18[0,0-9]))\d{8}$" read
  // over ASCII digits, checked digit by digit, since a regular expression's first use sets up ICU's whole pattern
  // engine, which the development server's start would pay for checking its own accounts.
  if (text.size() != 11 || !isValidNumber(text) || text[0] != '1') return false;
  const char third = text[2];
  switch (text[1]) {
    case '3':
    case '8':
      return true;
    case '4':
      return third == '7';
    case '5':
      return third != '4';
    case '7':
      return third == '0' || (third >= '6' && third <= '8');
    default:
      return false;
  }
}

bool isValidateCarNo(std::string_view text) {
  static const RegularExpression kCarNo(R"(^[A-Za-z]{1}[A-Za-z_0-9]{5}$)");
  return kCarNo.matches(text);
}

bool isValidateQQNumber(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isValidNumber(std::string_view text) { return isValidateQQNumber(text); }

bool isPureInt(std::string_view text) {
  return holdsOneNumber(text, [](std::u16string_view units, size_t i) -> std::optional<size_t> {
    const size_t digits = skipSign(units, i);
    const size_t end = skipDigits(units, digits);
    if (end == digits) return std::nullopt;
    return end;
  });
}

bool isPureFloat(std::string_view text) {
  return holdsOneNumber(text, [](std::u16string_view units, size_t i) -> std::optional<size_t> {
    const size_t integerStart = skipSign(units, i);
    const size_t integerEnd = skipDigits(units, integerStart);
    size_t end = integerEnd;
    bool hasDigits = integerEnd > integerStart;
    if (end < units.size() && units[end] == u'.') {
      const size_t fractionEnd = skipDigits(units, end + 1);
      hasDigits = hasDigits || fractionEnd > end + 1;
      end = fractionEnd;
    }
    if (!hasDigits) return std::nullopt;
    // An exponent counts only with digits; otherwise the number ends before the "e".
    if (end < units.size() && (units[end] == u'e' || units[end] == u'E')) {
      const size_t exponentDigits = skipSign(units, end + 1);
      const size_t exponentEnd = skipDigits(units, exponentDigits);
      if (exponentEnd > exponentDigits) end = exponentEnd;
    }
    return end;
  });
}

bool isStartWithString(std::string_view text, std::string_view prefix) {
  const std::u16string units = platform::intl::toUtf16(text);
  const std::u16string prefixUnits = platform::intl::toUtf16(prefix);
  return !units.empty() && units.size() >= prefixUnits.size() && units.starts_with(prefixUnits);
}

bool isAllChinese(std::string_view text) {
  for (char16_t unit : platform::intl::toUtf16(text)) {
    if (unit < 0x4E00 || unit > 0x9FFF) return false;
  }
  return true;
}

bool doesContainText(std::string_view text, std::string_view part) {
  const std::u16string units = platform::intl::toUtf16(text);
  const std::u16string partUnits = platform::intl::toUtf16(part);
  if (units.size() < partUnits.size()) return false;
  return platform::intl::equalsIgnoringCase(std::u16string_view(units).substr(0, partUnits.size()), partUnits);
}

bool isHasfixNumber(std::string_view text) { return !text.empty() && text.front() >= '0' && text.front() <= '9'; }

bool isValidCreditNumber(std::string_view text) {
  if (text.size() < 13 || !isValidNumber(text)) return false;
  // All ASCII digits from here on, so bytes are characters.
  const int firstTwo = platform::number_text::intValue(text.substr(0, 2));
  const int firstThree = platform::number_text::intValue(text.substr(0, 3));
  const int firstFour = platform::number_text::intValue(text.substr(0, 4));
  const bool dinersClub =
      firstTwo == 36 || firstTwo == 38 || (firstThree >= 300 && firstThree <= 305) || firstFour == 3095;
  if (dinersClub && text.size() != 14) return false;
  if (text.size() != 16) return false;
  if (text.starts_with("34") || text.starts_with("37")) return false;
  int total = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int digit = text[i] - '0';
    // Counting from the left: the 1st, 3rd, ... 15th digits are doubled.
    if (i % 2 == 0) {
      digit *= 2;
      if (digit >= 10) digit -= 9;
    }
    total += digit;
  }
  return total % 10 == 0;
}

}  // namespace judge_string
