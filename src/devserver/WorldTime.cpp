/*
 * Turns moments of the app's clock into the phone's date text in one zone, and such text back into
 * moments. PhoneDates keeps a day formatter and a full-moment formatter; day and dayAt both step
 * back from noon of the starting day, so whole days stay whole. The free functions build a
 * PhoneDates on each call, and the millisecond pair converts to and from epoch counts.
 */
#include "devserver/WorldTime.h"

#include <chrono>

namespace devserver {

PhoneDates::PhoneDates(const std::string& timeZone)
    : day_("yyyy-MM-dd", "en_US_POSIX", timeZone), moment_("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", timeZone) {}

// Noon of the day `days` before `from`'s in the zone: whole days back from noon land on noon's day however summer
// time moves the clock between.
platform::WallTime PhoneDates::noonOfDay(platform::WallTime from, int days) const {
  const auto noon = moment_.dateFromString(day_.stringFromDate(from) + " 12:00:00");
  // When the noon text does not parse, `from` itself is stepped back. For example, days = 2 from
  // any moment of 2026-12-15 gives 2026-12-13 at noon; days = -1 gives 2026-12-16 at noon.
  return noon.value_or(from) - std::chrono::hours(24) * static_cast<long>(days);
}

std::string PhoneDates::time(platform::WallTime moment) const { return moment_.stringFromDate(moment); }

std::optional<platform::WallTime> PhoneDates::dayAt(platform::WallTime from, int days,
                                                    std::string_view timeOfDay) const {
  // The day's text joined to `timeOfDay` is parsed whole, so a time of day the moment formatter
  // cannot read gives none.
  return moment_.dateFromString(day(from, days) + " " + std::string(timeOfDay));
}

std::string PhoneDates::day(platform::WallTime from, int days) const {
  // Writing noon's day, not `from` moved back by whole days, keeps a start near midnight from
  // crossing into the wrong day.
  return day_.stringFromDate(noonOfDay(from, days));
}

std::string phoneTimeNow(const std::string& timeZone) { return phoneTime(platform::currentWallTime(), timeZone); }

std::string phoneTime(platform::WallTime moment, const std::string& timeZone) {
  return PhoneDates(timeZone).time(moment);
}

std::optional<platform::WallTime> phoneDayAt(platform::WallTime from, int days, const std::string& timeOfDay,
                                             const std::string& timeZone) {
  return PhoneDates(timeZone).dayAt(from, days, timeOfDay);
}

std::string phoneDay(platform::WallTime from, int days, const std::string& timeZone) {
  return PhoneDates(timeZone).day(from, days);
}

// Moments before 1970 give negative counts.
int64_t millisecondsOf(platform::WallTime moment) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

platform::WallTime momentOfMilliseconds(int64_t milliseconds) {
  return platform::WallTime(
      std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::milliseconds(milliseconds)));
}

}  // namespace devserver
