/*
 * Checks the serial dispatch queue against the test process's background runtime. Tasks posted
 * from several threads must run one at a time, on the queue and off the main thread, with each
 * thread's tasks in the order that thread posted them. Destroying a queue must drop the tasks that
 * have not started and let the running one finish. Delayed tasks must wait on the test process's
 * clock rather than wall time, and a cancelled one must never run. Each test calls
 * waitForBackgroundWork before it checks what the tasks recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/SerialQueue.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
namespace dispatch = platform::dispatch;

namespace {

// Each test reaches the test process through the inherited app member, which it uses to drain
// background work and move the clock.
class SerialQueueTest : public velmo_test::ProcessTest {};

TEST_F(SerialQueueTest, TasksFromManyThreadsRunOneAtATimeInTheOrderEachThreadQueuedThem) {
  dispatch::SerialQueue queue("caching image and data");
  EXPECT_EQ(queue.label(), "caching image and data");
  constexpr int kThreads = 4;
  constexpr int kEach = 100;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> offQueue{0};
  std::atomic<int> onMain{0};
  std::vector<std::vector<int>> seen(kThreads);  // written only by the queue's tasks
  std::vector<std::thread> producers;
  producers.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        queue.async([&, t, i] {
          // inside counts the task bodies running at this moment, so a nonzero value before this
          // task's increment means two tasks overlapped.
          if (inside.fetch_add(1) != 0) ++overlaps;
          if (!queue.isCurrent()) ++offQueue;
          if (dispatch::isMainThread()) ++onMain;
          // Each producer has its own vector, so only per-thread order is checked and no order
          // across threads is assumed. Serial execution is what makes the unlocked push_back
          // sound.
          seen[t].push_back(i);
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& producer : producers) producer.join();
  // Joining the producers only means every task has been queued; this waits for the queue to run
  // them all before anything is counted.
  app.process().waitForBackgroundWork();

  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(offQueue, 0);
  EXPECT_EQ(onMain, 0);
  EXPECT_FALSE(queue.isCurrent());
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t{kEach});
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST_F(SerialQueueTest, AQueueThatEndsDropsWhatHasNotStartedAndLetsTheRunningTaskFinish) {
  auto queue = std::make_unique<dispatch::SerialQueue>("voice");
  std::latch started(1);
  std::latch release(1);
  std::atomic<int> ran{0};
  queue->async([&] {
    started.count_down();
    release.wait();
    ++ran;
  });
  queue->async([&] { ++ran; });
  started.wait();
  // The queue is destroyed while the first task is blocked in release.wait(). The second task has
  // not started and must be dropped, so ran ends at 1, not 2.
  queue.reset();
  release.count_down();
  app.process().waitForBackgroundWork();
  EXPECT_EQ(ran, 1);
}

TEST_F(SerialQueueTest, DelayedTasksWaitOnTheProcessClockAndThenQueueInTurn) {
  dispatch::SerialQueue queue("delayed");
  std::mutex mutex;
  std::vector<int> order;
  auto record = [&](int n) {
    std::lock_guard lock(mutex);
    order.push_back(n);
  };
  queue.asyncAfter(5s, [&] { record(2); });
  auto cancelled = queue.asyncAfter(5s, [&] { record(99); });
  queue.async([&] { record(1); });
  // At 4s neither 5s task is due, so only the immediate task has run.
  app.advance(4s);
  app.process().waitForBackgroundWork();
  EXPECT_EQ(order, (std::vector<int>{1}));
  // The cancel comes before the 5s mark, so 99 is never recorded, and the extra second brings only
  // task 2 due.
  cancelled.cancel();
  app.advance(1s);
  app.process().waitForBackgroundWork();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
