/*
 * Tests the UTF-8/UTF-16 conversions, which replace ill-formed input with U+FFFD, and the text
 * functions built on them. These cover trimming, whitespace classes, splitting into user-perceived
 * characters and caseless comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/intl/UnicodeText.h"
#include "platform/intl/Utf.h"

namespace {

using namespace platform::intl;

TEST(Utf, ConvertsBothWays) {
  // The texts include a surrogate pair, a combining accent and the ideographic space, and each
  // converts both ways unchanged.
  for (const std::string text : {"", "abc", "中文", "a😀b", "e\u0301", "\u3000"}) {
    EXPECT_TRUE(isValidUtf8(text)) << text;
    EXPECT_EQ(toUtf8(toUtf16(text)), text);
    EXPECT_EQ(utf16Length(text), toUtf16(text).size());
  }
  EXPECT_EQ(toUtf16("a😀"), std::u16string(u"a\xD83D\xDE00"));
  // Each 😀 needs a surrogate pair of two UTF-16 units, so two of them count 4.
  EXPECT_EQ(utf16Length("😀😀"), 4u);
}

TEST(Utf, DamagedTextsBecomeReplacementCharacters) {
  // Each invalid or stray byte becomes its own U+FFFD, while a sequence cut short becomes a single
  // one. utf16Length counts these replacements the same way, and an embedded NUL is kept.
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xff", u"\uFFFD"},
      {"a\xe4\xb8", u"a\uFFFD"},                          // a character cut short
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // an overlong form
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16Length(c.utf8), c.utf16.size());
  }
  EXPECT_FALSE(isValidUtf8("a\xe4\xb8"));
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));
  // An unpaired surrogate in UTF-16 becomes U+FFFD in UTF-8, and the text around it is kept.
  EXPECT_EQ(toUtf8(u"\xD800x"), "\uFFFDx");
  EXPECT_EQ(toUtf8(u"x\xDC00"), "x\uFFFD");
}

TEST(UnicodeText, TrimsSpaceSeparatorsAndTabsOnly) {
  // trimWhitespace removes space separators and tabs at the ends only. A line break stops the
  // trim, and format characters are kept. Ill-formed bytes stay as they are while the spaces
  // beside them are removed.
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\ta\t", "a"},
      {"\u3000中文\u3000", "中文"},        // ideographic space
      {"\u00A0\u2003x\u202F\u205F", "x"},  // no-break, em, narrow no-break and medium mathematical spaces
      {"a\n", "a\n"},
      {" \r\n a \n ", "\r\n a \n"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // a zero-width space is a format character, not a space
      {"\uFEFFx", "\uFEFFx"},
      {"   ", ""},
      {"", ""},
      {" \xff ", "\xff"},
      {"\xe4\xb8 ", "\xe4\xb8"},
      {" \x80\x80", "\x80\x80"},
      {"\u3000\x80", "\x80"},
      {"\x80\u3000", "\x80"},
      {"a\x80 ", "a\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(trimWhitespace(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(UnicodeText, WhitespaceClasses) {
  // isWhitespace holds for spaces and the tab. isWhitespaceOrNewline also holds for line breaks,
  // including vertical tab, form feed, NEL and the line and paragraph separators.
  for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u3000', U'\u2000', U'\u200A'}) {
    EXPECT_TRUE(isWhitespace(c)) << static_cast<uint32_t>(c);
    EXPECT_TRUE(isWhitespaceOrNewline(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u2028', U'\u2029'}) {
    EXPECT_FALSE(isWhitespace(c)) << static_cast<uint32_t>(c);
    EXPECT_TRUE(isWhitespaceOrNewline(c)) << static_cast<uint32_t>(c);
  }
  // Values at or beyond 0x110000 are not characters and are classed as neither.
  for (char32_t c : {U'a', U'\u200B', U'\0', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    EXPECT_FALSE(isWhitespaceOrNewline(c)) << static_cast<uint32_t>(c);
  }
}

TEST(UnicodeText, ComposedCharacterSequences) {
  // The text mixes a combining accent, a keycap, a flag pair and a family joined by zero-width
  // joiners, and each must stay one sequence. CR LF must also stay together.
  const std::u16string text = toUtf16(
      "a中😀e\u0301"
      "1\u20E3"
      "🇨🇳👨\u200D👩\u200D👧\r\n");
  std::vector<std::u16string> sequences;
  // The sequences come back as string views, so each is copied into an owned u16string for
  // comparison.
  for (std::u16string_view sequence : composedCharacterSequences(text)) sequences.emplace_back(sequence);
  const std::vector<std::u16string> expected = {
      u"a", u"中", toUtf16("😀"), u"e\u0301", u"1\u20E3", toUtf16("🇨🇳"), toUtf16("👨\u200D👩\u200D👧"), u"\r\n",
  };
  EXPECT_EQ(sequences, expected);
  EXPECT_TRUE(composedCharacterSequences(u"").empty());
  // A lone surrogate is a sequence of its own.
  EXPECT_EQ(composedCharacterSequences(u"\xD800x").size(), 2u);
}

TEST(UnicodeText, CaselessEquality) {
  // equalsIgnoringCase compares after full case folding and canonical equivalence. So ß matches
  // SS, é matches e plus a combining accent, and a lone surrogate equals itself.
  const struct {
    std::u16string a, b;
    bool equal;
  } cases[] = {
      {u"ABC", u"abc", true},
      {u"Zhang", u"zHANG", true},
      {u"\u00E9", u"E\u0301", true},  // composed and
                                      // decomposed forms
      {u"Straße", u"STRASSE", true},  // full case folding
      {u"王", u"王", true},
      {u"", u"", true},
      {u"a", u"b", false},
      {u"a", u"", false},
      {u"\xD800", u"\xD800", true},
  };
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << toUtf8(c.a) << " / " << toUtf8(c.b);
}

}  // namespace
