/*
 * Runs operations on the background pool of the Process that made the queue, never more than
 * `limit` at once, and the rest wait in arrival order. State holds the count and the waiting deque
 * under one mutex, and every pool task keeps its own reference, so State outlives the queue while
 * work is under way. Each started operation gets one Token that all its Finishers share. The first
 * explicit finish, or the Token's destruction, calls release, which frees the place and starts the
 * oldest waiting operation. A thread-local marker records which queue's step the thread is
 * running, for isCurrent.
 */
#include "platform/runtime/OperationQueue.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/runtime/Process.h"

namespace platform::dispatch {
namespace {
thread_local const void* tRunningQueue = nullptr;

// Marks the calling thread as running one of `queue`'s steps until it ends.
class RunningOn {
 public:
  // The outer value is saved and put back, so a nested step of another queue leaves the marker
  // right when it ends.
  explicit RunningOn(const void* queue) : outer_(tRunningQueue) { tRunningQueue = queue; }
  ~RunningOn() { tRunningQueue = outer_; }
  RunningOn(const RunningOn&) = delete;
  RunningOn& operator=(const RunningOn&) = delete;

 private:
  const void* outer_;
};
}  // namespace

struct OperationQueue::State : std::enable_shared_from_this<State> {
  using Operation = std::function<void(Finisher)>;

  // Taken once at the making: the tasks go to the pool of the Process that made the queue, whichever thread
  // queues them.
  ThreadPool* pool = nullptr;
  size_t limit = 1;
  mutable std::mutex mutex;
  std::deque<Operation> waiting;
  // Counts places, not threads: an asynchronous operation keeps its place until it finishes, even
  // while no thread runs it.
  size_t running = 0;
  bool closed = false;

  void add(Operation operation) {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      if (running >= limit) {
        waiting.push_back(std::move(operation));
        return;
      }
      ++running;
    }
    start(std::move(operation));
  }

  // The place is already counted as running.
  void start(Operation operation) {
    // The only Token for this run; `token` is moved into the Finisher, so copies the operation
    // keeps are what keep it alive.
    auto token = std::make_shared<Finisher::Token>(shared_from_this());
    pool->async([self = shared_from_this(), operation = std::move(operation), token]() mutable {
      {
        RunningOn on(self.get());
        operation(Finisher(std::move(token)));
        // Dropping the operation here ends its captured Finishers; if none were kept, the Token
        // dies and gives up the place.
        operation = nullptr;
      }
    });
  }

  // An operation has finished: its place goes to the one that has waited longest.
  void release() {
    Operation next;
    {
      std::lock_guard lock(mutex);
      if (running > 0) --running;
      if (closed || waiting.empty() || running >= limit) return;
      next = std::move(waiting.front());
      waiting.pop_front();
      ++running;
    }
    start(std::move(next));
  }
};

struct OperationQueue::Finisher::Token {
  explicit Token(std::shared_ptr<State> s) : state(std::move(s)) {}
  ~Token() {
    // The exchange lets finish and this destructor release the place only once between them.
    if (!finished.exchange(true)) state->release();
  }
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  std::shared_ptr<State> state;
  std::atomic<bool> finished{false};
};

void OperationQueue::Finisher::finish(std::function<void()> last) const {
  if (!token_ || token_->finished.exchange(true)) return;
  std::shared_ptr<State> state = token_->state;
  if (!last) {
    state->release();
    return;
  }
  // The place is released only after `last` has run, so `last` still counts against the limit.
  state->pool->async([state, last = std::move(last)]() mutable {
    {
      RunningOn on(state.get());
      last();
      last = nullptr;
    }
    state->release();
  });
}

OperationQueue::OperationQueue(std::string name, size_t maxConcurrentOperationCount)
    : name_(std::move(name)), state_(std::make_shared<State>()) {
  state_->pool = &Process::current().backgroundPool();
  // A limit of 0 would let no operation start; for example, (name, 0) gives limit 1.
  state_->limit = maxConcurrentOperationCount == 0 ? 1 : maxConcurrentOperationCount;
}

OperationQueue::~OperationQueue() {
  std::deque<State::Operation> dropped;
  // `dropped` is declared before the lock, so the waiting operations are destroyed after the lock
  // is released; `closed` also stops release from starting any of them.
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  dropped.swap(state_->waiting);
}

size_t OperationQueue::maxConcurrentOperationCount() const { return state_->limit; }

void OperationQueue::addOperation(std::function<void()> operation) {
  state_->add([operation = std::move(operation)](const Finisher& finisher) {
    operation();
    finisher.finish();
  });
}

void OperationQueue::addAsynchronousOperation(std::function<void(Finisher)> operation) {
  state_->add(std::move(operation));
}

size_t OperationQueue::operationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting.size() + state_->running;
}

size_t OperationQueue::runningOperationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

bool OperationQueue::isCurrent() const { return tRunningQueue == state_.get(); }

}  // namespace platform::dispatch
