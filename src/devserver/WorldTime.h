// The times the development server writes into what it answers (a points record's, a user's last-seen): text with no
// zone ("2026-12-15 16:00:05"), which the app shows as it comes and reads as its own clock's. A real server keeps the
// moment and the phone shows it in the phone's zone; this server is the phone's own, so it writes each moment in the
// zone the phone runs in (ServerState::timeZone), and a record reads as the phone's clock read when it was made.
// Any thread.
#pragma once

#include <string>

namespace devserver {

// Now, by the running app's calendar (the manual clock's in a test), as the phone's clock shows it in `timeZone`:
// "2026-12-15 16:00:05".
std::string phoneTimeNow(const std::string& timeZone);
// The day `days` before the phone's today in `timeZone`, at `timeOfDay` ("09:00:00"), as "2026-12-03 09:00:00".
std::string phoneDayBefore(int days, const std::string& timeOfDay, const std::string& timeZone);

}  // namespace devserver
