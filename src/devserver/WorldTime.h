// The times the development server writes into what it answers (a points record's, a user's last-seen, a notice's,
// a voucher's): text with no zone ("2026-12-15 16:00:05"), which the app shows as it comes and reads as its own
// clock's. A real server keeps the moment and the phone shows it in the phone's zone; this server is the phone's own,
// so it writes each moment in the zone the phone runs in (ServerState::timeZone), and a record reads as the phone's
// clock read when it was made. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"

namespace devserver {

// The phone's clock in one zone, for many dates in a row (the demo world's, the check-ins'): each formatter builds
// ICU's zone and reads its pattern once, on first use, which costs many times what a date written with it costs.
// Any thread (each formatter serialises its use); the free functions below make one per call.
class PhoneDates {
 public:
  explicit PhoneDates(const std::string& timeZone);

  // As phoneTime, phoneDayAt and phoneDay below.
  std::string time(platform::WallTime moment) const;
  std::optional<platform::WallTime> dayAt(platform::WallTime from, int days, std::string_view timeOfDay) const;
  std::string day(platform::WallTime from, int days) const;

 private:
  platform::WallTime noonOfDay(platform::WallTime from, int days) const;

  platform::intl::DateFormatter day_;
  platform::intl::DateFormatter moment_;
};

// Now, by the running app's calendar (the manual clock's in a test), as the phone's clock shows it in `timeZone`:
// "2026-12-15 16:00:05".
std::string phoneTimeNow(const std::string& timeZone);
// A moment as the phone's clock shows it in `timeZone`: "2026-12-15 16:00:05".
std::string phoneTime(platform::WallTime moment, const std::string& timeZone);
// The moment at `timeOfDay` ("09:00:00") of the day `days` before (after, when negative) the day of `from` in
// `timeZone`; none for a time of day that is none.
std::optional<platform::WallTime> phoneDayAt(platform::WallTime from, int days, const std::string& timeOfDay,
                                             const std::string& timeZone);
// The day `days` before (after, when negative) the day of `from` in `timeZone`: "2026-12-03".
std::string phoneDay(platform::WallTime from, int days, const std::string& timeZone);
// Milliseconds since 1970, as the world's stamps count them.
int64_t millisecondsOf(platform::WallTime moment);
platform::WallTime momentOfMilliseconds(int64_t milliseconds);

}  // namespace devserver
