/*
 * Runs httplib's tasks on a pool that starts with `threads` threads and adds one on each enqueue
 * that finds more queued jobs than idle threads, up to the bound. Each idle thread waits on its
 * own condition variable, and enqueue wakes only the last to begin waiting. shutdown wakes all of
 * them, and each thread empties the queue before it returns.
 */
#include "devserver/ConnectionThreads.h"

#include <algorithm>

namespace devserver {
ConnectionThreads::ConnectionThreads(size_t threads, size_t mostThreads)
    : mostThreads_(std::max<size_t>({threads, mostThreads, 1})) {
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  jobs_.push_back(std::move(fn));
  // idle_ counts threads not yet holding a job, so two idle with three queued starts one more.
  if (idle_ < jobs_.size() && threads_.size() < mostThreads_) threads_.emplace_back([this] { work(); });
  if (waiting_.empty()) return;
  Waiting* const next = waiting_.back();
  waiting_.pop_back();
  next->called = true;
  next->woken.notify_one();
}

void ConnectionThreads::work() {
  std::unique_lock lock(mutex_);
  Waiting self;
  for (;;) {
    ++idle_;
    // Called, it may find the request taken already by a thread that was done meanwhile: it waits again.
    while (!stopping_ && jobs_.empty()) {
      self.called = false;
      waiting_.push_back(&self);
      self.woken.wait(lock, [&self] { return self.called; });
    }
    --idle_;
    if (jobs_.empty()) return;  // stopping, and nothing left to answer
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

void ConnectionThreads::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (Waiting* const next : waiting_) {
      next->called = true;
      next->woken.notify_one();
    }
    waiting_.clear();
  }
  for (auto& thread : threads_) thread.join();
}

}  // namespace devserver
