// The development server's threads: they take accepted connections as they come, and more of them are started
// (up to a bound) while every one is busy, so that a few slow clients cannot stop the server answering others.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace devserver {

class ConnectionThreads : public httplib::TaskQueue {
 public:
  // `threads` to start with, at most `mostThreads`.
  ConnectionThreads(size_t threads, size_t mostThreads);
  ~ConnectionThreads() override;

  // On the server's listening thread, right after it accepted a connection.
  void enqueue(std::function<void()> fn) override;
  // Runs what is queued, then joins every thread.
  void shutdown() override;

  // On a thread of a queue, while it runs a job: when the job was queued, which for the server is when it
  // accepted the job's connection. None on any other thread.
  static std::optional<std::chrono::steady_clock::time_point> currentJobQueuedAt();

 private:
  struct Job {
    std::function<void()> run;
    std::chrono::steady_clock::time_point queuedAt;
  };
  void work();

  const size_t mostThreads_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace devserver
