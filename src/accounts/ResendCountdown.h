// The countdown that keeps a person from asking for another verification code too soon: a counter that starts
// at a number of seconds, and a timer on the background queue that fires at once and then every second of the
// process clock, with no leeway. Each firing does its counting there and hands the result to the main queue,
// so whoever shows the count touches views on the main thread only. The countdown owns its counter and runs
// to its end on its own, whoever else still holds it. Made with start() on any thread; cancel() from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/runtime/Clock.h"

class ResendCountdown : public std::enable_shared_from_this<ResendCountdown> {
 public:
  // Main thread: after each count, with the seconds left (from seconds - 1 down to 0).
  using Count = std::function<void(int remaining)>;
  // Main thread: once, at the firing after the count reached 0.
  using Finish = std::function<void()>;

  static std::shared_ptr<ResendCountdown> start(int seconds, Count onCount, Finish onFinish);

  // No firing after this one reports anything.
  void cancel() { cancelled_ = true; }
  bool isRunning() const { return !cancelled_ && !finished_; }

 private:
  ResendCountdown(int seconds, Count onCount, Finish onFinish);
  void fire();
  void scheduleNext();

  std::atomic<int> counter_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  // Firings are due at whole seconds from the start, so a late firing does not push the later ones back.
  platform::TimePoint startedAt_{};
  std::atomic<long> firings_{0};
  const Count onCount_;
  const Finish onFinish_;
};
