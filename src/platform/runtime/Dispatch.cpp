/*
 * Both queues look up Process::current() on each call instead of holding a process, so they always
 * act on whichever Process is running. The main queue posts to the main loop; the background queue
 * hands tasks to the pool, and a delayed background task waits on the main loop's timer before
 * being handed over. onMainThread runs a task inline when already on the main thread, and posts it
 * otherwise.
 */
#include "platform/runtime/Dispatch.h"

#include "platform/runtime/Process.h"

namespace platform::dispatch {
namespace {

class MainQueue final : public Queue {
 public:
  void async(std::function<void()> task) override { Process::current().mainLoop().post(std::move(task)); }
  TaskHandle asyncAfter(Duration delay, std::function<void()> task) override {
    return Process::current().mainLoop().postAfter(delay, std::move(task));
  }
  TaskHandle asyncAt(TimePoint due, std::function<void()> task) override {
    return Process::current().mainLoop().postAt(due, std::move(task));
  }
};

class BackgroundQueue final : public Queue {
 public:
  void async(std::function<void()> task) override { Process::current().backgroundPool().async(std::move(task)); }
  // The delay is kept by the main loop, so it follows the process clock; the task itself runs in the pool.
  TaskHandle asyncAfter(Duration delay, std::function<void()> task) override {
    // The handle returned is the one the main loop gives for the delayed post, not one for the
    // pool's run.
    return Process::current().mainLoop().postAfter(
        delay, [task = std::move(task)]() mutable { Process::current().backgroundPool().async(std::move(task)); });
  }
  TaskHandle asyncAt(TimePoint due, std::function<void()> task) override {
    return Process::current().mainLoop().postAt(
        due, [task = std::move(task)]() mutable { Process::current().backgroundPool().async(std::move(task)); });
  }
};

}  // namespace

Queue& main() {
  // A function-local static is built once, and its first construction is thread-safe.
  static MainQueue queue;
  return queue;
}

Queue& background() {
  static BackgroundQueue queue;
  return queue;
}

void detachThread(std::function<void()> task) { Process::current().spawnThread(std::move(task)); }

bool isMainThread() {
  // Gives false when no Process is running.
  Process* process = Process::currentOrNull();
  return process && process->isMainThread();
}

void onMainThread(std::function<void()> task) {
  auto& process = Process::current();
  if (process.isMainThread()) {
    // Runs synchronously, before onMainThread returns; from another thread the task runs later, on
    // the loop's turn, so callers there cannot count on it having run.
    task();
  } else {
    process.mainLoop().post(std::move(task));
  }
}

}  // namespace platform::dispatch
