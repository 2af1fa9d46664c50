// The smart scale's binding state between the scan screen and the health screen: which scale was scanned and
// whether the health screen has sent its weighing requests yet. Memory only: nothing survives a restart. One
// per Process; main thread (both writers run there).
#pragma once

#include <string>

namespace platform {
class Process;
}

class HealthManager {
 public:
  enum : long {
    kStateNone = 0,     // nothing pending
    kStateScanned = 1,  // a scale's MAC was scanned and waits for the health screen
    kStateWeighed = 2,  // the weighing requests for that MAC were sent
  };

  static HealthManager& shareInstance();

  long state() const { return state_; }
  void setState(long state) { state_ = state; }
  // The scale's MAC as the binding code gave it.
  const std::string& MACStr() const { return MACStr_; }
  void setMACStr(std::string mac) { MACStr_ = std::move(mac); }

 private:
  friend class platform::Process;
  HealthManager() = default;

  long state_ = kStateNone;
  std::string MACStr_;
};
