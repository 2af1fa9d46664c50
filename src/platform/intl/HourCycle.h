// Whether a locale shows the time of day on a 12-hour clock.
#pragma once

#include <string_view>

namespace platform::intl {

// True when the locale's preferred hour pattern (the best pattern for the skeleton "j") carries the AM/PM
// marker "a". The "hours" keyword of a locale ("en_US@hours=h23") chooses the clock explicitly, which is how a
// device set against its region's habit is described. Any thread.
bool usesTwelveHourClock(std::string_view localeIdentifier);

// The same for the device's current locale.
bool usesTwelveHourClock();

}  // namespace platform::intl
