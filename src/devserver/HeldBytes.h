// What all of the development server's connections hold, against the one bound on it (ConnectionBounds'
// heldBytes): the loop takes and gives back each connection's share, and the threads answering take more for an
// answer that outgrows what was set aside for it, so that however many clients come, the bytes their requests and
// answers make the server hold stay under that bound.
#pragma once

#include <atomic>
#include <cstddef>

namespace devserver {

class HeldBytes {
 public:
  explicit HeldBytes(size_t bound) : bound_(bound) {}
  // Whether `bytes` more fit; they are counted when they do.
  bool take(size_t bytes) {
    size_t now = held_.load();
    do {
      if (bytes > bound_ || now > bound_ - bytes) return false;
    } while (!held_.compare_exchange_weak(now, now + bytes));
    return true;
  }
  // Counted whether they fit or not: the few bytes of a refusal, which is never itself refused.
  void force(size_t bytes) { held_ += bytes; }
  void give(size_t bytes) { held_ -= bytes; }
  size_t room() const {
    const size_t now = held_.load();
    return now < bound_ ? bound_ - now : 0;
  }
  void clear() { held_ = 0; }

 private:
  const size_t bound_;
  std::atomic<size_t> held_{0};
};

}  // namespace devserver
