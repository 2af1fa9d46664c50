// Initials of names for the sections of the friends list and the friend picker: the pinyin initial of each
// Chinese character, a Latin letter as it is, and "#" for everything else. Any thread.
#pragma once

#include <string>
#include <string_view>

class HTFirstLetter {
 public:
  // The initial of every UTF-16 unit of `chineseString`, in order, separated by single blanks. `separator` is
  // not used: the initials are always separated by a blank.
  static std::string firstLetterUsingSeperate(std::string_view separator, std::string_view chineseString);
  static std::string firstLetters(std::string_view chineseString);
  // The initial of the first unit; empty for the empty text.
  static std::string firstLetter(std::string_view chineseString);
};
