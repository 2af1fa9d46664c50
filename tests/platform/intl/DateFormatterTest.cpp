/*
 * Tests DateFormatter, which writes a WallTime as text and reads text back to an optional
 * WallTime, each under a pattern, a locale and a time zone. Locales that write Latin digits in the
 * Gregorian calendar send purely numeric patterns through numeric_date's own writer and reader.
 * The tests check that path against the same pattern in German, which never qualifies for it. A
 * formatter built without a locale or zone copies the current process's DeviceLocale settings
 * once, when it is constructed. One const formatter is also shared by several threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/intl/NumericDatePattern.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono;
using platform::WallTime;
using platform::intl::DateFormatter;

// Builds a WallTime from a UTC civil date and time, so every expected instant below is stated in
// UTC; utc(2024, 1, 5, 19, 4, 5) is 19:04:05Z on 5 January 2024.
WallTime utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return WallTime(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss));
}

TEST(DateFormatter, FormatsInItsLocaleAndZone) {
  // The same instant falls on different local dates: Shanghai at UTC+8 reads 03:04:05 on the 6th,
  // while New York at UTC-5 in January reads 14:04 on the 5th.
  const WallTime moment = utc(2024, 1, 5, 19, 4, 5);
  const struct {
    const char* pattern;
    const char* locale;
    const char* zone;
    const char* expected;
  } cases[] = {
      {"yyyy-MM-dd HH:mm:ss", "zh_CN", "Asia/Shanghai", "2024-01-06 03:04:05"},
      {"yyyy-MM-dd HH:mm:ss", "zh_CN", "UTC", "2024-01-05 19:04:05"},
      {"yyyy-MM-dd HH:mm", "en_US", "America/New_York", "2024-01-05 14:04"},
      {"yyyyMMdd", "zh_CN", "Asia/Shanghai", "20240106"},
      {"凌晨hh:mm", "zh_CN", "Asia/Shanghai", "凌晨03:04"},
      {"昨天HH:mm", "en_US", "UTC", "昨天19:04"},
      {"hh:mm a", "en_US", "UTC", "07:04 PM"},
      // The locale brings its calendar: the Buddhist era in Thailand.
      {"yyyy", "th_TH", "Asia/Bangkok", "2567"},
  };
  // Text outside pattern letters, such as the Chinese prefixes, is copied through unchanged. hh
  // writes the 12-hour clock, giving 03 in Shanghai and 07 PM in UTC.
  for (const auto& c : cases) {
    EXPECT_EQ(DateFormatter(c.pattern, c.locale, c.zone).stringFromDate(moment), c.expected)
        << c.pattern << " " << c.locale << " " << c.zone;
  }
}

TEST(DateFormatter, FractionalSecondsToTheMicrosecond) {
  // The instant carries 123456789 ns past the second. The patterns below show the fraction
  // truncated to the number of S letters, and digits past the sixth come out as zeros, so the 789
  // ns never appear.
  const WallTime moment = utc(2024, 1, 5, 3, 4, 5) + microseconds(123456) + nanoseconds(789);
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"ss.S", "05.1"},       {"ss.SS", "05.12"},         {"ss.SSS", "05.123"},
      {"ss.SSSS", "05.1234"}, {"ss.SSSSSS", "05.123456"}, {"ss.SSSSSSSS", "05.12345600"},
      {"'S' ss", "S 05"},  // quoted letters are text, not a field
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateFormatter(c.pattern, "en_US", "UTC").stringFromDate(moment), c.expected) << c.pattern;
  }
  // Cut, not rounded: 999999.9 µs stay in their second.
  EXPECT_EQ(DateFormatter("ss.SSSSSS", "en_US", "UTC").stringFromDate(utc(2024, 1, 5) + nanoseconds(999'999'900)),
            "00.999999");
  // Before 1970 the fraction still counts from the start of the second.
  EXPECT_EQ(
      DateFormatter("yyyy-MM-dd HH:mm:ss.SSSSSS", "en_US", "UTC").stringFromDate(utc(1970, 1, 1) - microseconds(1)),
      "1969-12-31 23:59:59.999999");
  // The rewritten digits are the locale's own.
  EXPECT_EQ(DateFormatter("SSSSSS", "ar_EG", "UTC").stringFromDate(moment), "١٢٣٤٥٦");
}

// English and Chinese number patterns are written without ICU's formatter; German goes through it, so the two
// must agree wherever a moment and a zone can take them.
TEST(DateFormatter, NumberPatternsAreWrittenAsIcuWritesThem) {
  // The patterns cover every numeric letter, short and long year widths, and fractions longer than
  // six digits. They also cover quoted text, where a doubled apostrophe stands for a literal one
  // both inside and outside quotes.
  const char* patterns[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.SSSSSS", "y/M/d H:m:s", "yy", "yyy",
                            "yyyyy", "ss.SSSSSSSS", "HH'h'mm ''o''clock' ''", "'it''s' d.M."};
  // Each moment sits where a hand-written conversion could part from ICU's: at daylight-saving
  // edges, at historical offsets with seconds, and at both ends of the WallTime range.
  const WallTime moments[] = {
      utc(2024, 1, 5, 19, 4, 5) + microseconds(123456),
      utc(1969, 12, 31, 23, 59, 59) + microseconds(999001),  // before 1970, fractions count from the second's start
      utc(2024, 3, 10, 6, 59, 59),                          // New York's clocks go forward at 07:00Z
      utc(2024, 3, 10, 7, 0, 0),
      utc(2024, 11, 3, 5, 30, 0),  // and back, the hour that comes twice
      utc(1890, 6, 1, 12, 0, 0),   // local mean time: offsets with seconds
      utc(1700, 3, 1, 0, 0, 0),    utc(2261, 12, 31, 23, 59, 59),  // as far as a WallTime reaches
      utc(2000, 2, 29, 16, 0, 0),
  };
  // The zones add half-hour and quarter-hour offsets (Kolkata, Kathmandu, St John's) and a +14 h
  // offset. They also include an unknown name, which falls back to GMT.
  const char* zones[] = {"UTC", "Asia/Shanghai", "America/New_York", "Asia/Kolkata", "Asia/Kathmandu",
                         "Pacific/Kiritimati", "America/St_Johns", "Nowhere/Unknown"};
  // Every pattern, zone and moment is tried. A failure prints the moment as whole seconds since
  // 1970, so the failing case can be found again.
  for (const char* pattern : patterns) {
    for (const char* zone : zones) {
      // zh_CN qualifies for the plain writer and de_DE does not, so the two formatters differ only
      // in which path writes.
      const DateFormatter ours(pattern, "zh_CN", zone);
      const DateFormatter icu(pattern, "de_DE", zone);
      for (const WallTime moment : moments) {
        EXPECT_EQ(ours.stringFromDate(moment), icu.stringFromDate(moment))
            << pattern << " " << zone << " " << duration_cast<seconds>(moment.time_since_epoch()).count();
      }
    }
  }
}

TEST(DateFormatter, OnlyNumbersInLatinDigitsAreWrittenWithoutIcu) {
  namespace numeric = platform::intl::numeric_date;
  // compile yields a value only when every field is a numeric letter at a width it handles and
  // every quote closes. Month names (MMM), weekdays (EEE), the 12-hour hh, the marker a, week-year
  // Y, a three-letter day and ten y's all yield nothing.
  const struct {
    const char* pattern;
    bool numeric;
  } patterns[] = {
      {"yyyy-MM-dd HH:mm:ss", true}, {"凌晨HH:mm", true},  {"'EEE' ''yy", true}, {"", true},
      {"MMM d", false},              {"EEE HH:mm", false}, {"hh:mm", false},     {"HH:mm a", false},
      {"ddd", false},                {"YYYY", false},      {"'open", false},     {"yyyyyyyyyy", false},
  };
  for (const auto& c : patterns) EXPECT_EQ(numeric::compile(c.pattern).has_value(), c.numeric) << c.pattern;

  // writesLatinGregorian accepts English and Chinese identifiers with either separator and with
  // script or region subtags. It rejects other calendars or digits, German, keyword overrides, and
  // malformed identifiers such as a three-letter language, a trailing separator or an extra
  // subtag.
  const struct {
    const char* locale;
    bool latinGregorian;
  } locales[] = {
      {"en", true},          {"zh_CN", true},         {"zh-Hant-TW", true},
      {"en_US_POSIX", true}, {"en_001", true},        {"th_TH", false},
      {"ar_EG", false},      {"de_DE", false},        {"zh_CN@numbers=hanidec", false},
      {"en-u-ca-buddhist", false}, {"eng", false},    {"", false},
      {"zh_CN_", false},     {"zh_Hans_CN_X", false},
  };
  for (const auto& c : locales) EXPECT_EQ(numeric::writesLatinGregorian(c.locale), c.latinGregorian) << c.locale;
}

TEST(DateFormatter, WeekYearDiffersFromCalendarYearAtTheYearsEnd) {
  // In China weeks start on Monday and the week holding 1 January is the first: 30 and 31 December 2024 belong
  // to week 1 of 2025.
  const DateFormatter weekYear("YYYY-MM-dd", "zh_CN", "Asia/Shanghai");
  const DateFormatter calendarYear("yyyy-MM-dd", "zh_CN", "Asia/Shanghai");
  // The time utc(..., 4) is noon in Shanghai, far from midnight, so the local date is plainly the
  // 30th.
  EXPECT_EQ(weekYear.stringFromDate(utc(2024, 12, 30, 4)), "2025-12-30");
  EXPECT_EQ(calendarYear.stringFromDate(utc(2024, 12, 30, 4)), "2024-12-30");
  // The 29th is a Sunday, the last day of the week that began on Monday the 23rd, so it keeps
  // 2024.
  EXPECT_EQ(weekYear.stringFromDate(utc(2024, 12, 29, 4)), "2024-12-29");
}

TEST(DateFormatter, ReadsOnlyWholeMatchingTexts) {
  // Reading applies the zone's offset backwards: "2024-01-06 03:04:05" in Shanghai is 19:04:05Z
  // the day before. Impossible dates such as 29 February 2023 or month 13 are refused, not rolled
  // over. The whole text must match, so a missing field, a trailing character or another separator
  // gives nullopt.
  const DateFormatter formatter("yyyy-MM-dd HH:mm:ss", "zh_CN", "Asia/Shanghai");
  const struct {
    std::string text;
    std::optional<WallTime> expected;
  } cases[] = {
      {"2024-01-06 03:04:05", utc(2024, 1, 5, 19, 4, 5)},
      {"2024-12-31 23:59:59", utc(2024, 12, 31, 15, 59, 59)},
      {"2024-02-29 00:00:00", utc(2024, 2, 28, 16)},
      {"2023-02-29 00:00:00", std::nullopt},
      {"2024-02-30 00:00:00", std::nullopt},
      {"2024-13-01 00:00:00", std::nullopt},
      {"2024-01-05 24:00:00", std::nullopt},
      {"2024-01-05 03:60:00", std::nullopt},
      {"2024-01-05", std::nullopt},
      {"2024-01-05 03:04:05x", std::nullopt},
      {"2024-01-05 03:04", std::nullopt},
      {"2024/01/05 03:04:05", std::nullopt},
      {"", std::nullopt},
      {"yesterday", std::nullopt},
      {"\xff\xfe\xfd", std::nullopt},
      {"2024-01-05 03:04:05\xff", std::nullopt},
      {std::string("2024-01-05\0 03:04:05", 20), std::nullopt},
      // Beyond the years a WallTime holds.
      {"99999-01-01 00:00:00", std::nullopt},
  };
  // The std::string built with an explicit length keeps its embedded NUL inside the text, and that
  // text then matches nothing. The ill-formed bytes check that damaged UTF-8 is refused.
  for (const auto& c : cases) EXPECT_EQ(formatter.dateFromString(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DateFormatter, ReadsBackWhatItWrites) {
  // With milliseconds in the pattern, the round trip is exact for these moments, which all hold
  // whole milliseconds. They include 01:59:59.250 EST just before the spring jump, 02:30 EST just
  // after the autumn fall-back, and dates far from 1970.
  const DateFormatter formatter("yyyy-MM-dd HH:mm:ss.SSS", "zh_CN", "America/New_York");
  for (const WallTime moment : {utc(2024, 3, 10, 6, 59, 59) + milliseconds(250), utc(2024, 11, 3, 7, 30),
                                utc(1901, 1, 1), utc(2199, 12, 31, 23, 59, 59)}) {
    EXPECT_EQ(formatter.dateFromString(formatter.stringFromDate(moment)), moment) << formatter.stringFromDate(moment);
  }
}

// English and Chinese number patterns are read without ICU's formatter when the text gives the date plainly;
// German always goes through ICU, so the two must read every text alike.
TEST(DateFormatter, NumberPatternsAreReadAsIcuReadsThem) {
  // The texts include gaps and repeated hours in New York's clocks, years on either side of 1583,
  // single-digit and padded fields, extra spaces or a tab, too many digits, a leading plus and
  // impossible dates. Both paths must agree on lenient readings and refusals alike.
  const struct {
    const char* pattern;
    std::vector<const char*> texts;
  } cases[] = {
      {"yyyy-MM-dd HH:mm:ss",
       {"2024-01-06 03:04:05", "1900-01-01 00:00:00", "1583-01-01 00:00:00", "1582-12-31 23:59:59",
        "2024-03-10 02:30:00", "2024-11-03 01:30:00", "2024-03-09 02:30:00", "2024-02-29 23:59:59",
        "2023-02-29 00:00:00", "2024-1-6 3:04:05", "2024-01-06  03:04:05", "2024-01-06\t03:04:05",
        "02024-01-06 03:04:05", "2024-01-06 03:04:059", "2024-01-06 24:00:00", "+2024-01-06 03:04:05",
        "9999-12-31 23:59:59", "1987-04-12 02:30:00", "1987-09-13 01:30:00"}},
      {"yyyy-MM-dd", {"2024-01-06", "1900-01-01", "2024-00-10", "2024-01-32", "2024-1-06"}},
      {"yyyy-MM-dd HH:mm:ss.SSS", {"2024-01-06 03:04:05.123", "2024-01-06 03:04:05.12", "2024-01-06 03:04:05.1234"}},
      {"yyyy-MM-dd HH:mm:ss.SSSSSS", {"2024-01-06 03:04:05.123456", "1969-12-31 23:59:59.999001"}},
      {"dd.MM.yyyy 'um' HH:mm", {"06.01.2024 um 03:04", "06.01.2024 um 3:04", "06.01.2024 am 03:04"}},
      {"y/M/d", {"2024/1/6", "2024/12/6", "24/1/6"}},
      {"yy-MM-dd", {"24-01-06", "99-01-06"}},
      {"yyyyMMdd", {"20240106"}},
      {"HH:mm", {"03:04", "23:59"}},
      {"MM/dd", {"01/06"}},
  };
  const char* zones[] = {
      "UTC", "Asia/Shanghai", "America/New_York", "Asia/Kathmandu", "America/St_Johns", "Nowhere/Unknown"};
  for (const auto& c : cases) {
    for (const char* zone : zones) {
      // As in the writing test, only the locale decides which path reads.
      const DateFormatter ours(c.pattern, "zh_CN", zone);
      const DateFormatter icu(c.pattern, "de_DE", zone);
      for (const char* text : c.texts) {
        EXPECT_EQ(ours.dateFromString(text), icu.dateFromString(text)) << c.pattern << " " << zone << " " << text;
      }
    }
  }

  // Which texts are read plainly; the rest go to ICU.
  namespace numeric = platform::intl::numeric_date;
  // readLocal returns the local time as milliseconds since 1970 with no zone applied, or nullopt
  // when the plain reader declines. The lambda dereferences compile's result, so it only takes
  // patterns that compile.
  const auto plain = [](const char* pattern, const char* text) {
    return numeric::readLocal(*numeric::compile(pattern), text);
  };
  const int64_t day = 86'400'000;
  // One day plus 3 h 4 min 5 s is 86,400,000 + 10,800,000 + 240,000 + 5,000 = 97,445,000 ms.
  EXPECT_EQ(plain("yyyy-MM-dd HH:mm:ss", "1970-01-02 03:04:05"), day + 3'600'000 * 3 + 60'000 * 4 + 5000);
  // Microseconds are cut to milliseconds, so .123999 gives 123, not 124.
  EXPECT_EQ(plain("yyyy-MM-dd HH:mm:ss.SSSSSS", "1970-01-01 00:00:00.123999"), 123);
  // From 1970 to 2000 there are 30 years holding 7 leap days, 10,957 days. January and February
  // 2000 add 31 + 29, giving 11,017.
  EXPECT_EQ(plain("yyyy-MM-dd", "2000-03-01"), int64_t{11'017} * day);
  // The plain reader declines single-digit fields, impossible days, two-digit years, patterns
  // without separators and patterns with no date. It also declines trailing text, a year as early
  // as 1500 and non-ASCII digits.
  for (const auto& [pattern, text] :
       std::vector<std::pair<const char*, const char*>>{{"yyyy-MM-dd", "2000-3-01"},
                                                        {"yyyy-MM-dd", "2000-02-30"},
                                                        {"yy-MM-dd", "00-03-01"},
                                                        {"yyyyMMdd", "20000301"},
                                                        {"HH:mm", "03:04"},
                                                        {"yyyy-MM-dd", "2000-03-01 "},
                                                        {"yyyy-MM-dd", "1500-03-01"},
                                                        {"yyyy-MM-dd", "２０００-03-01"}}) {
    EXPECT_EQ(plain(pattern, text), std::nullopt) << pattern << " " << text;
  }
}

TEST(DateFormatter, WithoutAUsablePatternWritesAndReadsNothing) {
  // An empty pattern and these letter patterns give a formatter that writes the empty string and
  // reads no text, not even the empty one.
  for (const char* pattern : {"", "yyyy-jj", "yyyy-ww-ll-pp"}) {
    const DateFormatter formatter(pattern, "en_US", "UTC");
    EXPECT_EQ(formatter.stringFromDate(utc(2024, 1, 5)), "") << pattern;
    EXPECT_EQ(formatter.dateFromString(""), std::nullopt) << pattern;
    EXPECT_EQ(formatter.dateFromString("2024-01-05"), std::nullopt) << pattern;
  }
}

TEST(DateFormatter, AnUnknownZoneKeepsGmt) {
  // Nowhere/Atlantis names no zone, so the formatter keeps a zero offset and 19:04Z is written as
  // 19:04.
  EXPECT_EQ(DateFormatter("HH:mm", "en_US", "Nowhere/Atlantis").stringFromDate(utc(2024, 1, 5, 19, 4)), "19:04");
}

TEST(DateFormatter, SettersRebuildAndCopiesAreIndependent) {
  DateFormatter formatter("HH:mm", "en_US", "UTC");
  const WallTime moment = utc(2024, 1, 5, 19, 4);
  EXPECT_EQ(formatter.stringFromDate(moment), "19:04");
  // The copy is taken before any setter runs, so it keeps the UTC zone and the HH:mm pattern while
  // the original changes.
  DateFormatter copy = formatter;
  formatter.setTimeZone("Asia/Shanghai");
  EXPECT_EQ(formatter.stringFromDate(moment), "03:04");
  formatter.setDateFormat("yyyy");
  EXPECT_EQ(formatter.stringFromDate(moment), "2024");
  // Switching the locale to th_TH also switches the calendar, so 2024 is written as 2567 in the
  // Buddhist era.
  formatter.setLocale("th_TH");
  EXPECT_EQ(formatter.stringFromDate(moment), "2567");
  EXPECT_EQ(copy.stringFromDate(moment), "19:04");
  EXPECT_EQ(copy.timeZoneIdentifier(), "UTC");
  // The moved-to formatter keeps the last settings its source had.
  DateFormatter moved = std::move(formatter);
  EXPECT_EQ(moved.stringFromDate(moment), "2567");
}

TEST(DateFormatter, OneFormatterServesManyThreads) {
  // One const formatter is shared by four threads without locks, each doing 200 write-then-read
  // round trips.
  const DateFormatter formatter("yyyy-MM-dd HH:mm:ss.SSSSSS", "zh_CN", "Asia/Shanghai");
  std::vector<std::thread> threads;
  threads.reserve(4);
  std::vector<int> mismatches(4, 0);
  // Each thread counts into its own slot of mismatches, so no counter is written by two threads.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Days 1 to 28 exist in every month, and i % 24 and i % 60 keep the hour, minute and
        // second in range.
        const WallTime moment = utc(2020 + t, 1 + (i % 12), 1 + (i % 28), i % 24, i % 60, i % 60) + microseconds(i);
        const std::string text = formatter.stringFromDate(moment);
        // Reading gives milliseconds, so the expected value is the moment cut by time_point_cast.
        // Here microseconds(i) with i below 200 always cuts to 0 ms.
        if (formatter.dateFromString(text) != time_point_cast<milliseconds>(moment)) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

class DateFormatterInProcess : public velmo_test::ProcessTest {};

TEST_F(DateFormatterInProcess, NewFormattersTakeTheDevicesLocaleAndZone) {
  auto& device = platform::intl::DeviceLocale::current();
  ASSERT_TRUE(device.setLocale("zh_CN"));
  ASSERT_TRUE(device.setTimeZone("Asia/Shanghai"));
  // A formatter given only a pattern copies the device's locale and zone when it is built.
  const DateFormatter formatter("yyyy-MM-dd HH:mm");
  EXPECT_EQ(formatter.localeIdentifier(), "zh_CN");
  EXPECT_EQ(formatter.timeZoneIdentifier(), "Asia/Shanghai");
  EXPECT_EQ(formatter.stringFromDate(utc(2024, 12, 31, 16, 30)), "2025-01-01 00:30");
  // Settings made later do not reach a formatter that exists.
  ASSERT_TRUE(device.setTimeZone("UTC"));
  EXPECT_EQ(formatter.stringFromDate(utc(2024, 12, 31, 16, 30)), "2025-01-01 00:30");
  // A formatter built after the change takes UTC, so the same instant reads 16:30 on 31 December.
  EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(utc(2024, 12, 31, 16, 30)), "2024-12-31 16:30");
  // The default constructor leaves the pattern empty.
  EXPECT_EQ(DateFormatter().dateFormat(), "");
}

}  // namespace
