/*
 * Tests RegularExpression, which compiles a UTF-8 pattern and tests whether a whole text matches
 * it. A pattern that fails to compile marks the object invalid and matches nothing. A match that
 * runs past its limit counts as no match.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/intl/RegularExpression.h"

namespace {

using platform::intl::RegularExpression;

TEST(RegularExpression, MatchesOnlyWholeTexts) {
  // A dot does not cross a newline, and an empty pattern or an empty alternative matches the empty
  // text.
  const struct {
    const char* pattern;
    std::string text;
    bool matches;
  } cases[] = {
      {"b", "b", true},
      {"b", "abc", false},
      {"[0-9]{3}", "123", true},
      {"[0-9]{3}", "1234", false},
      {"^a.c$", "abc", true},
      {"a.c", "a\nc", false},
      {"[一-龥]+", "中文", true},
      // ICU's \d takes every script's decimal digits.
      {"\\d+", "１２", true},
      {"\\d+", "", false},
      {"", "", true},
      {"a|", "", true},
      // Ill-formed UTF-8 is read as U+FFFD.
      {".", "\xff", true},
      {"\\x{FFFD}b",
       "\xc3"
       "b",
       true},
  };
  for (const auto& c : cases) {
    const RegularExpression expression(c.pattern);
    ASSERT_TRUE(expression.isValid()) << c.pattern;
    EXPECT_EQ(expression.matches(c.text), c.matches) << c.pattern << " / " << c.text;
  }
}

TEST(RegularExpression, APatternThatDoesNotCompileMatchesNothing) {
  for (const char* pattern : {"(", "[a-", "a{2,1}", "\xff("}) {
    const RegularExpression expression(pattern);
    EXPECT_FALSE(expression.isValid()) << pattern;
    EXPECT_FALSE(expression.matches("")) << pattern;
    EXPECT_FALSE(expression.matches("(")) << pattern;
  }
}

TEST(RegularExpression, ARunawayMatchEndsAsNoMatch) {
  // Exponential backtracking: without a limit this would run for minutes.
  const RegularExpression expression("(a+)+$");
  EXPECT_FALSE(expression.matches(std::string(40, 'a') + "!"));
  // The same pattern on 40 a's alone still matches, so the limit does not turn a successful match
  // into a failure.
  EXPECT_TRUE(expression.matches(std::string(40, 'a')));
}

TEST(RegularExpression, MovesKeepThePattern) {
  RegularExpression expression("x+");
  RegularExpression moved = std::move(expression);
  EXPECT_TRUE(moved.matches("xxx"));
}

}  // namespace
