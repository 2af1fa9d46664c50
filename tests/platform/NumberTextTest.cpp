/*
 * Tests the number text helpers: lenient reads of a leading signed number that clamp on overflow,
 * shortest round-trip decimal text for doubles, and whole-text parses that fail on trailing junk,
 * overflow or non-finite values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/text/NumberText.h"

namespace nt = platform::number_text;

namespace {

TEST(NumberText, IntValueReadsLeadingSignAndDigits) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"2", 2},
      {"  -17abc", -17},
      {"+5", 5},
      {"abc", 0},
      {"", 0},
      {"1.9", 1},
      {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
      {"\t42 ", 42},
      {"- 3", 0},
  };
  // Leading whitespace is skipped, reading stops at the first non-digit ("1.9" gives 1), a sign
  // must touch its digits ("- 3" gives 0), and overflow clamps to the int32 limits.
  for (const auto& c : cases) EXPECT_EQ(nt::intValue(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(nt::longLongValue("99999999999999999999"), std::numeric_limits<int64_t>::max());
}

TEST(NumberText, DecimalTextIsShortest) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},          {12, "12"},
      {-3, "-3"},        {1.0, "1"},
      {0.5, "0.5"},      {116.397128, "116.397128"},
      {1e300, "1e+300"}, {0.1 + 0.2, "0.30000000000000004"},
  };
  // 0.1 + 0.2 prints all seventeen digits because fewer would not read back as the same double.
  for (const auto& c : cases) EXPECT_EQ(nt::decimalText(c.value), c.text);
}

TEST(NumberText, WholeTextParsing) {
  EXPECT_EQ(nt::parseInteger(" 12 "), 12);
  EXPECT_EQ(nt::parseInteger("+7"), 7);
  EXPECT_FALSE(nt::parseInteger("12a"));
  // Unlike intValue, whole-text parsing gives no result on overflow instead of clamping.
  EXPECT_FALSE(nt::parseInteger("99999999999999999999"));
  EXPECT_EQ(nt::parseDouble("2.5"), 2.5);
  EXPECT_FALSE(nt::parseDouble(""));
  EXPECT_FALSE(nt::parseDouble("1e999"));
  EXPECT_FALSE(nt::parseDouble("nan"));
}

}  // namespace
