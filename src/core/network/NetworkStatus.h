#pragma once

#include <atomic>

namespace platform {
class Process;
}

// The app-wide network status, one integer for the whole process: 0 none, 1 cellular, 2 WiFi. Only the
// application delegate writes it, from reachability; the transports read it before every call. Any thread.
class NetworkStatus {
 public:
  enum : int { kNone = 0, kCellular = 1, kWiFi = 2 };

  static int current();
  static void set(int status);

 private:
  friend class platform::Process;
  NetworkStatus() = default;
  std::atomic<int> status_{kNone};
};
