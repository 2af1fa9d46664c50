// The time the development server's bounds are counted in: a verification code's life, a registration's, an
// account's recent uploads, a number's slowed logins. It is the running app's clock, as every wait of the program
// is: the steady clock in `velmo`, which no change of the system's time moves, and the manual clock that a test
// steps past a bound rather than waiting for it.
#pragma once

#include <chrono>

namespace devserver {

using ServerTime = std::chrono::steady_clock::time_point;

// Now, as every development server in the program reads it: the running Process's clock, the steady clock when
// none runs. Any thread.
ServerTime serverNow();

}  // namespace devserver
