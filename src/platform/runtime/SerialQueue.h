// A queue that runs its tasks one at a time, in the order they were queued, on the current Process's
// background threads: work that must never overlap (a cache's reads and writes, a recorder's steps) without a
// thread of its own. Beside dispatch::main() and dispatch::background(), and used the same way.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Dispatch.h"

namespace platform::dispatch {

class SerialQueue final : public Queue {
 public:
  // Belongs to the current Process, which must outlive it.
  explicit SerialQueue(std::string label);
  // Tasks not yet started are dropped; one that is running finishes on its own.
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  // Any thread.
  void async(std::function<void()> task) override;
  // The wait is kept by the main loop, so it follows the process clock; the task then queues behind whatever
  // is queued at that moment. Any thread.
  TaskHandle asyncAfter(Duration delay, std::function<void()> task) override;
  TaskHandle asyncAt(TimePoint due, std::function<void()> task) override;

  // Whether the calling thread is running one of this queue's tasks. Any thread.
  bool isCurrent() const;

 private:
  struct State;
  std::string label_;
  std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
