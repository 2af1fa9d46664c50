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
  // From now on the calendar reads no earlier than `moment` and runs on from there: the manual clock is set to it
  // when it reads earlier, and the real clock runs as far ahead of the system's as that takes. So a run on a home
  // that an earlier run dated further on never dates anything before what it holds. At a Process's start, before
  // the calendar is read.
  virtual void startNoEarlierThan(WallTime moment) = 0;
};

class RealClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override {
    return std::chrono::system_clock::now() + WallTime::duration(ahead_.load(std::memory_order_relaxed));
  }
  void startNoEarlierThan(WallTime moment) override;

 private:
  // How far the calendar runs ahead of the system's, in the system clock's ticks: none but on a home dated past it.
  std::atomic<WallTime::rep> ahead_{0};
};

// Time that moves only when told. Calendar time moves with it from a fixed start, so dates in tests do not
// depend on when they run.
class ManualClock final : public Clock {
 public:
  ManualClock();

  TimePoint now() const override;
  WallTime wallNow() const override;
  bool isManual() const override { return true; }
  void startNoEarlierThan(WallTime moment) override;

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
