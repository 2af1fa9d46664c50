#include "platform/runtime/SerialQueue.h"

#include <deque>
#include <mutex>

#include "platform/runtime/Process.h"

namespace platform::dispatch {
namespace {
thread_local const void* tRunningSerialQueue = nullptr;
}  // namespace

struct SerialQueue::State : std::enable_shared_from_this<State> {
  // Taken once at the making: the tasks go to the pool of the Process that made the queue, whichever thread
  // queues them.
  ThreadPool* pool = nullptr;
  Process* process = nullptr;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool scheduled = false;  // a pool job is queued or running for this queue
  bool closed = false;

  void enqueue(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      tasks.push_back(std::move(task));
      if (scheduled) return;
      scheduled = true;
    }
    scheduleNext();
  }

  // One task per pool job, so a long queue takes its turn with the pool's other work instead of holding a
  // worker for as long as it has tasks.
  void scheduleNext() {
    pool->async([self = shared_from_this()] { self->runOne(); });
  }

  void runOne() {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex);
      if (closed || tasks.empty()) {
        scheduled = false;
        return;
      }
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    const void* outer = tRunningSerialQueue;
    tRunningSerialQueue = this;
    task();
    task = nullptr;  // its captures go while this queue still counts as running
    tRunningSerialQueue = outer;
    {
      std::lock_guard lock(mutex);
      if (closed || tasks.empty()) {
        scheduled = false;
        return;
      }
    }
    scheduleNext();
  }
};

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  state_->process = &Process::current();
  state_->pool = &state_->process->backgroundPool();
}

SerialQueue::~SerialQueue() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  dropped.swap(state_->tasks);
}

void SerialQueue::async(std::function<void()> task) { state_->enqueue(std::move(task)); }

TaskHandle SerialQueue::asyncAfter(Duration delay, std::function<void()> task) {
  return state_->process->mainLoop().postAfter(delay,
                                               [weak = std::weak_ptr<State>(state_), task = std::move(task)]() mutable {
                                                 if (auto state = weak.lock()) state->enqueue(std::move(task));
                                               });
}

TaskHandle SerialQueue::asyncAt(TimePoint due, std::function<void()> task) {
  return state_->process->mainLoop().postAt(due,
                                            [weak = std::weak_ptr<State>(state_), task = std::move(task)]() mutable {
                                              if (auto state = weak.lock()) state->enqueue(std::move(task));
                                            });
}

bool SerialQueue::isCurrent() const { return tRunningSerialQueue == state_.get(); }

}  // namespace platform::dispatch
