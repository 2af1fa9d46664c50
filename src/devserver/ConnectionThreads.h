// The development server's threads: they take requests as they come, and more of them are started (up to a
// bound) while every one is busy, so that a few slow answers (a password's hash) do not hold up the others.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

class ConnectionThreads : public httplib::TaskQueue {
 public:
  // `threads` to start with, at most `mostThreads`.
  ConnectionThreads(size_t threads, size_t mostThreads);
  ~ConnectionThreads() override;

  // On the server's loop, once a request has come whole.
  void enqueue(std::function<void()> fn) override;
  // Runs what is queued, then joins every thread.
  void shutdown() override;

 private:
  // A thread waiting for a request, woken by name.
  struct Waiting {
    std::condition_variable woken;
    bool called = false;
  };

  void work();

  const size_t mostThreads_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  // The threads waiting, the one that began waiting last on top: a request goes to it, whose memory and processor
  // are still warm from the last one, rather than to whichever has waited longest, so that a few clients are
  // answered by a few threads however many earlier bursts left waiting.
  std::vector<Waiting*> waiting_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace devserver
