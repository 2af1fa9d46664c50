// View animations on the process clock. A change made inside an animation block takes effect at once in the
// view's own values (what it reports, lays out and hit-tests with); what a person sees, its presentation,
// moves there linearly over the animation's delay and duration, and the completion runs when they have passed
// on the Process's clock, so a test steps through an animation with the manual clock. Frame and alpha changes
// are presented this way. With animations disabled, everything, completions included, happens at once.
// Main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

enum class AnimationOptions : uint32_t {
  None = 0,
  LayoutSubviews = 1u << 0,
  AllowUserInteraction = 1u << 1,
  BeginFromCurrentState = 1u << 2,
  Repeat = 1u << 3,
  Autoreverse = 1u << 4,
  CurveEaseInOut = 0,
  CurveEaseIn = 1u << 16,
  CurveEaseOut = 2u << 16,
  CurveLinear = 3u << 16,
};
constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
  return static_cast<AnimationOptions>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasOption(AnimationOptions set, AnimationOptions option) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(option)) == static_cast<uint32_t>(option);
}

// A layer animation through a list of values at key times (evenly spaced when none are given), such as a
// bounce of "transform.translation.y" through 0, −20, 0. Kept on its view while it runs.
struct KeyframeAnimation {
  std::string keyPath;
  std::vector<double> values;
  std::vector<double> keyTimes;
  double duration = 0.25;  // seconds
};

// When an animated change shows: from `begin` (seconds on the Process clock) for `duration` seconds.
struct AnimationTiming {
  double begin = 0;
  double duration = 0;

  // How far along the change is at `now`, from 0 to 1.
  double progress(double now) const;
};

// One animation begun with View::animate, as tests look back on it.
struct AnimationRecord {
  double duration = 0;  // seconds
  double delay = 0;
  AnimationOptions options = AnimationOptions::None;
  double startedAt = 0;  // seconds on the Process clock (only differences mean anything)
  bool finished = false;
};

// The Process's animation state: whether animations run, and the latest animations begun.
class Animator {
 public:
  // A screen that animates for as long as it is shown (a scanning bar) must not grow the list without end.
  static constexpr size_t kKeptRecords = 256;

  static Animator& current();

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Oldest first, at most kKeptRecords.
  const std::deque<AnimationRecord>& records() const { return records_; }

  // Runs `animations` now and `completion` (with true) after delay + duration, at once when animations are
  // disabled. A zero-length animation completes on the next turn of the main loop.
  void animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
               std::function<void(bool)> completion);

  // The timing of the animation block running now on this thread; null outside one.
  static const AnimationTiming* activeTiming();
  // Seconds on the current Process's clock (0 without a Process), or the moment a Still on this thread holds.
  static double now();

  // While one lives on this thread, the animations begun on it start at `start` (seconds on the Process clock)
  // rather than when they are begun: the views that follow an announced move (the keyboard's) start with it and
  // travel on the same clock, however long the announcement's receivers take to begin their animations.
  class StartingWith {
   public:
    explicit StartingWith(double start);
    ~StartingWith();
    StartingWith(const StartingWith&) = delete;
    StartingWith& operator=(const StartingWith&) = delete;

   private:
    const double* outer_;
    double start_;
  };

  // While one lives on this thread, now() answers the moment it was made: a picture shows every view as it was at
  // one moment, however long the drawing takes on the real clock.
  class Still {
   public:
    Still();
    ~Still();
    Still(const Still&) = delete;
    Still& operator=(const Still&) = delete;

   private:
    const double* outer_;
    double moment_;
  };

 private:
  bool enabled_ = true;
  std::deque<AnimationRecord> records_;
  // Records let go from the front so far: a record's number less this is its place.
  uint64_t dropped_ = 0;
};

}  // namespace ui
