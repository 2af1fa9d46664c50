// Makers of the app's date formatters. Each maker returns a new formatter; none is shared or kept. Code that
// formats often (every request's timestamp) uses formattedDate, which keeps its formatters.
#pragma once

#include <string>
#include <string_view>

#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"

namespace date_formatter_utils {

// The device's current locale and time zone, no pattern.
platform::intl::DateFormatter dateFormatter();

// The pattern in the device's current locale and time zone.
platform::intl::DateFormatter dateFormatterWithFormat(std::string format);

// "yyyy-MM-dd HH:mm:ss": stored and exchanged times, and the router calls' timestamp.
platform::intl::DateFormatter defaultDateFormatter();
inline constexpr std::string_view kDefaultPattern = "yyyy-MM-dd HH:mm:ss";

// The date in the pattern, in the device's current locale and time zone: the text dateFormatterWithFormat(pattern)
// would write, from a formatter this thread keeps for that pattern, locale and zone. Any thread.
std::string formattedDate(std::string_view pattern, platform::WallTime date);

}  // namespace date_formatter_utils
