/*
 * Builds the platform's white-space classes on ICU's general categories and trims UTF-8 by
 * decoding code points from each end. It splits UTF-16 text into grapheme clusters with ICU's
 * root-locale character iterator and compares texts caselessly through ICU's normalizing
 * comparison.
 */
#include "platform/intl/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normlzr.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>

#include "platform/intl/IcuSupport.h"

namespace platform::intl {

bool isWhitespace(char32_t c) {
  // The range check keeps values beyond Unicode from reaching u_charType, which takes a signed
  // UChar32.
  return c == U'\t' || (c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR);
}

bool isWhitespaceOrNewline(char32_t c) {
  return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string trimWhitespace(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int64_t>(utf8.size());
  int64_t begin = 0;
  while (begin < length) {
    int64_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // U8_NEXT sets c negative for an ill-formed sequence, which ends the leading scan.
    if (c < 0 || !isWhitespace(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int64_t end = length;
  while (end > begin) {
    // The last character starts at most three continuation bytes before the end; it counts only when it is
    // well formed and reaches the end exactly.
    int64_t start = end - 1;
    while (start > begin && end - start < U8_MAX_LENGTH && U8_IS_TRAIL(bytes[start])) --start;
    int64_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, end, c);
    // A byte run that does not decode to exactly the span from start to end, such as a stray
    // continuation byte, stops the trim, so ill-formed bytes are kept.
    if (c < 0 || next != end || !isWhitespace(static_cast<char32_t>(c))) break;
    end = start;
  }
  return std::string(utf8.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

std::vector<std::u16string_view> composedCharacterSequences(std::u16string_view text) {
  std::vector<std::u16string_view> sequences;
  if (text.empty()) return sequences;
  if (!icu_support::fitsIcuLength(text.size())) return {text};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) return {text};
  // The iterator reads the text in place; the alias lives as long as this call.
  const icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
  breaks->setText(alias);
  int32_t start = breaks->first();
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    sequences.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  }
  return sequences;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Texts too long for ICU fall back to an exact comparison of their units.
  if (!icu_support::fitsIcuLength(a.size()) || !icu_support::fitsIcuLength(b.size())) return a == b;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t order = icu::Normalizer::compare(icu_support::unicode(a), icu_support::unicode(b),
                                                 U_COMPARE_IGNORE_CASE | U_FOLD_CASE_DEFAULT, status);
  // An ICU failure counts as unequal.
  return U_SUCCESS(status) && order == 0;
}

}  // namespace platform::intl
