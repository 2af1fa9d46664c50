/*
 * Tests GregorianCalendar's day arithmetic in a chosen zone. startOfDay finds the start of the
 * local day, startOfDayByAddingDays steps whole calendar days, and date turns a year, month and
 * day into that day's start or nullopt. Results beyond the WallTime range are held at its ends. A
 * default-constructed calendar takes the device's zone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/intl/DeviceLocale.h"
#include "platform/intl/GregorianCalendar.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono;
using platform::WallTime;
using platform::intl::GregorianCalendar;

// As in the formatter tests, all expected values are written in UTC.
WallTime calendarUtc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0) {
  return WallTime(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm));
}

TEST(GregorianCalendar, StartOfDayIsLocalMidnight) {
  // Shanghai is UTC+8, so local midnight is 16:00Z the day before, and 15:59Z is still 23:59 on
  // the 5th. New York's midnight is 05:00Z under standard time and 04:00Z under summer time.
  const struct {
    const char* zone;
    WallTime date;
    WallTime start;
  } cases[] = {
      {"Asia/Shanghai", calendarUtc(2024, 1, 5, 19, 4), calendarUtc(2024, 1, 5, 16)},  // 03:04 on the 6th
      {"Asia/Shanghai", calendarUtc(2024, 1, 5, 15, 59), calendarUtc(2024, 1, 4, 16)},
      {"Asia/Shanghai", calendarUtc(2024, 12, 31, 16), calendarUtc(2024, 12, 31, 16)},  // midnight itself, New Year
      {"UTC", calendarUtc(2024, 2, 29, 23, 59), calendarUtc(2024, 2, 29)},
      {"America/New_York", calendarUtc(2024, 3, 10, 12), calendarUtc(2024, 3, 10, 5)},
      {"America/New_York", calendarUtc(2024, 3, 11, 12), calendarUtc(2024, 3, 11, 4)},
      // São Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018: the day began at 01:00.
      {"America/Sao_Paulo", calendarUtc(2018, 11, 4, 15), calendarUtc(2018, 11, 4, 3)},
      {"Nowhere/Atlantis", calendarUtc(2024, 1, 5, 19, 4), calendarUtc(2024, 1, 5)},
  };
  // The unknown zone falls back to UTC midnight.
  for (const auto& c : cases) EXPECT_EQ(GregorianCalendar(c.zone).startOfDay(c.date), c.start) << c.zone;
}

TEST(GregorianCalendar, AddsCalendarDays) {
  const GregorianCalendar newYork("America/New_York");
  // The day summer time begins has 23 hours.
  EXPECT_EQ(newYork.startOfDayByAddingDays(1, calendarUtc(2024, 3, 10, 12)), calendarUtc(2024, 3, 11, 4));
  // Stepping back from 11 March returns to 05:00Z on the 10th, 23 hours earlier.
  EXPECT_EQ(newYork.startOfDayByAddingDays(-1, calendarUtc(2024, 3, 11, 12)), calendarUtc(2024, 3, 10, 5));
  const GregorianCalendar shanghai("Asia/Shanghai");
  // 10:00Z is 18:00 on 31 December in Shanghai, and one day on is local midnight of 1 January,
  // which is 16:00Z on the 31st.
  EXPECT_EQ(shanghai.startOfDayByAddingDays(1, calendarUtc(2024, 12, 31, 10)), calendarUtc(2024, 12, 31, 16));
  // 2024 has 366 days, so stepping back 366 from 31 December 2024 lands on 31 December 2023, whose
  // midnight is 16:00Z on the 30th.
  EXPECT_EQ(shanghai.startOfDayByAddingDays(-366, calendarUtc(2024, 12, 31, 10)), calendarUtc(2023, 12, 30, 16));
  // Far beyond the range of dates: held at its ends, no overflow.
  EXPECT_EQ(shanghai.startOfDayByAddingDays(1'000'000'000L, calendarUtc(2024, 1, 1)), WallTime::max());
  EXPECT_EQ(shanghai.startOfDayByAddingDays(-1'000'000'000L, calendarUtc(2024, 1, 1)), WallTime::min());
  EXPECT_EQ(shanghai.startOfDay(WallTime::min()), WallTime::min());
}

TEST(GregorianCalendar, DateFromYearMonthDay) {
  const GregorianCalendar shanghai("Asia/Shanghai");
  // date gives nullopt outside the calendar: 29 February in a common year, month 13 or 0, day 0,
  // 31 April, year 0 or below, and years past the WallTime range.
  const struct {
    int y, m, d;
    std::optional<WallTime> expected;
  } cases[] = {
      {2024, 1, 6, calendarUtc(2024, 1, 5, 16)},
      {2025, 1, 1, calendarUtc(2024, 12, 31, 16)},
      {2024, 2, 29, calendarUtc(2024, 2, 28, 16)},
      {2023, 2, 29, std::nullopt},
      {2024, 13, 1, std::nullopt},
      {2024, 0, 1, std::nullopt},
      {2024, 1, 0, std::nullopt},
      {2024, 4, 31, std::nullopt},
      {0, 1, 1, std::nullopt},
      {-5, 1, 1, std::nullopt},
      {300000, 1, 1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shanghai.date(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
  // On the São Paulo day that had no midnight, date gives 03:00Z, which is 01:00 local.
  EXPECT_EQ(GregorianCalendar("America/Sao_Paulo").date(2018, 11, 4), calendarUtc(2018, 11, 4, 3));
}

TEST(GregorianCalendar, DefaultsToTheDevicesZone) {
  // The TestProcess supplies the DeviceLocale that the default-constructed calendar reads.
  velmo_test::TestProcess app;
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  const GregorianCalendar calendar;
  EXPECT_EQ(calendar.timeZoneIdentifier(), "Asia/Shanghai");
  EXPECT_EQ(calendar.startOfDay(calendarUtc(2024, 1, 5, 19, 4)), calendarUtc(2024, 1, 5, 16));
}

}  // namespace
