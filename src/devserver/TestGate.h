// A test control that may hold the server's work at one point of it: a test sets a gate, and each thread that comes
// to the point calls it, outside the gate's own lock, so that the gate may keep the thread there as long as it likes
// and be set anew meanwhile. Each is made once and never destroyed where it is used: work may still come to it when
// the program ends.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace devserver {

template <class... Args>
class TestGate {
 public:
  // An empty gate lets every thread on at once. Any thread.
  void set(std::function<void(Args...)> gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
  }

  // Calls the gate set now, if any. Any thread.
  void pass(Args... args) const {
    std::function<void(Args...)> gate;
    {
      std::lock_guard lock(mutex_);
      gate = gate_;
    }
    if (gate) gate(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::function<void(Args...)> gate_;
};

}  // namespace devserver
