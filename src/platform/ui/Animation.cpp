#include "platform/ui/Animation.h"

#include <chrono>

#include "platform/runtime/Process.h"

namespace ui {
namespace {
thread_local const AnimationTiming* runningBlock = nullptr;
}  // namespace

double AnimationTiming::progress(double at) const {
  if (at <= begin) return 0;
  if (duration <= 0 || at >= begin + duration) return 1;
  return (at - begin) / duration;
}

const AnimationTiming* Animator::activeTiming() { return runningBlock; }

double Animator::now() {
  platform::Process* process = platform::Process::currentOrNull();
  if (process == nullptr) return 0;
  return std::chrono::duration<double>(process->clock().now().time_since_epoch()).count();
}

Animator& Animator::current() { return platform::Process::current().singleton<Animator>(); }

void Animator::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                       std::function<void(bool)> completion) {
  platform::Process& process = platform::Process::current();
  const double start = now();
  if (animations) {
    AnimationTiming timing{start + delay, duration};
    const AnimationTiming* outer = runningBlock;
    runningBlock = enabled_ && duration + delay > 0 ? &timing : nullptr;
    animations();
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
  const uint64_t number = dropped_ + records_.size() - 1;
  auto total = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(duration + delay));
  process.mainLoop().postAfter(total, [this, number, completion = std::move(completion)] {
    if (number >= dropped_) records_[number - dropped_].finished = true;
    if (completion) completion(true);
  });
}

}  // namespace ui
