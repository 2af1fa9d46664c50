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
      {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::terminal::printable(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
}

// A peer's text can turn the rest of a line around on a terminal that applies bidi ("\u202e" before "gpj.exe" shows
// "exe.jpg"), or break it on a viewer that follows Unicode's line breaks: each such character is escaped, from the
// first to the last of its range, while its neighbours, right-to-left letters and the joiner of emoji stay.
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
      {"\u2027 \u202f \u2065 \u2070 \u061b \u200d", "\u2027 \u202f \u2065 \u2070 \u061b \u200d"},
      {"שלום مرحبا", "שלום مرحبا"},
      {"\U0001F468\u200d\U0001F469\u200d\U0001F467", "\U0001F468\u200d\U0001F469\u200d\U0001F467"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::terminal::printable(c.text), c.printed) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
