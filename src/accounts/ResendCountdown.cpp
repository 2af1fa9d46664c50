/*
 * Runs the countdown: start() reads the clock and fires once at once on the background queue. Each
 * firing counts down, posts the count to the main queue and schedules the next, until the finish
 * or a cancel.
 */
#include "accounts/ResendCountdown.h"

#include <chrono>

#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"

std::shared_ptr<ResendCountdown> ResendCountdown::start(int seconds, Count onCount, Finish onFinish) {
  std::shared_ptr<ResendCountdown> countdown(new ResendCountdown(seconds, std::move(onCount), std::move(onFinish)));
  countdown->startedAt_ = platform::Process::current().clock().now();
  platform::dispatch::background().async([countdown] { countdown->fire(); });
  return countdown;
}

ResendCountdown::ResendCountdown(int seconds, Count onCount, Finish onFinish)
    : counter_(seconds), onCount_(std::move(onCount)), onFinish_(std::move(onFinish)) {}

void ResendCountdown::fire() {
  ++firings_;
  if (cancelled_) return;
  if (counter_ <= 0) {
    finished_ = true;
    if (onFinish_) platform::dispatch::main().async(onFinish_);
    return;
  }
  const int remaining = --counter_;
  if (onCount_) platform::dispatch::main().async([count = onCount_, remaining] { count(remaining); });
  scheduleNext();
}

void ResendCountdown::scheduleNext() {
  // Firing n is due at start + n seconds. With 60, firings 1 to 60 report 59 to 0, and firing 61,
  // at +60 s, finishes.
  const platform::TimePoint due = startedAt_ + std::chrono::seconds(firings_.load());
  auto self = shared_from_this();
  platform::dispatch::background().asyncAt(due, [self] { self->fire(); });
}
