/*
 * ManualClock derives calendar time as wallBase_ plus the monotonic time elapsed since
 * wallBaseMonotonic_, so advancing it moves the calendar too. RealClock instead adds a stored
 * offset to the system clock.
 */
#include "platform/runtime/Clock.h"

namespace platform {

namespace {
// 2026-01-15 08:00:00 UTC: a fixed, ordinary weekday morning.
constexpr std::chrono::seconds kManualWallStart{1768464000};
}  // namespace

ManualClock::ManualClock()
    : now_(TimePoint{} + std::chrono::hours(1)), wallBaseMonotonic_(now_), wallBase_(WallTime{} + kManualWallStart) {}

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

WallTime ManualClock::wallNow() const {
  std::lock_guard lock(mutex_);
  return wallBase_ + std::chrono::duration_cast<WallTime::duration>(now_ - wallBaseMonotonic_);
}

void ManualClock::advanceTo(TimePoint t) {
  std::lock_guard lock(mutex_);
  if (t > now_) now_ = t;
}

void ManualClock::startNoEarlierThan(WallTime moment) {
  if (wallNow() < moment) setWallTime(moment);
}

void RealClock::startNoEarlierThan(WallTime moment) {
  const auto ahead = moment - std::chrono::system_clock::now();
  // Only a positive gap is stored, so a moment already past leaves the offset as it was; a moment
  // 10 s ahead makes wallNow() read the system time plus 10 s.
  if (ahead > WallTime::duration::zero()) ahead_.store(ahead.count(), std::memory_order_relaxed);
}

void ManualClock::setWallTime(WallTime t) {
  std::lock_guard lock(mutex_);
  wallBase_ = t;
  // Rebasing to the current now_ makes later advances count on from t.
  wallBaseMonotonic_ = now_;
}

}  // namespace platform
