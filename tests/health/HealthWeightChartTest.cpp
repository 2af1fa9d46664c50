// What the chart draws for a week, a month and a year of history: readings land in their own day or month,
// Y labels hold every reading and the target, and readings that are no weighing of a person are not drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "health/HealthWeightChart.h"
#include "platform/intl/DeviceLocale.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono;

class HealthWeightChartTest : public velmo_test::ProcessTest {
 protected:
  HealthWeightChartTest() { platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"); }

  static UserHealthInfo reading(std::string day, std::string weight) {
    UserHealthInfo info;
    info.date = std::move(day);
    info.weight = std::move(weight);
    return info;
  }

  // Sunday 13 December 2026, 10:00 in Shanghai.
  const platform::WallTime now = sys_days{year{2026} / 12 / 13} + hours{2};
};

TEST_F(HealthWeightChartTest, WeekPutsEachDaysLastReadingInItsSlot) {
  const auto chart = HealthWeightChart::make(
      HealthRange::Week,
      {reading("20261207", "66.1"), reading("20261210", "65.9"), reading("20261210", "65.4"), reading("20261206", "70"),
       reading("20261214", "70"), reading("2026-12-13 08:12:00", "65.5")},
      now, 63);
  EXPECT_EQ(chart.xTitles, (std::vector<std::string>{"07", "08", "09", "10", "11", "12", "13", "13"}));
  EXPECT_EQ(chart.values, (std::vector<std::string>{"66.1", "", "", "65.4", "", "", "65.5"}));
  EXPECT_FALSE(chart.empty);
  // From a unit below the target to a unit above the heaviest reading, one unit per label.
  EXPECT_EQ(chart.markValue, 62);
  EXPECT_EQ(chart.yTitles, (std::vector<std::string>{"68", "67", "66", "65", "64", "63", "62"}));
}

TEST_F(HealthWeightChartTest, MonthAndYearDrawTheHistoryAndNothingElse) {
  const std::vector<UserHealthInfo> history = {reading("20261114", "68"), reading("20261201", "66"),
                                               reading("20261213", "65"), reading("20260105", "72"),
                                               reading("20260110", "70"), reading("20251231", "80")};
  const auto month = HealthWeightChart::make(HealthRange::Month, history, now, 0);
  ASSERT_EQ(month.values.size(), 30u);
  EXPECT_EQ(month.values.front(), "68.0");  // 14 November is the first of the 30 days
  EXPECT_EQ(month.values[17], "66.0");
  EXPECT_EQ(month.values.back(), "65.0");
  EXPECT_EQ(month.xTitles.size(), 31u);
  EXPECT_EQ(month.xTitles[29], "13");
  EXPECT_EQ(month.xTitles[24], "08");
  EXPECT_EQ(month.xTitles[28], "");
  EXPECT_EQ(month.markValue, 64);

  const auto yearChart = HealthWeightChart::make(HealthRange::Year, history, now, 0);
  EXPECT_EQ(yearChart.xTitles,
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "12"}));
  // January's two weighings make its mean; December 2025 lies outside the twelve months.
  EXPECT_EQ(yearChart.values, (std::vector<std::string>{"71.0", "", "", "", "", "", "", "", "", "", "68.0", "65.5"}));

  // Without readings a range is empty: no value anywhere, whatever the target.
  const auto empty = HealthWeightChart::make(HealthRange::Month, {}, now, 63);
  EXPECT_TRUE(empty.empty);
  EXPECT_EQ(empty.values, std::vector<std::string>(30));
}

TEST_F(HealthWeightChartTest, HostileReadingsAreNotDrawn) {
  const std::vector<UserHealthInfo> history = {
      reading("20261213", "1e9"),  reading("20261213", "nan"),   reading("20261213", "-65"),
      reading("20261213", "abc"),  reading("20261213", ""),      reading("2026121", "65"),
      reading("20261399", "65"),   reading("202612130", "65"),   reading("", "65"),
      reading("20261213", "19.9"), reading("20261213", "300.1"), reading("20261213", "65 kg"),
  };
  const auto chart = HealthWeightChart::make(HealthRange::Week, history, now, 1e12);
  EXPECT_TRUE(chart.empty);
  EXPECT_EQ(chart.values, std::vector<std::string>(7));
  EXPECT_EQ(chart.yTitles.size(), 8u) << "an absurd target asks for no labels";

  // The widest range the bounds allow stays a bounded number of labels, most of them without text.
  const auto wide =
      HealthWeightChart::make(HealthRange::Week, {reading("20261212", "20"), reading("20261213", "300")}, now, 0);
  EXPECT_EQ(wide.yTitles.size(), 283u);
  size_t shown = 0;
  for (const auto& title : wide.yTitles) shown += title.empty() ? 0 : 1;
  EXPECT_LE(shown, HealthWeightChart::kMaxShownYLabels);
  EXPECT_EQ(wide.yTitles.back(), "19");
}

TEST_F(HealthWeightChartTest, ReadingDayComesFromDateOrCurrentDate) {
  UserHealthInfo info;
  info.currentDate = "2026-12-01";
  EXPECT_EQ(HealthWeightChart::readingDay(info), "20261201");
  info.date = "20261202";
  EXPECT_EQ(HealthWeightChart::readingDay(info), "20261202");
  info.date = "yesterday";
  EXPECT_EQ(HealthWeightChart::readingDay(info), "20261201");
  info.currentDate.reset();
  EXPECT_EQ(HealthWeightChart::readingDay(info), "");
}

TEST_F(HealthWeightChartTest, WindowsAskForTheRangeEndingToday) {
  const auto week = HealthWeightChart::window(HealthRange::Week, now);
  EXPECT_EQ(week.startDate, "20261206");
  EXPECT_EQ(week.endDate, "20261213");
  EXPECT_EQ(HealthWeightChart::window(HealthRange::Month, now).startDate, "20261113");
  EXPECT_EQ(HealthWeightChart::window(HealthRange::Year, now).startDate, "20251213");
}

}  // namespace
