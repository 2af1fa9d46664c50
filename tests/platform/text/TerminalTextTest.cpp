#include <gtest/gtest.h>

#include <string>

#include "platform/text/TerminalText.h"

namespace {

using namespace std::string_literals;

// What a hostile server, peer or code could put in a text, and how it is printed: every control a terminal acts on
// becomes a visible escape, and text in any language stays as it is.
TEST(TerminalTextTest, ControlCharactersAreEscapedAndTheRestStays) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"周末一起喝咖啡 ok! ~", "周末一起喝咖啡 ok! ~"},
      {"😀 é", "😀 é"},
      {"", ""},
      {"第一行\n第二行\r\n", "第一行\\n第二行\\r\\n"},
      {"\x1b[2J\x1b[H你的密码已过期", "\\x1b[2J\\x1b[H你的密码已过期"},
      {"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title"},
      {"张\0三"s, "张\\0三"},
      {"a\tb\x7f\x01", "a\\tb\\x7f\\x01"},
      {"\xc2\x9b"
       "31m red",
       "\\u009b31m red"},
      {"\xc2\x85next line", "\\u0085next line"},
      {"\xc2\x80 first", "\\u0080 first"},
      {"\xc2\x9flast", "\\u009flast"},
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},
      {"\x9b"
       "31m",
       "\\x9b31m"},
      {"bad \xff\xfe end", "bad \\xff\\xfe end"},
      {"cut \xe4\xb8", "cut \\xe4\\xb8"},
      {"\xc0\x8a overlong", "\\xc0\\x8a overlong"},
      {"\xed\xa0\x80 surrogate", "\\xed\\xa0\\x80 surrogate"},
      {"\xf4\x90\x80\x80 past", "\\xf4\\x90\\x80\\x80 past"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::terminal::printable(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
}

// A peer's text can turn the rest of a line around on a terminal that applies bidi ("\u202e" before "gpj.exe" shows
// "exe.jpg"), or break it on a viewer that follows Unicode's line breaks: each such character is escaped, from the
// first to the last of its range, while its neighbours and right-to-left letters stay.
TEST(TerminalTextTest, BidiControlsAndLineSeparatorsAreEscaped) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"照片\u202egpj.exe", "照片\\u202egpj.exe"},
      {"\u202a\u202b\u202c\u202d", "\\u202a\\u202b\\u202c\\u202d"},
      {"\u2066isolated\u2067\u2068\u2069", "\\u2066isolated\\u2067\\u2068\\u2069"},
      {"marks \u200e\u200f\u061c", "marks \\u200e\\u200f\\u061c"},
      {"one\u2028two\u2029three", "one\\u2028two\\u2029three"},
      {"\u2027 \u202f \u2065 \u2070 \u061b", "\u2027 \u202f \u2065 \u2070 \u061b"},
      {"שלום مرحبا", "שלום مرحبا"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::terminal::printable(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
}

// Characters a terminal draws as nothing would let "pay\u200bpal" print as "paypal", or hide where a name ends: each
// is escaped, from the first to the last of its range, while the characters beside each range stay.
TEST(TerminalTextTest, CharactersDrawnAsNothingAreEscaped) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"pay\u200bpal", "pay\\u200bpal"},
      // The soft hyphen shows only where a line breaks at it; the signs beside it, ¬ and ®, show.
      {"pay\u00adpal \u00ac\u00ae", "pay\\u00adpal \u00ac\u00ae"},
      {"\u200b\u200c\u200d", "\\u200b\\u200c\\u200d"},
      {"\u2060\u2061\u2062\u2063\u2064", "\\u2060\\u2061\\u2062\\u2063\\u2064"},
      {"\u206a\u206b\u206c\u206d\u206e\u206f", "\\u206a\\u206b\\u206c\\u206d\\u206e\\u206f"},
      {"\ufeff开头", "\\ufeff开头"},
      {"\ufff9注\ufffa音\ufffb", "\\ufff9注\\ufffa音\\ufffb"},
      // The joiner of an emoji sequence is one of them: the family prints as its three people, joined by escapes.
      {"\U0001F468\u200d\U0001F469\u200d\U0001F467", "\U0001F468\\u200d\U0001F469\\u200d\U0001F467"},
      // Beside each range: a hair space and a hyphen, a medium mathematical space and the unassigned U+2065, the
      // superscript zero, U+FEFE and U+FF00, U+FFF8 and the object replacement character; and the variation selector
      // that asks for an emoji's picture.
      {"\u200a\u2010\u205f\u2065\u2070\ufefe\uff00\ufff8\ufffc\u2764\ufe0f",
       "\u200a\u2010\u205f\u2065\u2070\ufefe\uff00\ufff8\ufffc\u2764\ufe0f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::terminal::printable(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
}

// A backslash is escaped itself, so every escape printed means one character: what a peer types as the six
// characters "\x1b[31m" or "\u202e" prints apart from the ESC or the override it spells.
TEST(TerminalTextTest, ABackslashIsEscapedSoEveryEscapeMeansOneCharacter) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"\\x1b[31m red", "\\\\x1b[31m red"},
      {"\x1b[31m red", "\\x1b[31m red"},
      {"\\u202e \u202e", "\\\\u202e \\u202e"},
      {"\\0 \0"s, "\\\\0 \\0"},
      {"\\n \n", "\\\\n \\n"},
      {"\\xff \xff", "\\\\xff \\xff"},
      {"C:\\dir\\", "C:\\\\dir\\\\"},
      {"\\\\", "\\\\\\\\"},
      {"\\", "\\\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::terminal::printable(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
