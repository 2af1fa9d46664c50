// The phone's vibration motor, as the system's vibrate sound drives it. Nothing moves on this headless device:
// each buzz is counted and written to the console, as the phone would buzz, so tests and the program see it.
// Any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {
class Process;
}

namespace platform::media {

class Vibration {
 public:
  // One buzz.
  static void vibrate();
  // Buzzes so far in this Process.
  static uint64_t count();

 private:
  friend class platform::Process;
  Vibration() = default;
  std::atomic<uint64_t> count_{0};
};

}  // namespace platform::media
