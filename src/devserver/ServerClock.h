// The time the development server's bounds are counted in: a verification code's life, a registration's, an
// account's recent uploads. The server's threads read the steady clock, which no change of the system's time moves.
#pragma once

#include <chrono>
#include <functional>

namespace devserver {

using ServerTime = std::chrono::steady_clock::time_point;

// Now, as every development server in the program reads it. Any thread.
ServerTime serverNow();

// Test control: every development server in the program reads the time from `clock` instead of the steady clock,
// so that a test moves it past a bound rather than waiting for it; an empty one gives the steady clock back. Any
// thread.
void setServerClock(std::function<ServerTime()> clock);

}  // namespace devserver
