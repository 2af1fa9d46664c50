/*
 * Checks date_utils against a manual clock set with setNow, with SetUp fixing zh_CN and
 * Asia/Shanghai. Message ids are 20-digit texts in calendar-year order down to the microsecond.
 * Stored time texts use the device's zone. hoursAfterDate cuts toward zero. formattedChatTime,
 * formattedDateDescription and formattedTime each pick a text by how far the date lies from now
 * and by its calendar day. Dates at the ends of the range must still give non-empty texts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Utils/DateUtils.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono;
using platform::WallTime;

// A wall-clock time in Shanghai (UTC+8 all year).
WallTime shanghai(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  // Subtracting 8 hours turns Shanghai wall time into UTC: shanghai(2024,1,5,3) is 19:00 UTC on 4
  // January.
  return WallTime(sys_days(year(y) / month(m) / day(d)) + hours(hh - 8) + minutes(mm) + seconds(ss));
}

class DateUtilsTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  }
  void setNow(WallTime now) { app.process().manualClock().setWallTime(now); }
  void setLocale(const char* locale) { ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale(locale)); }
};

TEST_F(DateUtilsTest, MessageIdsCarryTheCalendarYearToTheMicrosecond) {
  // The id is yyyyMMddHHmmss followed by six microsecond digits. The extra 999 ns are dropped, not
  // rounded up.
  EXPECT_EQ(date_utils::getMessageId(shanghai(2024, 1, 5, 3, 4, 5) + microseconds(123456) + nanoseconds(999)),
            "20240105030405123456");
  EXPECT_EQ(date_utils::getMessageId(shanghai(2024, 1, 5)), "20240105000000000000");
  // The last days of December whose week already belongs to the next year, in a Monday-first locale and a
  // Sunday-first one.
  const struct {
    const char* locale;
    WallTime date;
    const char* id;
  } cases[] = {
      {"zh_CN", shanghai(2024, 12, 30, 9), "20241230090000000000"},
      {"zh_CN", shanghai(2024, 12, 31, 23, 59, 59) + microseconds(999999), "20241231235959999999"},
      {"zh_CN", shanghai(2025, 12, 29, 12), "20251229120000000000"},
      {"en_US", shanghai(2024, 12, 29, 12), "20241229120000000000"},
      {"en_US", shanghai(2025, 12, 28, 12), "20251228120000000000"},
  };
  for (const auto& c : cases) {
    setLocale(c.locale);
    // These days do fall in the next week-numbering year, so the cases test what they mean to.
    const platform::intl::DateFormatter weekYear("YYYY", c.locale, "Asia/Shanghai");
    const platform::intl::DateFormatter calendarYear("yyyy", c.locale, "Asia/Shanghai");
    // This confirms the week-numbering year differs on each date, so an id built from it would
    // show the wrong year.
    ASSERT_NE(weekYear.stringFromDate(c.date), calendarYear.stringFromDate(c.date)) << c.id;
    EXPECT_EQ(date_utils::getMessageId(c.date), c.id) << c.locale;
  }
}

TEST_F(DateUtilsTest, MessageIdsOfOneSecondKeepTheirOrder) {
  const WallTime start = shanghai(2024, 6, 15, 14);
  std::string previous = date_utils::getMessageId(start);
  for (int step = 1; step <= 5; ++step) {
    // The steps of 7 µs stay within one second. Because every id has the same length, comparing
    // them as texts keeps time order.
    const std::string id = date_utils::getMessageId(start + microseconds(step * 7));
    EXPECT_EQ(id.size(), 20u);
    EXPECT_LT(previous, id);
    previous = id;
  }
}

TEST_F(DateUtilsTest, StoredTimeTextsAreInTheDevicesZone) {
  EXPECT_EQ(date_utils::stringFromDate(shanghai(2024, 12, 31, 23, 59, 59) + milliseconds(999)), "2024-12-31 23:59:59");
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("UTC"));
  // 07:30 in Shanghai is 23:30 UTC on the day before.
  EXPECT_EQ(date_utils::stringFromDate(shanghai(2025, 1, 1, 7, 30)), "2024-12-31 23:30:00");
}

TEST_F(DateUtilsTest, HoursAfterDateCutsTowardZero) {
  const WallTime reference = shanghai(2024, 6, 15, 12);
  const struct {
    WallTime::duration offset;
    long hours;
  } cases[] = {
      {0s, 0},          {3599s, 0},         {3600s, 1},
      {90min, 1},       {-90min, -1},       {-3599s, 0},
      {-3600s, -1},     {-1ns, 0},          {hours(24 * 400), 9600},
      {3600s - 1ns, 0}, {-7200s + 1ns, -1},
  };
  for (const auto& c : cases) {
    // Cutting toward zero makes -90min give -1, not -2, and -1ns give 0.
    EXPECT_EQ(date_utils::hoursAfterDate(reference + c.offset, reference), c.hours) << c.offset.count();
  }
  // Dates at the ends of the range do not overflow.
  EXPECT_GT(date_utils::hoursAfterDate(WallTime::max(), WallTime::min()), 0);
  EXPECT_LT(date_utils::hoursAfterDate(WallTime::min(), WallTime::max()), 0);
}

TEST_F(DateUtilsTest, ChatTimeThresholds) {
  const WallTime now = shanghai(2024, 6, 15, 14, 0, 0);
  setNow(now);
  // Under a minute gives 刚刚, under an hour minutes, and under six hours hours. After that, a date
  // still today shows its clock time, a date yesterday shows 昨天 and its time, and anything older
  // shows only its date. Future dates count as under a minute. From 14:00, 21600s back is 08:00
  // today, 14h back is 00:00, one second more is 23:59 yesterday, and 38h back is the start of 13
  // June's eve, so 38h+1s falls on 13 June.
  const struct {
    WallTime::duration ago;
    const char* text;
  } cases[] = {
      {0s, "刚刚"},
      {59s, "刚刚"},
      {59s + 999ms, "刚刚"},
      {60s, "1分钟前"},
      {119s, "1分钟前"},
      {3599s, "59分钟前"},
      {3600s, "1小时前"},
      {7199s, "1小时前"},
      {21599s, "5小时前"},
      {21600s, "08:00"},
      {14h, "00:00"},
      {14h + 1s, "昨天 23:59"},
      {38h, "昨天 00:00"},
      {38h + 1s, "2024-06-13"},
      {-1h, "刚刚"},  // in the future
      {-hours(24 * 400), "刚刚"},
  };
  for (const auto& c : cases) EXPECT_EQ(date_utils::formattedChatTime(now - c.ago), c.text) << c.ago.count();
}

TEST_F(DateUtilsTest, ChatTimeAcrossTheYearsEnd) {
  setNow(shanghai(2025, 1, 1, 10));
  // Yesterday is found by calendar day even across the new year.
  EXPECT_EQ(date_utils::formattedChatTime(shanghai(2024, 12, 31, 22)), "昨天 22:00");
  EXPECT_EQ(date_utils::formattedChatTime(shanghai(2024, 12, 30, 22)), "2024-12-30");
  // Six hours or more ago but still today.
  setNow(shanghai(2025, 1, 1, 23));
  // The date is 22h55 back but still today, so it shows its clock time instead of hours.
  EXPECT_EQ(date_utils::formattedChatTime(shanghai(2025, 1, 1, 0, 5)), "00:05");
}

TEST_F(DateUtilsTest, DateDescriptionByDay) {
  const WallTime now = shanghai(2024, 6, 15, 14, 0, 0);
  setNow(now);
  // A date today, including later today, shows HH:mm. Yesterday shows 昨天 and HH:mm. Every other
  // day, future days and past years included, shows yyyy-MM-dd HH:mm.
  const struct {
    WallTime date;
    const char* text;
  } cases[] = {
      {now, "14:00"},
      {now - 30s, "13:59"},
      {shanghai(2024, 6, 15), "00:00"},
      {shanghai(2024, 6, 15, 23, 59), "23:59"},  // later today
      {shanghai(2024, 6, 14, 23, 59, 59), "昨天 23:59"},
      {shanghai(2024, 6, 14), "昨天 00:00"},
      {shanghai(2024, 6, 13, 23, 59, 59), "2024-06-13 23:59"},
      {shanghai(2024, 6, 16, 9), "2024-06-16 09:00"},
      {shanghai(2023, 6, 14, 20), "2023-06-14 20:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(date_utils::formattedDateDescription(c.date), c.text) << c.text;
}

TEST_F(DateUtilsTest, YesterdayStaysYesterdayOnADayOfTwentyThreeHours) {
  // New York moved to summer time on 10 March 2024, so that day had 23 hours.
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("America/New_York"));
  // 16:00 UTC on 11 March is 12:00 EDT.
  setNow(WallTime(sys_days(2024y / 3 / 11) + 16h));  // 12:00 EDT
  // 05:30 UTC on 10 March is 00:30 EST, the first half hour of yesterday. The check below shows
  // 04:30 UTC falls on 9 March, so yesterday follows calendar days, not a fixed 24 hours.
  EXPECT_EQ(date_utils::formattedDateDescription(WallTime(sys_days(2024y / 3 / 10) + 5h + 30min)), "昨天 00:30");
  EXPECT_EQ(date_utils::formattedChatTime(WallTime(sys_days(2024y / 3 / 10) + 5h + 30min)), "昨天 00:30");
  EXPECT_EQ(date_utils::formattedDateDescription(WallTime(sys_days(2024y / 3 / 10) + 4h + 30min)), "2024-03-09 23:30");
}

TEST_F(DateUtilsTest, FormattedTimeByHourAndClock) {
  const WallTime now = shanghai(2024, 6, 15, 14);
  setNow(now);
  // Twelve-hour texts add a period prefix chosen by hour: before 7, from 7 to 11, from 12 to 17,
  // and from 18 on. Twenty-four-hour texts have no prefix. Yesterday's texts and full dates are
  // the same in both.
  const struct {
    WallTime date;
    const char* twelveHour;
    const char* twentyFourHour;
  } cases[] = {
      {shanghai(2024, 6, 15, 0, 30), "凌晨12:30", "00:30"},
      {shanghai(2024, 6, 15, 6, 59), "凌晨06:59", "06:59"},
      {shanghai(2024, 6, 15, 7, 0), "上午07:00", "07:00"},
      {shanghai(2024, 6, 15, 8, 5), "上午08:05", "08:05"},
      {shanghai(2024, 6, 15, 11, 59), "上午11:59", "11:59"},
      {shanghai(2024, 6, 15, 12, 0), "下午12:00", "12:00"},
      {shanghai(2024, 6, 15, 17, 59), "下午05:59", "17:59"},
      {shanghai(2024, 6, 15, 18, 0), "晚上06:00", "18:00"},
      {shanghai(2024, 6, 15, 23, 59), "晚上11:59", "23:59"},
      {shanghai(2024, 6, 16, 0, 30), "晚上12:30", "00:30"},  // hour 24 still counts as today's evening
      {shanghai(2024, 6, 16, 1, 0), "2024-06-16", "2024-06-16"},
      {shanghai(2024, 6, 14, 20, 0), "昨天20:00", "昨天20:00"},
      {shanghai(2024, 6, 14, 23, 30), "昨天23:30", "昨天23:30"},  // the last hour of yesterday is yesterday's
      {shanghai(2024, 6, 14, 0, 0), "昨天00:00", "昨天00:00"},
      {shanghai(2024, 6, 13, 23, 30), "2024-06-13", "2024-06-13"},
      {shanghai(2023, 12, 31, 12), "2023-12-31", "2023-12-31"},
  };
  // en_US and zh_CN@hours=h12 both use the twelve-hour clock, while zh_CN and en_US@hours=h23 in
  // the next loop use twenty-four hours.
  for (const char* locale : {"en_US", "zh_CN@hours=h12"}) {
    setLocale(locale);
    for (const auto& c : cases) EXPECT_EQ(date_utils::formattedTime(c.date), c.twelveHour) << locale;
  }
  for (const char* locale : {"zh_CN", "en_US@hours=h23"}) {
    setLocale(locale);
    for (const auto& c : cases) EXPECT_EQ(date_utils::formattedTime(c.date), c.twentyFourHour) << locale;
  }
}

TEST_F(DateUtilsTest, FormattedTimeAcrossTheYearsEnd) {
  setNow(shanghai(2025, 1, 1, 9));
  EXPECT_EQ(date_utils::formattedTime(shanghai(2024, 12, 31, 21, 15)), "昨天21:15");
  EXPECT_EQ(date_utils::formattedTime(shanghai(2025, 1, 1, 8, 5)), "08:05");
}

TEST_F(DateUtilsTest, DatesAtTheEndsOfTheRangeDoNotBreakAnything) {
  setNow(shanghai(2024, 6, 15, 14));
  // WallTime{} is the epoch.
  for (const WallTime date : {WallTime::min(), WallTime::max(), WallTime{}}) {
    EXPECT_FALSE(date_utils::getMessageId(date).empty());
    EXPECT_FALSE(date_utils::stringFromDate(date).empty());
    EXPECT_FALSE(date_utils::formattedChatTime(date).empty());
    EXPECT_FALSE(date_utils::formattedDateDescription(date).empty());
    EXPECT_FALSE(date_utils::formattedTime(date).empty());
  }
  // The latest WallTime lies in the future, so it counts as just now.
  EXPECT_EQ(date_utils::formattedChatTime(WallTime::max()), "刚刚");
  // The epoch is 08:00 on 1 January 1970 in Shanghai, shown with its full date because it is
  // neither today nor yesterday.
  EXPECT_EQ(date_utils::formattedDateDescription(WallTime{}), "1970-01-01 08:00");
}

}  // namespace
