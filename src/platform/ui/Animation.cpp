#include "platform/ui/Animation.h"

#include <chrono>

#include "platform/runtime/Process.h"

namespace ui {

Animator& Animator::current() { return platform::Process::current().singleton<Animator>(); }

void Animator::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                       std::function<void(bool)> completion) {
  platform::Process& process = platform::Process::current();
  double now = std::chrono::duration<double>(process.clock().now().time_since_epoch()).count();
  if (animations) animations();
  records_.push_back({duration, delay, options, now, !enabled_});
  if (!enabled_) {
    if (completion) completion(true);
    return;
  }
  size_t index = records_.size() - 1;
  auto total = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(duration + delay));
  process.mainLoop().postAfter(total, [this, index, completion = std::move(completion)] {
    records_[index].finished = true;
    if (completion) completion(true);
  });
}

}  // namespace ui
