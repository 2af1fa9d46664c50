// A password derivation of the development server held at its start until the test lets it go, to show what does
// not wait for one: the gate is set while this lives. `whileHeld` runs an action once a derivation is held and tells
// whether the action ended with the derivation still held; should the action wait for it, the derivation is let go
// after a minute, so the test ends and says so.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "devserver/DevServer.h"

namespace velmo_test {

class HeldDerivation {
 public:
  HeldDerivation() : held_(std::make_shared<Held>()) {
    devserver::DevServer::setDerivationGate([held = held_] {
      std::unique_lock lock(held->mutex);
      held->entered = true;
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

  // Whether a derivation reached the gate within a minute.
  bool waitUntilHeld() {
    std::unique_lock lock(held_->mutex);
    return held_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return held_->entered; });
  }

  // Runs the action while the derivation is held: true when it ended before the derivation was let go.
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
    bool entered = false;
    bool released = false;
    bool actionDone = false;
  };
  std::shared_ptr<Held> held_;
};

}  // namespace velmo_test
