// A queue of operations that run on the current Process's background threads with at most a set number under
// way at once; the rest wait their turn in the order they came. An operation may be asynchronous: it keeps its
// place among the running ones until it says it has finished, so work that waits on the network (a download)
// counts against the limit for as long as it waits, without holding a thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform::dispatch {

class OperationQueue {
 public:
  struct State;

  // Handed to an asynchronous operation. Copies refer to the same operation. Any thread.
  class Finisher {
   public:
    // Runs `last`, when given, on one of the queue's threads (still within the operation), then gives up the
    // operation's place. Only the first call counts. An operation whose every Finisher is gone without a call
    // has finished too, so a completion that is never called (its transfer cancelled at the Process's end)
    // cannot keep a place for ever.
    void finish(std::function<void()> last = {}) const;

   private:
    friend struct State;
    struct Token;
    explicit Finisher(std::shared_ptr<Token> token) : token_(std::move(token)) {}
    std::shared_ptr<Token> token_;
  };

  // Belongs to the current Process, which must outlive it. A limit of 0 counts as 1.
  OperationQueue(std::string name, size_t maxConcurrentOperationCount);
  // Waiting operations are dropped; running ones go on to their end.
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  const std::string& name() const { return name_; }
  size_t maxConcurrentOperationCount() const;

  // Any thread.
  void addOperation(std::function<void()> operation);
  void addAsynchronousOperation(std::function<void(Finisher)> operation);

  // Operations waiting or running, and those running. Any thread.
  size_t operationCount() const;
  size_t runningOperationCount() const;
  // Whether the calling thread is running a step of one of this queue's operations. Any thread.
  bool isCurrent() const;

 private:
  std::string name_;
  std::shared_ptr<State> state_;
};

}  // namespace platform::dispatch
