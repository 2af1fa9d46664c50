#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A small pool of at most `threads` worker threads for short background work. Any thread. A worker is started
// when a task finds none free, so that a pool that is seldom busy costs few threads.
class ThreadPool {
 public:
  // `threadStart`, when given, runs first on each worker thread (the Process marks its threads as its own);
  // `becameIdle`, when given, runs on a worker each time the last task queued has finished.
  explicit ThreadPool(size_t threads, std::function<void()> threadStart = {}, std::function<void()> becameIdle = {});
  ~ThreadPool();  // shutdown()
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void async(std::function<void()> task);
  // Blocks until no task is queued or running. Not from a worker.
  void waitIdle();
  // Whether no task is queued or running.
  bool isIdle();
  // Drops the tasks that have not started, waits for the running ones and stops the workers. Later tasks
  // are dropped.
  void shutdown();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> workers_;
  const size_t maxWorkers_;
  const std::function<void()> threadStart_;
  const std::function<void()> becameIdle_;
  size_t waiting_ = 0;  // workers waiting for a task
  size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace platform
