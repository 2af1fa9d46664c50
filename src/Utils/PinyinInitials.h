// The first letter of the pinyin reading of each Chinese character from U+4E00 to U+9FA5, which the friends
// list, the friend picker and the phone contacts group names by. Any thread.
#pragma once

#include <optional>
#include <string_view>

namespace pinyin_initials {

inline constexpr char16_t kFirst = 0x4E00;
inline constexpr char16_t kLast = 0x9FA5;

// One lower-case letter per code point from kFirst to kLast, in code-point order; static storage.
std::string_view table();

// The table's letter for a unit from kFirst to kLast; none for any other unit.
std::optional<char> letterFor(char16_t unit);

}  // namespace pinyin_initials

// The phone contacts' section letter of one UTF-16 unit: the table's letter inside the table's range, and the
// unit's low eight bits anywhere else, so that an ASCII character comes back as it is.
char HanziInitialLetter(char16_t unit);
