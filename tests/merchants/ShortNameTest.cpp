/*
 * Checks that short_name::shortened with a limit of 10 keeps text of at most ten characters, as a
 * reader counts them, unchanged, and otherwise keeps the first ten and appends "...". An emoji
 * outside the basic plane, a letter with a combining accent, a joined family and a flag pair each
 * count as one. Ill-formed bytes are kept as they are in a short name, but in a long name each one
 * counts once and comes out as U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "merchants/ShortName.h"

namespace {

TEST(ShortNameTest, CutsAfterTheTenthCharacterAsAPersonCountsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ten CJK characters stay whole", "一二三四五六七八九十", "一二三四五六七八九十"},
      {"eleven are cut", "一二三四五六七八九十百", "一二三四五六七八九十..."},
      {"letters and CJK", "Velmo咖啡(科技园店)", "Velmo咖啡(科技..."},
      // Each emoji is two UTF-16 units and four UTF-8 bytes.
      {"emoji outside the basic plane", "😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀..."},
      {"ten emoji stay whole", "😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀"},
      {"an emoji across the tenth unit", "一二三四五六七八九😀十", "一二三四五六七八九😀..."},
      {"a letter with a combining accent", "cafe\u0301cafe\u0301cafe\u0301", "cafe\u0301cafe\u0301ca..."},
      {"a family of four is one", "一二三四五六七八九\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466十",
       "一二三四五六七八九\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466..."},
      {"flags", "🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳", "🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳🇨🇳..."},
      {"ill-formed bytes of a short name are kept", "ab\xff", "ab\xff"},
      {"ill-formed bytes of a long name count once each", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff",
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD..."},
  };
  for (const Case& c : cases) EXPECT_EQ(short_name::shortened(c.text, 10), c.shown) << c.name;
}

}  // namespace
