#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime/Dispatch.h"
#include "platform/runtime/OperationQueue.h"
#include "support/TestProcess.h"

namespace dispatch = platform::dispatch;
using Finisher = dispatch::OperationQueue::Finisher;

namespace {

// Asynchronous operations that keep their places until the test finishes them.
struct Held {
  std::mutex mutex;
  std::vector<int> started;
  std::vector<std::optional<Finisher>> finishers;

  void add(dispatch::OperationQueue& queue, int n) {
    queue.addAsynchronousOperation([this, n](Finisher finisher) {
      std::lock_guard lock(mutex);
      started.push_back(n);
      finishers.emplace_back(std::move(finisher));
    });
  }
  // The first `together` start at once, on threads of their own, so in any order; those after them each
  // start alone, when a place frees. The first ones are given in order of their numbers.
  std::vector<int> startedSoFar(size_t together = 0) {
    std::lock_guard lock(mutex);
    std::vector<int> seen = started;
    std::sort(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(std::min(together, seen.size())));
    return seen;
  }
  // Finishes the operation that started `index`-th, with `last` as its last step.
  void finish(size_t index, std::function<void()> last = {}) {
    std::optional<Finisher> finisher;
    {
      std::lock_guard lock(mutex);
      finisher = finishers.at(index);
    }
    finisher->finish(std::move(last));
  }
  void forget(size_t index) {
    std::lock_guard lock(mutex);
    finishers.at(index).reset();
  }
};

class OperationQueueTest : public velmo_test::ProcessTest {
 protected:
  void settle() { app.process().waitForBackgroundWork(); }
};

TEST_F(OperationQueueTest, AtMostTheLimitRunAndTheRestStartInTurnAsPlacesFree) {
  dispatch::OperationQueue queue("download", 3);
  EXPECT_EQ(queue.maxConcurrentOperationCount(), 3u);
  Held held;
  for (int n = 0; n < 5; ++n) held.add(queue, n);
  settle();
  EXPECT_EQ(held.startedSoFar(3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(queue.runningOperationCount(), 3u);
  EXPECT_EQ(queue.operationCount(), 5u);

  // The last step runs on the queue, off the main thread, before the place goes to the next in line.
  std::atomic<bool> lastOnQueue{false};
  std::atomic<bool> lastOnMain{true};
  std::atomic<size_t> runningDuringLast{0};
  held.finish(1, [&] {
    lastOnQueue = queue.isCurrent();
    lastOnMain = dispatch::isMainThread();
    runningDuringLast = queue.runningOperationCount();
  });
  settle();
  EXPECT_TRUE(lastOnQueue);
  EXPECT_FALSE(lastOnMain);
  EXPECT_EQ(runningDuringLast, 3u);
  EXPECT_EQ(held.startedSoFar(3), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(queue.runningOperationCount(), 3u);

  // Only a finisher's first call counts.
  held.finish(1);
  settle();
  EXPECT_EQ(held.startedSoFar().size(), 4u);

  // An operation whose finisher is dropped unused has finished as well.
  held.forget(0);
  settle();
  EXPECT_EQ(held.startedSoFar(3), (std::vector<int>{0, 1, 2, 3, 4}));
  for (size_t i : {2u, 3u, 4u}) held.finish(i);
  settle();
  EXPECT_EQ(queue.operationCount(), 0u);
  EXPECT_FALSE(queue.isCurrent());
}

TEST_F(OperationQueueTest, PlainOperationsTakeAPlaceWhileTheyRun) {
  dispatch::OperationQueue queue("one at a time", 0);
  EXPECT_EQ(queue.maxConcurrentOperationCount(), 1u) << "a limit of 0 would never run anything";
  Held held;
  held.add(queue, 0);
  std::atomic<bool> plainRan{false};
  std::atomic<bool> plainOnQueue{false};
  queue.addOperation([&] {
    plainRan = true;
    plainOnQueue = queue.isCurrent();
  });
  settle();
  EXPECT_FALSE(plainRan) << "waits behind the held operation";
  held.finish(0);
  settle();
  EXPECT_TRUE(plainRan);
  EXPECT_TRUE(plainOnQueue);
  EXPECT_EQ(queue.operationCount(), 0u);
}

}  // namespace
