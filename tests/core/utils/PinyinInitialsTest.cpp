/*
 * Checks the pinyin initials table and the helpers built on it. The table holds one lower-case
 * letter for each code point from kFirst onward. HanziInitialLetter looks a UTF-16 unit up in it,
 * and for any other unit gives back its low byte. HTFirstLetter turns text into initials, one per
 * UTF-16 unit, with "#" for anything that is neither an ASCII letter nor a table entry. Sample
 * rows are checked through all three entry points, and enumerateCharaterUsingBlock is checked for
 * order and early stop.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Utils/EnumrateCharater.h"
#include "Utils/HTFirstLetter.h"
#include "Utils/PinyinInitials.h"

namespace {

struct TellingRow {
  const char* character;
  char16_t codePoint;
  char letter;
};

// The rows include both ends of the table, U+4E00 and U+9FA5, and characters with more than one
// reading.
const TellingRow kTellingRows[] = {
    {"一", 0x4E00, 'y'}, {"不", 0x4E0D, 'b'}, {"阿", 0x963F, 'a'}, {"欧", 0x6B27, 'o'},
    {"恩", 0x6069, 'e'}, {"王", 0x738B, 'w'}, {"张", 0x5F20, 'z'}, {"曾", 0x66FE, 'c'},
    {"解", 0x89E3, 'j'}, {"单", 0x5355, 'd'}, {"龥", 0x9FA5, 'y'},
};

TEST(PinyinInitialsTable, HoldsOneLowerCaseLetterPerCodePointAndNeverIOrUOrV) {
  std::string_view table = pinyin_initials::table();
  // 0x9FA5 − 0x4E00 + 1 = 20902, one byte for each code point in the range.
  ASSERT_EQ(table.size(), 20902u);
  std::set<char> alphabet(table.begin(), table.end());
  for (char letter : alphabet) {
    EXPECT_TRUE(letter >= 'a' && letter <= 'z') << "unexpected byte " << static_cast<int>(letter);
  }
  EXPECT_EQ(alphabet.count('i'), 0u);
  EXPECT_EQ(alphabet.count('u'), 0u);
  EXPECT_EQ(alphabet.count('v'), 0u);
  // 23 is the 26 letters less i, u and v.
  EXPECT_EQ(alphabet.size(), 23u);
}

TEST(PinyinInitialsTable, TellingRowsAgreeThroughEveryEntryPoint) {
  for (const auto& row : kTellingRows) {
    SCOPED_TRACE(row.character);
    // The table is indexed by the offset from kFirst, so U+4E00 is entry zero.
    EXPECT_EQ(pinyin_initials::table()[row.codePoint - pinyin_initials::kFirst], row.letter);
    EXPECT_EQ(HanziInitialLetter(row.codePoint), row.letter);
    EXPECT_EQ(HTFirstLetter::firstLetter(row.character), std::string(1, row.letter));
  }
}

TEST(PinyinInitialsTable, CharactersWithoutAMandarinReadingStillHaveALetter) {
  // 兙 (decagram, 十克) and 甅 (centigram, 厘瓦) have no reading of their own.
  EXPECT_EQ(HanziInitialLetter(0x5159), 's');
  EXPECT_EQ(HanziInitialLetter(0x7505), 'l');
}

TEST(HanziInitialLetter, OutsideTheTableGivesTheLowByte) {
  struct Case {
    char16_t unit;
    char expected;
  };
  // Below and above the range, and for surrogate halves, the unit is truncated to its low byte
  // instead of being mapped to "#".
  const Case cases[] = {
      {u'A', 'A'},
      {u'z', 'z'},
      {u'7', '7'},
      {u' ', ' '},
      {0x9FA6, static_cast<char>(0xA6)},  // just past the table
      {0x4DFF, static_cast<char>(0xFF)},  // just before it
      {0xD83D, static_cast<char>(0x3D)},  // a surrogate half
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HanziInitialLetter(c.unit), c.expected) << "unit " << static_cast<int>(c.unit);
  }
}

TEST(HTFirstLetter, FirstLettersJoinsOneInitialPerUnitWithBlanks) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each UTF-16 unit gives one initial, joined by single blanks. ASCII letters keep their case,
  // and everything else without a table entry gives "#".
  const Case cases[] = {
      {"张三", "z s"},
      {"Tom", "T o m"},
      {"1a", "# a"},
      {"", ""},
      {"王 x", "w # x"},                   // a blank is no letter
      {"é", "#"},                          // Latin letters outside ASCII are not kept
      {"\xF0\x9F\x98\x80", "# #"},         // U+1F600: two surrogate halves
      {"阿\xF0\xA0\x80\x80z", "a # # z"},  // U+20000 between two letters
      {"\xFF", "#"},                       // a malformed byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HTFirstLetter::firstLetters(c.text), c.expected) << c.text;
    EXPECT_EQ(HTFirstLetter::firstLetterUsingSeperate("-", c.text), c.expected) << "the separator is ignored";
  }
}

TEST(HTFirstLetter, FirstLetterIsTheInitialOfTheFirstUnit) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Only the first UTF-16 unit is looked at, so a leading blank or digit gives "#" whatever
  // follows.
  const Case cases[] = {
      {"阿", "a"},  {"Anna", "A"}, {"alice", "a"},
      {"Zoe", "Z"}, {"zed", "z"},  {"9号", "#"},
      {"", ""},     {" 张", "#"},  {"\xF0\x9F\x98\x80", "#"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HTFirstLetter::firstLetter(c.text), c.expected) << c.text;
  }
}

TEST(EnumrateCharater, VisitsEveryUtf16UnitInOrderUntilStopped) {
  // The callback receives each UTF-16 unit, so a character beyond the BMP comes as two surrogate
  // halves.
  std::vector<char16_t> seen;
  enumrate_charater::enumerateCharaterUsingBlock("a张\xF0\x9F\x98\x80",
                                                 [&seen](char16_t unit, bool&) { seen.push_back(unit); });
  EXPECT_EQ(seen, (std::vector<char16_t>{u'a', 0x5F20, 0xD83D, 0xDE00}));

  seen.clear();
  // Setting stop ends the walk after the current unit, and "c" is never visited.
  enumrate_charater::enumerateCharaterUsingBlock("abc", [&seen](char16_t unit, bool& stop) {
    seen.push_back(unit);
    stop = unit == u'b';
  });
  EXPECT_EQ(seen, (std::vector<char16_t>{u'a', u'b'}));

  int calls = 0;
  // Empty text calls the callback no times.
  enumrate_charater::enumerateCharaterUsingBlock("", [&calls](char16_t, bool&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
