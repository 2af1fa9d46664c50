/*
 * Maps each UTF-16 unit of a text to one initial character and joins the initials with blanks.
 */
#include "Utils/HTFirstLetter.h"

#include "Utils/EnumrateCharater.h"
#include "Utils/PinyinInitials.h"

namespace {

char initialOf(char16_t unit) {
  if (auto letter = pinyin_initials::letterFor(unit)) return *letter;
  // Units the pinyin table covers take its letter, ASCII letters keep their case, and digits and
  // everything else become '#'.
  if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) return static_cast<char>(unit);
  return '#';
}

}  // namespace

std::string HTFirstLetter::firstLetterUsingSeperate(std::string_view /*separator*/, std::string_view chineseString) {
  std::string initials;
  enumrate_charater::enumerateCharaterUsingBlock(chineseString, [&initials](char16_t character, bool&) {
    // A blank goes before every initial but the first, so "ab" gives "a b".
    if (!initials.empty()) initials.push_back(' ');
    initials.push_back(initialOf(character));
  });
  return initials;
}

std::string HTFirstLetter::firstLetters(std::string_view chineseString) {
  return firstLetterUsingSeperate(" ", chineseString);
}

std::string HTFirstLetter::firstLetter(std::string_view chineseString) {
  std::string initials = firstLetters(chineseString);
  // With a single initial, find answers npos and the whole text is kept; the empty text stays
  // empty.
  return initials.substr(0, initials.find(' '));
}
