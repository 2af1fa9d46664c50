// Days of the Gregorian calendar in one time zone.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Clock.h"

namespace platform::intl {

// Holds only the zone's identifier and builds ICU's calendar per call, so one instance serves any thread.
class GregorianCalendar {
 public:
  // The device's current time zone.
  GregorianCalendar();
  // A zone ICU does not know keeps GMT.
  explicit GregorianCalendar(std::string timeZoneIdentifier);

  const std::string& timeZoneIdentifier() const { return timeZone_; }

  // The first moment of the day that holds `date`: midnight, or the first moment after it where a zone moves
  // its clocks across midnight.
  WallTime startOfDay(WallTime date) const;

  // The start of the day the given number of calendar days away (negative: earlier) from the day of `date`.
  // Days are calendar days, so across a change to or from summer time one of them is 23 or 25 hours long.
  WallTime startOfDayByAddingDays(long days, WallTime date) const;

  // The start of the day with that year (of the Common Era), month (1 to 12) and day of month; none for a day
  // the calendar does not have (30 February, month 13) or one outside the range of a WallTime.
  std::optional<WallTime> date(int year, int month, int day) const;

 private:
  std::string timeZone_;
};

}  // namespace platform::intl
