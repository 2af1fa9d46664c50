/*
 * Runs view animations on the current Process's clock. animate points the thread-local
 * runningBlock at the block's timing while the animations closure runs, so changes made inside can
 * read it through activeTiming. It then records the animation and posts the completion to the main
 * loop for when delay plus duration has passed. StartingWith and Still are scoped overrides that
 * push a value into a thread-local pointer and restore the outer one on destruction, so they nest.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <chrono>

#include "platform/runtime/Process.h"

namespace ui {
namespace {
thread_local const AnimationTiming* runningBlock = nullptr;
thread_local const double* sharedStart = nullptr;
thread_local const double* stillMoment = nullptr;

double clockNow() {
  platform::Process* process = platform::Process::currentOrNull();
  if (process == nullptr) return 0;
  return std::chrono::duration<double>(process->clock().now().time_since_epoch()).count();
}

}  // namespace

// With begin 10 and duration 2: at 11 the progress is 0.5, at 9 it is 0, and a zero duration jumps
// to 1 as soon as begin has passed.
double AnimationTiming::progress(double at) const {
  if (at <= begin) return 0;
  if (duration <= 0 || at >= begin + duration) return 1;
  return (at - begin) / duration;
}

const AnimationTiming* Animator::activeTiming() { return runningBlock; }

double Animator::now() { return stillMoment != nullptr ? *stillMoment : clockNow(); }

Animator::StartingWith::StartingWith(double start) : outer_(sharedStart), start_(start) { sharedStart = &start_; }

Animator::StartingWith::~StartingWith() { sharedStart = outer_; }

Animator::Still::Still() : outer_(stillMoment), moment_(now()) { stillMoment = &moment_; }

Animator::Still::~Still() { stillMoment = outer_; }

Animator& Animator::current() { return platform::Process::current().singleton<Animator>(); }

void Animator::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                       std::function<void(bool)> completion) {
  platform::Process& process = platform::Process::current();
  const double begun = clockNow();
  const double start = sharedStart != nullptr ? *sharedStart : begun;
  if (animations) {
    AnimationTiming timing{start + delay, duration};
    const AnimationTiming* outer = runningBlock;
    // When animations are disabled or take no time, no timing is set, so changes in the block show
    // at once.
    runningBlock = enabled_ && duration + delay > 0 ? &timing : nullptr;
    animations();
    // Restoring the outer timing lets a nested animate inside a block use its own timing and hand
    // the outer one back afterwards.
    runningBlock = outer;
  }
  records_.push_back({duration, delay, options, start, !enabled_});
  if (records_.size() > kKeptRecords) {
    records_.pop_front();
    ++dropped_;
  }
  if (!enabled_) {
    if (completion) completion(true);
    return;
  }
  // The number counts every record ever made, and its place in records_ is number − dropped_. With
  // 10 dropped and 256 kept it is 265. If the record has been dropped by completion time, only the
  // completion runs.
  const uint64_t number = dropped_ + records_.size() - 1;
  // Counted from its start, which an animation that follows another's may have passed already.
  const double left = std::max(0.0, start + delay + duration - begun);
  auto total = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(left));
  process.mainLoop().postAfter(total, [this, number, completion = std::move(completion)] {
    if (number >= dropped_) records_[number - dropped_].finished = true;
    if (completion) completion(true);
  });
}

}  // namespace ui
