// Message ids, stored time texts and the Chinese relative-time texts of dates. Every call builds its own
// formatter in the device's current locale and time zone and reads "now" from the process clock; any thread.
#pragma once

#include <string>

#include "platform/runtime/Clock.h"

namespace date_utils {

// "yyyyMMddHHmmssSSSSSS": 20 digits down to the microsecond, the name of a new chat message. The year is the
// calendar year, so that messages made in the last days of December do not carry the next year.
std::string getMessageId(platform::WallTime date);

// "yyyy-MM-dd HH:mm:ss".
std::string stringFromDate(platform::WallTime date);

// Whole hours from `reference` to `date`, cut toward zero: negative when `date` is the earlier.
long hoursAfterDate(platform::WallTime date, platform::WallTime reference);

// For the rolling hot-chat lines: "刚刚" under a minute ago (and for dates in the future), "%ld分钟前" under an
// hour, "%ld小时前" under six hours, then "HH:mm" today, "昨天 HH:mm" yesterday and "yyyy-MM-dd" before.
std::string formattedChatTime(platform::WallTime date);

// For chat cells and the private-message list: "HH:mm" today, "昨天 HH:mm" yesterday, else
// "yyyy-MM-dd HH:mm".
std::string formattedDateDescription(platform::WallTime date);

// The time of day, with a Chinese period word on a 12-hour device ("凌晨", "上午", "下午", "晚上"),
// "昨天HH:mm" yesterday and "yyyy-MM-dd" for other days.
std::string formattedTime(platform::WallTime date);

}  // namespace date_utils
