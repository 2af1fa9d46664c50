/*
 * Checks the static helpers of the message list cell, then one cell filled from a notice. The
 * helpers turn stored millisecond texts into relative day counts in the device's time zone, and
 * coordinates into distance texts from the located place. Each case sets the zone and the manual
 * wall clock before calling. The fixture writes the location straight into the shared location
 * model that the distance helpers read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/session/BaiduLocationManager.h"
#include "core/storage/PushInfoModel.h"
#include "platform/intl/DeviceLocale.h"
#include "support/TestProcess.h"
#include "views/MessageTableViewCell.h"

namespace {

using namespace std::chrono;
using platform::WallTime;

// A wall-clock time at a fixed offset from UTC, in hours.
WallTime at(int y, unsigned m, unsigned d, int h, int min, int utcOffset = 8) {
  // Subtracting the offset turns local time into UTC: at(2015, 3, 12, 10, 5) is 02:05 UTC that
  // day.
  return WallTime(sys_days(year(y) / month(m) / day(d)) + hours(h - utcOffset) + minutes(min));
}

// Milliseconds since 1970 as decimal text, the form in which notice dates are stored.
std::string millis(WallTime t) { return std::to_string(duration_cast<milliseconds>(t.time_since_epoch()).count()); }

class MessageTableViewCellTest : public velmo_test::ProcessTest {
 protected:
  // Writes straight into the singleton's location model; either coordinate can be left empty.
  void locateAt(std::optional<double> latitude, std::optional<double> longitude) {
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.latitude = latitude;
    place.longitude = longitude;
  }
};

TEST_F(MessageTableViewCellTest, RelativeTimeCountsCalendarDaysInTheDevicesZone) {
  struct Case {
    const char* zone;
    WallTime now;
    std::string message;  // milliseconds since 1970, as stored
    std::string text;
  };
  // Traced from this 10:05: 40 minutes back is "刚刚" and 61 minutes back is "今天". 22:30 the evening
  // before 01:30 is one calendar day, though only 3 hours. 6 days back is "6天前"; 7 days (5 March)
  // through 30 (10 February) give "1周前"; 31 (9 February) gives "1个月前".
  const WallTime morning = at(2015, 3, 12, 10, 5);
  const std::vector<Case> cases = {
      {"Asia/Shanghai", morning, millis(at(2015, 3, 12, 9, 25)), "刚刚"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 12, 9, 4)), "今天"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 12, 7, 5)), "今天"},
      {"Asia/Shanghai", at(2015, 3, 12, 1, 30), millis(at(2015, 3, 11, 22, 30)), "1天前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 11, 10, 6)), "1天前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 11, 10, 5)), "1天前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 10, 10, 5)), "2天前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 6, 10, 5)), "6天前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 5, 10, 5)), "1周前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 2, 10, 5)), "1周前"},
      {"Asia/Shanghai", morning, millis(at(2015, 2, 10, 10, 5)), "1周前"},
      {"Asia/Shanghai", morning, millis(at(2015, 2, 9, 10, 5)), "1个月前"},
      {"Asia/Shanghai", morning, millis(at(2015, 1, 26, 10, 5)), "1个月前"},
      // In the future: a month either way, otherwise just now.
      {"Asia/Shanghai", morning, millis(at(2015, 4, 26, 10, 5)), "1个月前"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 14, 10, 5)), "刚刚"},
      {"Asia/Shanghai", morning, millis(at(2015, 3, 12, 13, 5)), "刚刚"},
      // A week across the start of summer time is 167 hours, still seven calendar days.
      {"America/New_York", at(2015, 3, 8, 12, 0, -4), millis(at(2015, 3, 1, 12, 0, -5)), "1周前"},
      {"America/New_York", at(2015, 3, 8, 12, 0, -4), millis(at(2015, 3, 1, 12, 1, -5)), "6天前"},
      // Texts that are no time at all read as 1970, and times past the clock's range are held at its ends.
      {"Asia/Shanghai", morning, "", "1个月前"},
      {"Asia/Shanghai", morning, "昨天", "1个月前"},
      {"Asia/Shanghai", morning, "99999999999999999999999", "1个月前"},
      {"Asia/Shanghai", morning, "-99999999999999999999999", "1个月前"},
  };
  // Zone and clock are set for each case, so every expectation sees only its own zone's calendar.
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone(c.zone));
    app.process().manualClock().setWallTime(c.now);
    EXPECT_EQ(MessageTableViewCell::getTimeDiffString(c.message), c.text) << c.zone << " " << c.message;
  }
}

TEST_F(MessageTableViewCellTest, TimesAreWholeSecondsAndDaysAreTheZonesCalendarDays) {
  // The last three digits are dropped, not rounded, so the 999 ms are lost; unreadable text gives
  // 1970.
  EXPECT_EQ(MessageTableViewCell::changeSpToTime("1426125900999"), WallTime(seconds(1426125900)));
  EXPECT_EQ(MessageTableViewCell::changeSpToTime("abc"), WallTime(seconds(0)));
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  // 23:30 and 00:30 in Shanghai are 15:30 and 16:30 on one UTC day.
  EXPECT_FALSE(MessageTableViewCell::isSameDay(at(2015, 3, 11, 23, 30), at(2015, 3, 12, 0, 30)));
  // Local midnight and 23:59 of one day count as the same day.
  EXPECT_TRUE(MessageTableViewCell::isSameDay(at(2015, 3, 12, 0, 0), at(2015, 3, 12, 23, 59)));
}

// Below 1000 the metres are cut to a whole number (999.9 → 999m). From 1000 to 10000 the
// kilometres are cut (1999.9 → 1km, 10000 → 10km). Anything above 10000, even by half a metre,
// reads "10km以上".
TEST_F(MessageTableViewCellTest, DistanceTextsByTheirBounds) {
  struct Case {
    double metres;
    const char* text;
  };
  const std::vector<Case> cases = {{0, "0m"},           {999, "999m"},         {999.9, "999m"}, {1000, "1km"},
                                   {1999.9, "1km"},     {9999, "9km"},         {10000, "10km"}, {10000.5, "10km以上"},
                                   {10001, "10km以上"}, {20015000, "10km以上"}};
  for (const auto& c : cases) EXPECT_EQ(MessageTableViewCell::distanceText(c.metres), c.text) << c.metres;
}

TEST_F(MessageTableViewCellTest, DistanceFromTheLocatedPlaceOnlyForTwoNumbersApartByOneComma) {
  // The located place is the point in the first case, so that case reads 0m.
  locateAt(22.54, 113.94);
  struct Case {
    std::optional<std::string> place;
    std::optional<std::string> text;
  };
  // 0.05° north is about 5.56 km and reads 5km, while 0.1° is about 11.1 km, past 10 km. A space
  // after the comma is allowed; anything but exactly two numbers gives no text.
  const std::vector<Case> cases = {
      {"22.54,113.94", "0m"},          {"22.5445, 113.94", "500m"},  // 0.0045° of latitude north: 500.4 m
      {"22.59,113.94", "5km"},         {"22.64,113.94", "10km以上"},
      {std::nullopt, std::nullopt},    {"", std::nullopt},
      {"22.54", std::nullopt},         {"22.54,113.94,5", std::nullopt},
      {"22.54,113.94,", std::nullopt}, {",", std::nullopt},
      {"北纬,东经", std::nullopt},     {"22.54,nan", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageTableViewCell::distanceString(c.place), c.text) << c.place.value_or("(none)");
  }

  locateAt(22.54, std::nullopt);
  EXPECT_EQ(MessageTableViewCell::distanceString("22.54,113.94"), std::nullopt) << "no longitude located";
}

// A notice from 9:00 two calendar days earlier reads "2天前", and its place 0.0045° north reads
// 500m. The icon shows icon_failed_to_load.png and the unread title is black.
TEST_F(MessageTableViewCellTest, ACellShowsTheNoticeWithItsTimeAndDistanceAndGreysWhenRead) {
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  app.process().manualClock().setWallTime(at(2015, 3, 12, 10, 5));
  locateAt(22.54, 113.94);
  PushInfoModel notice;
  notice.ID = "1";
  notice.MessageTitle = "周末咖啡";
  notice.alert = "买一送一";
  notice.date = millis(at(2015, 3, 10, 9, 0));
  notice.geo = "22.5445,113.94";

  MessageTableViewCell cell;
  cell.configWithData(notice);
  EXPECT_EQ(cell.messageTitle()->text(), "周末咖啡");
  EXPECT_EQ(cell.meesageDescription()->text(), "买一送一");
  EXPECT_EQ(cell.messageTime()->text(), "2天前");
  EXPECT_EQ(cell.distanceLabel()->text(), "500m");
  EXPECT_EQ(cell.messageIcon()->visibleImageName(), "icon_failed_to_load.png");
  EXPECT_EQ(cell.messageTitle()->textColor(), ui::Color::blackColor());

  // Marking the notice read greys all three labels, and with no place the distance text is empty.
  notice.isReading = true;
  notice.geo = std::nullopt;
  cell.configWithData(notice);
  EXPECT_EQ(cell.distanceLabel()->text(), "");
  for (const auto& label : {cell.messageTitle(), cell.meesageDescription(), cell.messageTime()}) {
    EXPECT_EQ(label->textColor(), ui::Color::withWhite(0.761, 1));
  }
}

}  // namespace
