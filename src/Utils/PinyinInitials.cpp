/*
 * Answers the initial letter for a UTF-16 unit by indexing a table that holds one character per
 * code point from kFirst to kLast.
 */
#include "Utils/PinyinInitials.h"

namespace pinyin_initials {
namespace {

constexpr char kTable[] =
#include "Utils/PinyinInitials.inc"
    ;

// sizeof counts the literal's closing null, hence the minus one here and in table().
static_assert(sizeof(kTable) - 1 == kLast - kFirst + 1, "one letter for every code point of the range");

}  // namespace

std::string_view table() { return {kTable, sizeof(kTable) - 1}; }

std::optional<char> letterFor(char16_t unit) {
  if (unit < kFirst || unit > kLast) return std::nullopt;
  return kTable[unit - kFirst];
}

}  // namespace pinyin_initials

char HanziInitialLetter(char16_t unit) {
  if (auto letter = pinyin_initials::letterFor(unit)) return *letter;
  return static_cast<char>(unit & 0xFF);
}
