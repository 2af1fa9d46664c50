#include "devserver/WorldTime.h"

#include <chrono>

#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"

namespace devserver {

// A formatter for each call: the server's threads share none.

std::string phoneTimeNow(const std::string& timeZone) {
  const platform::intl::DateFormatter format("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", timeZone);
  return format.stringFromDate(platform::currentWallTime());
}

std::string phoneDayBefore(int days, const std::string& timeOfDay, const std::string& timeZone) {
  const platform::intl::DateFormatter day("yyyy-MM-dd", "en_US_POSIX", timeZone);
  const platform::intl::DateFormatter noon("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", timeZone);
  // Whole days back from today's noon land on noon's day however summer time moves the clock between.
  const auto todayNoon = noon.dateFromString(day.stringFromDate(platform::currentWallTime()) + " 12:00:00");
  const platform::WallTime then =
      todayNoon.value_or(platform::currentWallTime()) - std::chrono::hours(24) * static_cast<long>(days);
  return day.stringFromDate(then) + " " + timeOfDay;
}

}  // namespace devserver
