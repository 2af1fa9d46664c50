#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace platform {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;  // monotonic time: timers, delays, timeouts
using WallTime = std::chrono::system_clock::time_point;   // calendar time: dates shown and stored

// The process's source of time. Everything that waits or stamps goes through it, so that tests can step
// through time instead of sleeping. Any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual WallTime wallNow() const = 0;
  virtual bool isManual() const { return false; }
};

class RealClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

// Time that moves only when told. Calendar time moves with it from a fixed start, so dates in tests do not
// depend on when they run.
class ManualClock final : public Clock {
 public:
  ManualClock();

  TimePoint now() const override;
  WallTime wallNow() const override;
  bool isManual() const override { return true; }

  // Moves time forward to `t`; a point in the past leaves the clock where it is. The run loop's advance()
  // is the usual way, since it fires the timers in between.
  void advanceTo(TimePoint t);
  // Sets the calendar time from now on, without moving monotonic time.
  void setWallTime(WallTime t);

 private:
  mutable std::mutex mutex_;
  TimePoint now_;
  TimePoint wallBaseMonotonic_;
  WallTime wallBase_;
};

// The calendar time of the running Process's clock (the system's when no Process runs). Any thread.
WallTime currentWallTime();

}  // namespace platform
