#include "Utils/DateUtils.h"

#include <chrono>

#include "Utils/DateFormatterUtils.h"
#include "platform/intl/GregorianCalendar.h"
#include "platform/intl/HourCycle.h"

namespace date_utils {
namespace {

using platform::WallTime;

// `later` minus `earlier`, held at the ends of the range instead of overflowing for dates far apart.
WallTime::duration difference(WallTime later, WallTime earlier) {
  WallTime::rep result = 0;
  if (__builtin_sub_overflow(later.time_since_epoch().count(), earlier.time_since_epoch().count(), &result)) {
    return later > earlier ? WallTime::duration::max() : WallTime::duration::min();
  }
  return WallTime::duration(result);
}

std::string format(const char* pattern, WallTime date) {
  return date_formatter_utils::dateFormatterWithFormat(pattern).stringFromDate(date);
}

// Today's dates as "HH:mm", yesterday's as "昨天 HH:mm", older ones in `olderPattern`. Days are the device's
// calendar days, so yesterday stays yesterday on the 23- and 25-hour days of a summer-time change.
std::string dayRelativeText(WallTime date, const char* olderPattern) {
  const platform::intl::GregorianCalendar calendar;
  const WallTime today = calendar.startOfDay(platform::currentWallTime());
  if (calendar.startOfDay(date) == today) return format("HH:mm", date);
  if (calendar.startOfDayByAddingDays(1, date) == today) return "昨天 " + format("HH:mm", date);
  return format(olderPattern, date);
}

}  // namespace

std::string getMessageId(WallTime date) { return format("yyyyMMddHHmmssSSSSSS", date); }

std::string stringFromDate(WallTime date) { return date_formatter_utils::defaultDateFormatter().stringFromDate(date); }

long hoursAfterDate(WallTime date, WallTime reference) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::hours>(difference(date, reference)).count());
}

std::string formattedChatTime(WallTime date) {
  const long seconds = static_cast<long>(
      std::chrono::duration_cast<std::chrono::seconds>(difference(platform::currentWallTime(), date)).count());
  if (seconds <= 59) return "刚刚";
  if (seconds < 3600) return std::to_string(seconds / 60) + "分钟前";
  if (seconds < 21600) return std::to_string(seconds / 3600) + "小时前";
  return dayRelativeText(date, "yyyy-MM-dd");
}

std::string formattedDateDescription(WallTime date) { return dayRelativeText(date, "yyyy-MM-dd HH:mm"); }

std::string formattedTime(WallTime date) {
  const WallTime today = platform::intl::GregorianCalendar().startOfDay(platform::currentWallTime());
  // Whole hours since today's start, rounded toward the past: a time in the last hour of yesterday is hour -1,
  // not hour 0 of today.
  const long hour = static_cast<long>(std::chrono::floor<std::chrono::hours>(difference(date, today)).count());
  const char* pattern = "yyyy-MM-dd";
  if (hour >= 0 && hour <= 24) {
    if (!platform::intl::usesTwelveHourClock()) {
      pattern = "HH:mm";
    } else if (hour <= 6) {
      pattern = "凌晨hh:mm";
    } else if (hour <= 11) {
      pattern = "上午hh:mm";
    } else if (hour <= 17) {
      pattern = "下午hh:mm";
    } else {
      pattern = "晚上hh:mm";
    }
  } else if (hour >= -24 && hour <= -1) {
    pattern = "昨天HH:mm";
  }
  return format(pattern, date);
}

}  // namespace date_utils
