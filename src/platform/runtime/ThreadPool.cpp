#include "platform/runtime/ThreadPool.h"

namespace platform {

ThreadPool::ThreadPool(size_t threads, const std::function<void()>& threadStart, std::function<void()> becameIdle)
    : becameIdle_(std::move(becameIdle)) {
  if (threads == 0) threads = 1;
  workers_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    workers_.emplace_back([this, threadStart] {
      if (threadStart) threadStart();
      work();
    });
  }
}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::async(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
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
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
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
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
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
    if (idle && becameIdle_) becameIdle_();
  }
}

}  // namespace platform
