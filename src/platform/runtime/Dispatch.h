// Queues in the manner the app's code expects of its platform: the main queue, a background queue and a
// thread of its own per call. All of them belong to the current Process.
#pragma once

#include <functional>
#include <mutex>

#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

namespace platform::dispatch {

class Queue {
 public:
  virtual ~Queue() = default;
  // Any thread.
  virtual void async(std::function<void()> task) = 0;
  // Runs `task` on this queue after `delay` of process time; cancellable until it starts. Any thread.
  virtual TaskHandle asyncAfter(Duration delay, std::function<void()> task) = 0;
  // Runs `task` on this queue at `due` of process time (at once for a time past); cancellable until it starts.
  // For work due at fixed points, which a delay reckoned from a clock read a moment earlier would miss while
  // another thread moves the clock on. Any thread.
  virtual TaskHandle asyncAt(TimePoint due, std::function<void()> task) = 0;
};

// The main thread's run loop.
Queue& main();
// A small pool of worker threads.
Queue& background();
// Runs `task` on a new thread of its own. Any thread.
void detachThread(std::function<void()> task);
// True on the thread that made the current Process.
bool isMainThread();
// Runs `task` on the main thread: at once when called there, else as the main loop's next task. Any thread.
void onMainThread(std::function<void()> task);

// Runs its block once only, however many threads ask at the same time.
class Once {
 public:
  void operator()(const std::function<void()>& block) { std::call_once(flag_, block); }

 private:
  std::once_flag flag_;
};

}  // namespace platform::dispatch
