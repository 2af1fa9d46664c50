#include "devserver/WorldTime.h"

#include <chrono>

#include "platform/intl/DateFormatter.h"

namespace devserver {

// A formatter for each call: the server's threads share none.

namespace {

// Noon of the day `days` before `from`'s in the zone: whole days back from noon land on noon's day however summer
// time moves the clock between.
platform::WallTime noonOfDay(platform::WallTime from, int days, const std::string& timeZone) {
  const platform::intl::DateFormatter day("yyyy-MM-dd", "en_US_POSIX", timeZone);
  const platform::intl::DateFormatter moment("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", timeZone);
  const auto noon = moment.dateFromString(day.stringFromDate(from) + " 12:00:00");
  return noon.value_or(from) - std::chrono::hours(24) * static_cast<long>(days);
}

}  // namespace

std::string phoneTimeNow(const std::string& timeZone) { return phoneTime(platform::currentWallTime(), timeZone); }

std::string phoneTime(platform::WallTime moment, const std::string& timeZone) {
  return platform::intl::DateFormatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", timeZone).stringFromDate(moment);
}

std::optional<platform::WallTime> phoneDayAt(platform::WallTime from, int days, const std::string& timeOfDay,
                                             const std::string& timeZone) {
  const platform::intl::DateFormatter moment("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", timeZone);
  return moment.dateFromString(phoneDay(from, days, timeZone) + " " + timeOfDay);
}

std::string phoneDay(platform::WallTime from, int days, const std::string& timeZone) {
  return platform::intl::DateFormatter("yyyy-MM-dd", "en_US_POSIX", timeZone)
      .stringFromDate(noonOfDay(from, days, timeZone));
}

int64_t millisecondsOf(platform::WallTime moment) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

platform::WallTime momentOfMilliseconds(int64_t milliseconds) {
  return platform::WallTime(
      std::chrono::duration_cast<platform::WallTime::duration>(std::chrono::milliseconds(milliseconds)));
}

}  // namespace devserver
