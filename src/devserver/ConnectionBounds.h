// How the development server keeps slow or hostile clients from holding it: its threads take connections as
// they come, more of them (up to a bound) when every thread is busy, and a connection still open a while after
// it was accepted is shut down whatever its client is sending, so that a few clients dripping a byte at a time
// cannot stop the server answering everyone else.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

class ConnectionBounds : public httplib::TaskQueue {
 public:
  // Connections accepted on 127.0.0.1:`port`; `threads` to start with, at most `maxThreads`.
  ConnectionBounds(int port, size_t threads, size_t maxThreads, std::chrono::milliseconds deadline);
  ~ConnectionBounds() override;

  // On the server's listening thread, right after it accepted a connection.
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  struct Connection {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
  };
  void work();
  void watch();
  void noteNewConnections();

  const int port_;
  const size_t maxThreads_;
  const std::chrono::milliseconds deadline_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable watched_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
  std::map<unsigned long, Connection> connections_;  // by the socket's inode, which no other socket shares
  std::thread watchdog_;
};

}  // namespace devserver
