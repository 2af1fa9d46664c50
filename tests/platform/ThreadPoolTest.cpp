#include "platform/runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Tasks that hold their worker until released, and what the pool's workers have done.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int workersStarted = 0;
  int running = 0;
  int mostAtOnce = 0;
  int finished = 0;
  bool open = false;

  void noteWorkerStarted() {
    std::lock_guard lock(mutex);
    ++workersStarted;
  }
  std::function<void()> heldTask() {
    return [this] {
      std::unique_lock lock(mutex);
      ++running;
      mostAtOnce = std::max(mostAtOnce, running);
      changed.notify_all();
      changed.wait(lock, [this] { return open; });
      --running;
      ++finished;
      changed.notify_all();
    };
  }
  // False when it did not come about within a generous time: the test fails rather than hangs.
  bool waitFor(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), condition);
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  int started() {
    std::lock_guard lock(mutex);
    return workersStarted;
  }
};

TEST(ThreadPoolTest, StartsAWorkerOnlyWhenEveryOneIsBusyAndNeverMoreThanItsBound) {
  Gate gate;
  platform::ThreadPool pool(3, [&] { gate.noteWorkerStarted(); });
  EXPECT_EQ(gate.started(), 0) << "a pool with nothing to do has no thread";

  pool.async(gate.heldTask());
  ASSERT_TRUE(gate.waitFor([&] { return gate.running == 1; }));
  EXPECT_EQ(gate.started(), 1);

  // Three more while the first holds its worker: two more workers, and the last task waits for one.
  for (int i = 0; i < 3; ++i) pool.async(gate.heldTask());
  ASSERT_TRUE(gate.waitFor([&] { return gate.running == 3; }));
  EXPECT_EQ(gate.started(), 3);

  gate.release();
  ASSERT_TRUE(gate.waitFor([&] { return gate.finished == 4; }));
  pool.waitIdle();
  EXPECT_EQ(gate.mostAtOnce, 3);

  // Idle workers take later tasks: none is started for them.
  for (int i = 0; i < 5; ++i) {
    pool.async(gate.heldTask());
    pool.waitIdle();
  }
  EXPECT_TRUE(gate.waitFor([&] { return gate.finished == 9; }));
  EXPECT_EQ(gate.started(), 3);
}

TEST(ThreadPoolTest, ShutdownWithoutAnyTaskAndTasksAfterItAreDropped) {
  Gate gate;
  platform::ThreadPool pool(2, [&] { gate.noteWorkerStarted(); });
  pool.shutdown();
  pool.async(gate.heldTask());
  EXPECT_TRUE(pool.isIdle());
  EXPECT_EQ(gate.started(), 0);
}

}  // namespace
