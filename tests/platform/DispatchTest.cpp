/*
 * Checks the dispatch layer against a test process. Work sent to the background queue runs off the
 * main thread and can post back to main. Waiting for background work also covers work queued
 * during the wait and detached threads. Delayed work fires only as the process clock is advanced,
 * and it can be cancelled. A Once runs its block a single time across threads, and without a
 * process no thread counts as main.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/runtime/Dispatch.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
namespace dispatch = platform::dispatch;
using velmo_test::ProcessTest;

namespace {

class DispatchTest : public ProcessTest {};

TEST_F(DispatchTest, BackgroundWorkRunsOffTheMainThreadAndReportsBackOnIt) {
  EXPECT_TRUE(dispatch::isMainThread());
  std::atomic<bool> workerWasMain{true};
  bool completionOnMain = false;
  bool finished = false;
  dispatch::background().async([&] {
    workerWasMain = dispatch::isMainThread();
    dispatch::main().async([&] {
      completionOnMain = dispatch::isMainThread();
      finished = true;
    });
  });
  // The completion is queued on main, so it runs only while runUntil turns the loop; checking
  // `finished` without this would see false.
  ASSERT_TRUE(app.runUntil([&] { return finished; }));
  EXPECT_FALSE(workerWasMain);
  EXPECT_TRUE(completionOnMain);
}

// Background work that queues more background work while the main thread waits for it all: the wait ends
// once both have run, rather than each waiting on the other.
TEST_F(DispatchTest, WaitingForBackgroundWorkLetsItQueueMore) {
  std::latch waiting(1);
  std::atomic<int> ran{0};
  dispatch::background().async([&] {
    waiting.wait();
    dispatch::background().async([&] { ++ran; });
    ++ran;
  });
  waiting.count_down();
  app.process().waitForBackgroundWork();
  EXPECT_EQ(ran, 2);
}

TEST_F(DispatchTest, DetachedThreadsAreSeparateAndJoinedByTheProcess) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  // Each thread blocks until all four have inserted their ids, so no thread can end early and let
  // the system hand its id to a later one.
  std::latch allRunning(4);  // all four alive at once, so their ids cannot be reused ones
  for (int i = 0; i < 4; ++i) {
    dispatch::detachThread([&] {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      allRunning.arrive_and_wait();
    });
  }
  app.process().waitForBackgroundWork();
  EXPECT_EQ(threads.size(), 4u);
  // The detached threads are new threads, so none of them is the test's main thread.
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(DispatchTest, DelayedWorkFollowsTheProcessClock) {
  std::atomic<bool> background{false};
  bool main = false;
  dispatch::background().asyncAfter(5s, [&] { background = true; });
  auto cancelled = dispatch::main().asyncAfter(5s, [&] { main = true; });
  dispatch::main().asyncAfter(6s, [&] { main = true; });
  // Traced: at 4s nothing is due, and the 5s main item is then cancelled. At 5s only the
  // background job has run. The 6s main item fires only when the clock reaches 6s, so main work
  // waits for the clock as background work does.
  app.advance(4s);
  cancelled.cancel();
  app.process().waitForBackgroundWork();
  EXPECT_FALSE(background);
  app.advance(1s);
  app.process().waitForBackgroundWork();
  EXPECT_TRUE(background);
  EXPECT_FALSE(main);
  app.advance(1s);
  EXPECT_TRUE(main);
}

TEST_F(DispatchTest, OnceRunsItsBlockOnceAcrossThreads) {
  dispatch::Once once;
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { once([&] { ++runs; }); });
  for (auto& t : threads) t.join();
  once([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

// With no Process, isMainThread answers false even on the thread running the test.
TEST(DispatchWithoutProcess, NoThreadIsMain) { EXPECT_FALSE(dispatch::isMainThread()); }

}  // namespace
