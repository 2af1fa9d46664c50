// Work of the development server held at a test gate until the test lets it go, to show what does not wait for it,
// or to order it after what the test does meanwhile: password derivations (HeldDerivation) and the writes of a kept
// file (HeldKeptWrites), the gate set while the holder lives. Which calls are held is counted in the order they
// come: by default every one; `after` lets that many through first and `count` holds that many, letting those after
// them through. `whileHeld` runs an action once a call is held and tells whether the action ended with the call
// still held; should the action wait for it, the calls are let go after a minute, so the test ends and says so.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "devserver/DevServer.h"

namespace velmo_test {

class HeldGate {
 public:
  struct Which {
    size_t after = 0;
    size_t count = std::numeric_limits<size_t>::max();
  };

  explicit HeldGate(Which which) : held_(std::make_shared<Held>()), which_(which) {}
  ~HeldGate() { release(); }
  HeldGate(const HeldGate&) = delete;
  HeldGate& operator=(const HeldGate&) = delete;

  // What the server calls: holds the call when it is one of those held.
  std::function<void()> gate() const {
    return [held = held_, which = which_] {
      std::unique_lock lock(held->mutex);
      const size_t started = held->started++;
      if (started < which.after || started - which.after >= which.count) return;
      ++held->entered;
      held->changed.notify_all();
      held->changed.wait(lock, [&] { return held->released || held->freed.contains(started); });
    };
  }

  // Whether `count` calls reached the gate and are held there within `within`.
  bool waitUntilHeld(size_t count = 1, std::chrono::milliseconds within = std::chrono::minutes(1)) {
    std::unique_lock lock(held_->mutex);
    return held_->changed.wait_for(lock, within, [&] { return held_->entered >= count; });
  }

  // Runs the action while the calls are held: true when it ended before they were let go.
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

  // Lets the calls from the `from`th to before the `to`th go (counted from the first, held or not), the others
  // staying as they are.
  void release(size_t from, size_t to) {
    {
      std::lock_guard lock(held_->mutex);
      for (size_t i = from; i < to; ++i) held_->freed.insert(i);
    }
    held_->changed.notify_all();
  }

  // Lets every call held go, and those to come through.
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
    std::set<size_t> freed;
    bool actionDone = false;
  };
  std::shared_ptr<Held> held_;
  Which which_;
};

class HeldDerivation : public HeldGate {
 public:
  HeldDerivation() : HeldDerivation(Which{}) {}
  explicit HeldDerivation(Which which) : HeldGate(which) { devserver::DevServer::setDerivationGate(gate()); }
  ~HeldDerivation() {
    release();
    devserver::DevServer::setDerivationGate({});
  }
};

// The writes of the kept file of that name ("friends.json").
class HeldKeptWrites : public HeldGate {
 public:
  explicit HeldKeptWrites(std::string name, Which which = {}) : HeldGate(which) {
    devserver::DevServer::setKeptFileGate([gate = gate(), name = std::move(name)](const std::string& written) {
      if (written == name) gate();
    });
  }
  ~HeldKeptWrites() {
    release();
    devserver::DevServer::setKeptFileGate({});
  }
};

}  // namespace velmo_test
