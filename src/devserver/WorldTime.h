// The times the development server writes into what it answers (a points record's, a user's last-seen), as its demo
// world's are written: "yyyy-MM-dd HH:mm:ss" in China's zone, where the world's stores are. Any thread.
#pragma once

#include <string>

namespace devserver {

// Now, by the running app's calendar (the manual clock's in a test), as "2026-12-15 16:00:05".
std::string worldTimeNow();

}  // namespace devserver
