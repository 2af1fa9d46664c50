// Password derivations of the development server held at their start until the test lets them go, to show what does
// not wait for one, or to order a derivation after what the test does meanwhile: the gate is set while this lives.
// Which derivations are held is counted in the order they start: by default every one; `after` lets that many
// through first and `count` holds that many, letting those after them through. `whileHeld` runs an action once a
// derivation is held and tells whether the action ended with the derivation still held; should the action wait for
// it, the derivations are let go after a minute, so the test ends and says so.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "devserver/DevServer.h"

namespace velmo_test {

class HeldDerivation {
 public:
  struct Which {
    size_t after = 0;
    size_t count = std::numeric_limits<size_t>::max();
  };

  HeldDerivation() : HeldDerivation(Which{}) {}
  explicit HeldDerivation(Which which) : held_(std::make_shared<Held>()) {
    devserver::DevServer::setDerivationGate([held = held_, which] {
      std::unique_lock lock(held->mutex);
      const size_t started = held->started++;
      if (started < which.after || started - which.after >= which.count) return;
      ++held->entered;
      held->changed.notify_all();
      held->changed.wait(lock, [&] { return held->released; });
    });
  }
  ~HeldDerivation() {
    release();
    devserver::DevServer::setDerivationGate({});
  }
  HeldDerivation(const HeldDerivation&) = delete;
  HeldDerivation& operator=(const HeldDerivation&) = delete;

  // Whether `count` derivations reached the gate and are held there within `within`.
  bool waitUntilHeld(size_t count = 1, std::chrono::milliseconds within = std::chrono::minutes(1)) {
    std::unique_lock lock(held_->mutex);
    return held_->changed.wait_for(lock, within, [&] { return held_->entered >= count; });
  }

  // Runs the action while the derivations are held: true when it ended before they were let go.
  bool whileHeld(const std::function<void()>& action) {
    std::thread letGo([held = held_] {
      std::unique_lock lock(held->mutex);
      held->changed.wait_for(lock, std::chrono::minutes(1), [&] { return held->actionDone; });
      held->released = true;
      held->changed.notify_all();
    });
    action();
    bool stillHeld = false;
    {
      std::lock_guard lock(held_->mutex);
      stillHeld = !held_->released;
      held_->actionDone = true;
    }
    held_->changed.notify_all();
    letGo.join();
    return stillHeld;
  }

  // Lets every derivation held go, and those to come through.
  void release() {
    {
      std::lock_guard lock(held_->mutex);
      held_->released = true;
    }
    held_->changed.notify_all();
  }

 private:
  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    size_t started = 0;
    size_t entered = 0;
    bool released = false;
    bool actionDone = false;
  };
  std::shared_ptr<Held> held_;
};

}  // namespace velmo_test
