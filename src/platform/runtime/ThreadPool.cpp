/*
 * Runs queued tasks on up to maxWorkers_ threads, started only when needed. async appends a task
 * under mutex_ and starts a worker only when the queued tasks outnumber the waiting workers. Each
 * worker loops in work(), taking tasks from the front. The counters waiting_ and running_, both
 * guarded by mutex_, decide when a thread starts and when the pool counts as idle for waitIdle,
 * isIdle and becameIdle.
 */
#include "platform/runtime/ThreadPool.h"

namespace platform {

ThreadPool::ThreadPool(size_t threads, std::function<void()> threadStart, std::function<void()> becameIdle)
    : maxWorkers_(threads == 0 ? 1 : threads), threadStart_(std::move(threadStart)), becameIdle_(std::move(becameIdle)) {
  workers_.reserve(maxWorkers_);
}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::async(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    // Started under the lock, so that shutdown, which takes it first, finds every worker there is.
    if (tasks_.size() > waiting_ && workers_.size() < maxWorkers_) {
      workers_.emplace_back([this] {
        if (threadStart_) threadStart_();
        work();
      });
    }
  }
  wake_.notify_one();
}

void ThreadPool::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

bool ThreadPool::isIdle() {
  std::lock_guard lock(mutex_);
  return tasks_.empty() && running_ == 0;
}

void ThreadPool::shutdown() {
  // Dropped tasks are destroyed when this returns, after the join and without mutex_ held.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    // A repeat call after the workers are joined returns at once.
    if (stopping_ && workers_.empty()) return;
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
  idle_.notify_all();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++waiting_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --waiting_;
      // Once stopping, a worker exits without taking another task.
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      ++running_;
    }
    task();
    task = nullptr;  // its captures go before the pool reports idle
    bool idle = false;
    {
      std::lock_guard lock(mutex_);
      --running_;
      idle = tasks_.empty() && running_ == 0;
      if (idle) idle_.notify_all();
    }
    // Runs outside the lock, so it may call async without deadlocking on mutex_.
    if (idle && becameIdle_) becameIdle_();
  }
}

}  // namespace platform
