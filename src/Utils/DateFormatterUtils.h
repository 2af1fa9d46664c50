// Makers of the app's date formatters. Each call returns a new formatter; none is shared or kept.
#pragma once

#include <string>

#include "platform/intl/DateFormatter.h"

namespace date_formatter_utils {

// The device's current locale and time zone, no pattern.
platform::intl::DateFormatter dateFormatter();

// The pattern in the device's current locale and time zone.
platform::intl::DateFormatter dateFormatterWithFormat(std::string format);

// "yyyy-MM-dd HH:mm:ss": stored and exchanged times, and the router calls' timestamp.
platform::intl::DateFormatter defaultDateFormatter();

}  // namespace date_formatter_utils
