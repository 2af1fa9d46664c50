// What the health chart draws for the week, month or year: the readings of the user's history placed in
// their days (or months), the labels under them, and Y labels one unit of weight apart that hold every
// reading and the target. Only readings the server sent are drawn; a range without any is empty. Pure values;
// any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/network/HealthDataModels.h"
#include "platform/runtime/Clock.h"

enum class HealthRange { Week = 0, Month = 1, Year = 2 };

struct HealthWeightChart {
  // Readings outside this range are no weighing of a person (a fault or a hostile reply) and are not drawn;
  // the bound also limits how many Y labels a reply can ask for.
  static constexpr double kLowestWeight = 20;
  static constexpr double kHighestWeight = 300;
  // More readings than this in one reply are not looked at.
  static constexpr size_t kMaxReadings = 5000;
  // At most this many Y labels carry text; the others keep their grid line.
  static constexpr size_t kMaxShownYLabels = 11;

  std::vector<std::string> xTitles;
  std::vector<std::string> yTitles;  // top to bottom
  std::vector<std::string> values;   // one per slot from the left; empty where there is no reading
  double markValue = 0;              // the value of the bottom Y label
  bool empty = true;                 // no reading in the range

  // The chart of `range` ending on the day of `now` (local time), from the readings of a history reply.
  static HealthWeightChart make(HealthRange range, const std::vector<UserHealthInfo>& readings, platform::WallTime now,
                                double target);

  // The history request's dates ("yyyyMMdd") for the range ending today: a week asks for the seven days
  // before today, a month for the 30 days, a year for the 365 days.
  struct Window {
    std::string startDate;
    std::string endDate;
  };
  static Window window(HealthRange range, platform::WallTime now);

  // The number of slots of the range: 7 days, 30 days, 12 months.
  static size_t slots(HealthRange range);
  // The day a reading was taken as "yyyyMMdd", from its `date` or else its `currentDate` ("yyyyMMdd", or
  // "yyyy-MM-dd" with anything after it); empty when neither gives a day.
  static std::string readingDay(const UserHealthInfo& reading);
};
