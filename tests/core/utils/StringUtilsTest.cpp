/*
 * Checks the string_utils helpers: trimming, turning absent or null values into empty text,
 * reading stored and picker dates, spotting emoji, and highlighting a part of a chat line. The
 * date tests run in the StringUtilsTest fixture, which fixes the device's locale and zone before
 * each case so the expected UTC instants hold on any host. The other tests use plain TEST and do
 * not depend on that setup. Most tests are table-driven and stream the input into the failure
 * message so a failing row is named. The last test feeds each helper the garbageTexts entries and
 * checks only the bounds each helper must keep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Utils/StringUtils.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/json/Json.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono;
using platform::AttributedString;
using platform::Json;
using platform::WallTime;

// Builds a UTC instant from civil fields so expected values read as UTC: the Shanghai text
// "2024-01-05 03:04:05" becomes utc(2024, 1, 4, 19, 4, 5), eight hours earlier.
WallTime utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return WallTime(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss));
}

// Texts no well-behaved caller sends: damaged UTF-8, a NUL, very long input.
const std::vector<std::string>& garbageTexts() {
  // Built once on first call and returned by reference, so the 100,000-byte entry is neither
  // rebuilt nor copied on each use.
  static const std::vector<std::string> texts = {
      "\xff",
      "\xc3",
      "\xed\xa0\x80",
      "\xf4\x90\x80\x80",
      "a\xe4\xb8",
      "\x80\x80\x80",
      "\xe4\xb8\xad\xff\xe6\x96\x87",
      std::string("\0\0\0", 3),
      std::string(100'000, 'x'),
      std::string(3000, '\xff'),
  };
  return texts;
}

class StringUtilsTest : public velmo_test::ProcessTest {
 protected:
  // ASSERT in SetUp stops the case when the locale or zone cannot be set, instead of checking
  // times against the host's own zone.
  void SetUp() override {
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  }
};

// Spaces, tabs and the ideographic space U+3000 go from both ends, but a \n or \r stops the
// trimming on its side: " \r\n" loses only its space.
TEST(StringUtils, TrimRemovesBlanksButKeepsLineBreaks) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"  13800138000  ", "13800138000"},
      {"\u3000\u3000张三\u3000", "张三"},
      {"\ta b\t", "a b"},
      {"line\n", "line\n"},
      {"\n line \n", "\n line \n"},
      {" \r\n", "\r\n"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(string_utils::trim(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(StringUtils, ReplaceEmptyTurnsAbsentAndNullIntoTheEmptyText) {
  EXPECT_EQ(string_utils::replaceEmpty(std::nullopt), "");
  EXPECT_EQ(string_utils::replaceEmpty(std::optional<std::string>("")), "");
  EXPECT_EQ(string_utils::replaceEmpty(std::optional<std::string>("116.39")), "116.39");
  EXPECT_EQ(string_utils::replaceEmpty(std::string("text")), "text");
  EXPECT_EQ(string_utils::replaceEmpty("literal"), "literal");

  // Only a top-level null becomes "". Nulls inside an object or array, and values of other types,
  // come back unchanged.
  const struct {
    Json value;
    Json expected;
  } cases[] = {
      {Json(nullptr), Json("")},
      {Json("name"), Json("name")},
      {Json(""), Json("")},
      {Json(12), Json(12)},
      {Json(false), Json(false)},
      {Json::object({{"a", nullptr}}), Json::object({{"a", nullptr}})},
      {Json::array({nullptr}), Json::array({nullptr})},
  };
  for (const auto& c : cases) EXPECT_EQ(string_utils::replaceEmpty(c.value), c.expected) << c.value.dump();
  const Json reply = Json::parse(R"({"city": null, "name": "Velmo"})");
  EXPECT_EQ(string_utils::replaceEmpty(reply["city"]), "");
  EXPECT_EQ(string_utils::replaceEmpty(reply["name"]), "Velmo");
}

// Only the full date-and-time form is read. A trailing space, a missing part or an impossible day
// such as February 30 gives nullopt.
TEST_F(StringUtilsTest, DateFromStringReadsOnlyFullStoredTimes) {
  const struct {
    std::string text;
    std::optional<WallTime> date;
  } cases[] = {
      {"2024-01-05 03:04:05", utc(2024, 1, 4, 19, 4, 5)},
      {"2025-01-01 00:00:00", utc(2024, 12, 31, 16)},
      {"2024-12-30 12:00:00", utc(2024, 12, 30, 4)},
      {"2024-01-05", std::nullopt},
      {"2024-01-05 03:04", std::nullopt},
      {"2024-01-05 03:04:05 ", std::nullopt},
      {"2024-02-30 10:00:00", std::nullopt},
      {"", std::nullopt},
      {"刚刚", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(string_utils::dateFromString(c.text), c.date) << '"' << c.text << '"';
  // In UTC the same text reads as 03:04:05 UTC, which shows the zone comes from the device.
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("UTC"));
  EXPECT_EQ(string_utils::dateFromString("2024-01-05 03:04:05"), utc(2024, 1, 5, 3, 4, 5));
}

TEST_F(StringUtilsTest, StringToDateIsLenientAndInTheDevicesZone) {
  // The device is in New York (5 hours behind UTC in winter, 4 in summer): the picker's texts are its times.
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("America/New_York"));
  // The extra 9 ms keep the clock off a whole second, so a result equal to now shows the clock's
  // time was returned unrounded.
  const WallTime now = utc(2024, 6, 15, 6, 7, 8) + milliseconds(9);
  // For the rows whose expected value is now, stringToDate returns this manual clock's time.
  app.process().manualClock().setWallTime(now);
  const struct {
    std::string text;
    std::optional<WallTime> date;
  } cases[] = {
      {"2024-01-05", utc(2024, 1, 5, 5)},
      {"2024-01-05 03:04:05", utc(2024, 1, 5, 8, 4, 5)},
      {"2024-07-05", utc(2024, 7, 5, 4)},
      // The last days of December stay in their calendar year.
      {"2024-12-30", utc(2024, 12, 30, 5)},
      {"2024-12-31 23:59:59", utc(2025, 1, 1, 4, 59, 59)},
      {"2025-12-29 08:00:00", utc(2025, 12, 29, 13)},
      {"", now},
      {"123456789", now},
      {"2024-1-5", now},
      {"今天是二〇二四年六月", std::nullopt},  // ten characters, read as a day, and not one
      {"中文中文中文中文中", now},             // nine characters in 27 bytes
      {"😀😀😀😀😀", std::nullopt},                 // ten UTF-16 units in 20 bytes
      {"abcdefghij", std::nullopt},
      {"2024-01-05 ", std::nullopt},
      {"2024-01-05 25:00:00", std::nullopt},
      {"2024-02-30", std::nullopt},
  };
  // By these rows, texts shorter than ten UTF-16 units give now, and texts of ten or more that
  // fail to parse give nullopt. Nine CJK characters give now, while five emoji, ten units, give
  // nullopt.
  for (const auto& c : cases) EXPECT_EQ(string_utils::stringToDate(c.text), c.date) << '"' << c.text << '"';
}

// The result follows fixed code-point ranges rather than Unicode's emoji list: ™ counts, but 🤣
// does not.
TEST(StringUtils, EmojiByTheFixedRanges) {
  const struct {
    std::string text;
    bool emoji;
  } cases[] = {
      {"\u2764", true},   // heavy black heart, a single unit
      {"1\u20E3", true},  // keycap one
      {"#\u20E3", true},
      {"😀", true},
      {"附近的咖啡😀", true},
      {"👍🏽", true},  // with a skin tone, one sequence
      {"👨\u200D👩\u200D👧", true},
      {"\u00A9", true},  // ©
      {"\u00AE", true},  // ®
      {"\u2122", true},  // ™ lies in U+2100 to U+27FF
      {"\u303D", true},
      {"\u2B50", true},
      {"\u3297", true},
      {"附近的咖啡", false},
      {"", false},
      {"abc 123 ,.!", false},
      {"\u2764\uFE0F", false},  // with its presentation selector the heart is two units, not a keycap
      {"🤣", false},          // U+1F923 lies beyond U+1F77F
      {"𠀀", false},            // a CJK ideograph beyond the BMP
      {"\u3001\u3002", false},  // Chinese punctuation
  };
  for (const auto& c : cases) EXPECT_EQ(string_utils::stringContainsEmoji(c.text), c.emoji) << c.text;
}

TEST(StringUtils, AttributedMsgTextMarksTheFirstOccurrence) {
  AttributedString::Attributes highlight;
  highlight.font = AttributedString::Font::systemFont(14);
  highlight.foregroundColor = AttributedString::Color::rgb(85, 183, 0);
  ASSERT_TRUE(highlight.font->isSystemFont());

  // "[图片]" is eight bytes: two brackets and two three-byte characters.
  const AttributedString picture = string_utils::attributedMsgText("张三: [图片]", "[图片]");
  EXPECT_EQ(picture.string(), "张三: [图片]");
  // Runs are byte offsets and lengths. "张三: " is 3+3+1+1 = 8 bytes and stays plain, and the part
  // fills bytes 8 to 16 in the highlight.
  EXPECT_EQ(picture.runs(), (std::vector<AttributedString::Run>{{0, 8, {}}, {8, 8, highlight}}));

  const AttributedString twice = string_utils::attributedMsgText("[语音][语音]", "[语音]");
  // Only the first match is marked; the second "[语音]" keeps no attributes.
  EXPECT_EQ(twice.runs(), (std::vector<AttributedString::Run>{{0, 8, highlight}, {8, 8, {}}}));

  // A part that is absent or empty, or an empty text, yields the text with no highlight, equal to
  // AttributedString(text).
  for (const auto& [text, part] : std::vector<std::pair<std::string, std::string>>{
           {"你好", "[名片]"}, {"你好", ""}, {"", "[名片]"}, {"", ""}, {"[名片", "[名片]"}}) {
    const AttributedString plain = string_utils::attributedMsgText(text, part);
    EXPECT_EQ(plain, AttributedString(text)) << text << " / " << part;
  }
}

TEST_F(StringUtilsTest, DamagedTextsNeverBreakTheTextFunctions) {
  for (const std::string& text : garbageTexts()) {
    const std::string trimmed = string_utils::trim(text);
    EXPECT_LE(trimmed.size(), text.size());
    EXPECT_EQ(string_utils::dateFromString(text), std::nullopt);
    // Its result depends on length, as in the stringToDate test, so only that it returns is
    // checked.
    string_utils::stringToDate(text);
    EXPECT_FALSE(string_utils::stringContainsEmoji(text));
    EXPECT_EQ(string_utils::attributedMsgText(text, "\xff").string(), text);
    // A damaged part is never found in "[图片]", so the text stays a single plain run.
    EXPECT_EQ(string_utils::attributedMsgText("[图片]", text).runs().size(), 1u);
    EXPECT_EQ(string_utils::replaceEmpty(std::optional<std::string>(text)), text);
  }
  // The lone 0xff byte is not taken for a blank; only the space and tab around it are removed.
  EXPECT_EQ(string_utils::trim(" \xff\t"), "\xff");
}

}  // namespace
