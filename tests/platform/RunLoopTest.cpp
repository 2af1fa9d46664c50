#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Dispatch.h"
#include "platform/runtime/RunLoop.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
using platform::Timer;
using velmo_test::ProcessTest;

namespace {

class RunLoopTest : public ProcessTest {
 protected:
  platform::RunLoop& loop() { return app.loop(); }
  std::chrono::seconds elapsed() {
    return std::chrono::duration_cast<std::chrono::seconds>(app.loop().clock().now() - start_);
  }
  platform::TimePoint start_ = app.loop().clock().now();
};

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerIntervalAtItsOwnTime) {
  std::vector<long> firedAt;
  auto timer = Timer::scheduledTimer(120s, true, [&](Timer&) { firedAt.push_back(elapsed().count()); });
  app.advance(360s);
  EXPECT_EQ(firedAt, (std::vector<long>{120, 240, 360}));
  app.advance(119s);
  EXPECT_EQ(firedAt.size(), 3u);
  EXPECT_TRUE(timer->isValid());
  timer->invalidate();
  app.advance(1h);
  EXPECT_EQ(firedAt.size(), 3u);
  EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, PostsAndTimersRunInOrderOfDueTimeThenScheduling) {
  std::vector<std::string> order;
  loop().postAfter(20s, [&] { order.push_back("after 20"); });
  auto timer = Timer::scheduledTimer(10s, false, [&](Timer&) {
    order.push_back("timer 10");
    loop().post([&] { order.push_back("posted by timer"); });
  });
  loop().postAfter(10s, [&] { order.push_back("after 10"); });
  loop().post([&] { order.push_back("now 1"); });
  loop().post([&] { order.push_back("now 2"); });

  EXPECT_EQ(app.runUntilIdle(), 2u);
  app.advance(30s);
  EXPECT_EQ(order, (std::vector<std::string>{"now 1", "now 2", "timer 10", "after 10", "posted by timer", "after 20"}));
  EXPECT_FALSE(timer->isValid()) << "a one-shot timer ends after firing";
}

// A driver of the manual clock gets a turn at each stop of an advance, once what is due there has run: what a
// timer hands another thread is done at the timer's time, and the thread's answer reads that time, not the
// time the advance ends at.
TEST_F(RunLoopTest, AnAdvanceLetsItsDriverInAtEachStopBeforeTimeMovesOn) {
  std::vector<std::pair<long, long>> answers;  // (clock when the thread read it, clock when the answer ran)
  auto ms = [this] {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(loop().clock().now() - start_).count());
  };
  auto timer = Timer::scheduledTimer(250ms, true, [&](Timer&) {
    platform::dispatch::background().async([&] {
      const long read = ms();
      platform::dispatch::main().async([&, read] { answers.emplace_back(read, ms()); });
    });
  });
  std::vector<long> stops;
  loop().advance(1s, [&] {
    loop().runUntilWoken([&] { return !app.process().hasBackgroundWork() && !loop().hasDueWork(); }, 10s);
    stops.push_back(ms());
  });
  timer->invalidate();
  EXPECT_EQ(answers, (std::vector<std::pair<long, long>>{{250, 250}, {500, 500}, {750, 750}, {1000, 1000}}));
  EXPECT_EQ(stops.front(), 0) << "the first stop is where the advance starts";
  EXPECT_EQ(stops.back(), 1000);
}

// Work due at fixed points keeps them when the clock moves on between the moment a thread reads it and the
// moment it schedules: a point already past runs at once, a later one at its own time.
TEST_F(RunLoopTest, WorkPostedForAPointOfTheClockRunsThenOrAtOnceWhenPast) {
  std::vector<long> ranAt;
  const platform::TimePoint due = start_ + 2s;
  app.advance(5s);
  loop().postAt(due, [&] { ranAt.push_back(elapsed().count()); });
  platform::dispatch::background().asyncAt(
      start_ + 7s, [&] { platform::dispatch::main().async([&] { ranAt.push_back(elapsed().count()); }); });
  app.runUntilIdle();
  EXPECT_EQ(ranAt, (std::vector<long>{5}));
  app.advance(2s);
  app.process().waitForBackgroundWork();
  app.runUntilIdle();
  EXPECT_EQ(ranAt, (std::vector<long>{5, 7}));
}

TEST_F(RunLoopTest, CancelledDelayedTaskNeverRuns) {
  bool ran = false;
  auto handle = loop().postAfter(5s, [&] { ran = true; });
  EXPECT_TRUE(handle.isPending());
  app.advance(4s);
  handle.cancel();
  EXPECT_FALSE(handle.isPending());
  app.advance(1h);
  EXPECT_FALSE(ran);

  bool second = false;
  auto done = loop().postAfter(1s, [&] { second = true; });
  app.advance(1s);
  done.cancel();  // after it ran: no effect, no harm
  EXPECT_TRUE(second);
}

TEST_F(RunLoopTest, TimerScheduledFromBackgroundThreadFiresOnMainThread) {
  bool onMain = false;
  std::thread::id firedOn;
  std::shared_ptr<Timer> timer;
  std::thread worker([&] {
    timer = Timer::scheduledTimer(15s, false, [&](Timer&) {
      firedOn = std::this_thread::get_id();
      onMain = platform::dispatch::isMainThread();
    });
  });
  worker.join();
  app.advance(14s);
  EXPECT_EQ(firedOn, std::thread::id());
  app.advance(1s);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(firedOn, std::this_thread::get_id());
}

TEST_F(RunLoopTest, TimerCanInvalidateItselfAndFireByHand) {
  int count = 0;
  auto timer = Timer::scheduledTimer(1s, true, [&](Timer& t) {
    if (++count == 3) t.invalidate();
  });
  app.advance(10s);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(timer->isValid());

  int manual = 0;
  auto repeating = Timer::scheduledTimer(60s, true, [&](Timer&) { ++manual; });
  repeating->fire();  // runs now and keeps the schedule
  EXPECT_EQ(manual, 1);
  app.advance(60s);
  EXPECT_EQ(manual, 2);
  EXPECT_TRUE(repeating->isValid());
  repeating->invalidate();
  repeating->fire();  // an invalid timer does nothing
  EXPECT_EQ(manual, 2);

  int once = 0;
  auto oneShot = Timer::scheduledTimer(60s, false, [&](Timer&) { ++once; });
  oneShot->fire();
  EXPECT_FALSE(oneShot->isValid());
  app.advance(2min);
  EXPECT_EQ(once, 1);
}

TEST_F(RunLoopTest, LoopKeepsScheduledTimerAliveUntilInvalidated) {
  int count = 0;
  std::weak_ptr<Timer> weak = Timer::scheduledTimer(5s, true, [&](Timer&) { ++count; });
  app.advance(10s);
  EXPECT_EQ(count, 2);
  ASSERT_FALSE(weak.expired());
  weak.lock()->invalidate();
  EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, RunUntilWaitsForWorkPostedFromOtherThreads) {
  std::atomic<int> value{0};
  platform::dispatch::background().async([&] { platform::dispatch::main().async([&] { value = 42; }); });
  EXPECT_TRUE(app.runUntil([&] { return value == 42; }));
  EXPECT_FALSE(app.runUntil([] { return false; }, 20ms)) << "gives up after the timeout";
}

// The app's waits sleep until work or a wake(): a change another thread makes without either is seen only
// when the time is up (the loop does not poll), and a wake() has `done` asked again at once. The first answer is
// read before the thread that makes the change starts, so the change always comes after the first ask, however
// the threads are scheduled.
TEST_F(RunLoopTest, RunUntilWokenAsksAgainOnlyAfterWorkOrAWake) {
  std::atomic<bool> changed{false};
  std::atomic<int> asked{0};
  std::thread quiet;
  const auto began = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point askedAgainAt;
  loop().runUntilWoken(
      [&] {
        const bool answer = changed.load();
        if (++asked == 1) quiet = std::thread([&] { changed = true; });
        if (asked == 2) askedAgainAt = std::chrono::steady_clock::now();
        return answer;
      },
      300ms);
  quiet.join();
  EXPECT_EQ(asked, 2) << "once at first, once when the time was up";
  EXPECT_GE(askedAgainAt - began, 300ms) << "nothing woke the loop before its time was up";

  changed = false;
  asked = 0;
  std::thread waking;
  const auto waited = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop().runUntilWoken(
      [&] {
        const bool answer = changed.load();
        if (++asked == 1) {
          waking = std::thread([&] {
            changed = true;
            loop().wake();
          });
        }
        return answer;
      },
      60s));
  waking.join();
  // Whether the wake comes while the first answer is given or during the sleep after it, it is not lost.
  EXPECT_EQ(asked, 2);
  EXPECT_LT(std::chrono::steady_clock::now() - waited, 60s) << "the wake, not the time, ended the wait";
}

// A wait for the app's threads to be done: the end of a spawned thread and the pool running out of work each
// wake the main loop, so nothing needs to post.
TEST_F(RunLoopTest, TheEndOfBackgroundWorkWakesTheMainLoop) {
  std::atomic<int> done{0};
  platform::dispatch::detachThread([&] { ++done; });
  platform::dispatch::background().async([&] { ++done; });
  EXPECT_TRUE(loop().runUntilWoken([&] { return !app.process().hasBackgroundWork(); }, 10s));
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(loop().hasDueWork());
  loop().post([] {});
  EXPECT_TRUE(loop().hasDueWork());
  app.runUntilIdle();
  EXPECT_FALSE(loop().hasDueWork());
}

// A source whose descriptor the test signals; it counts what the loop asks of it.
class SignalledSource : public platform::WaitSource {
 public:
  SignalledSource() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~SignalledSource() override { ::close(fd_); }
  int lend() override {
    ++lent;
    return lending ? fd_ : -1;
  }
  void settle(bool ready) override {
    ++settled;
    if (!ready) return;
    ++settledReady;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd_, &count, sizeof count);
  }
  void signal() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
  }

  std::atomic<bool> lending{true};
  std::atomic<int> lent{0};
  std::atomic<int> settled{0};
  std::atomic<int> settledReady{0};

 private:
  int fd_;
};

// What a sleeping loop answers to once a source lends it a descriptor: the descriptor and its own work alike,
// each lend followed by one settle; a source with nothing to lend, or one taken away, leaves the plain sleep.
TEST_F(RunLoopTest, ASleepingLoopWakesForALentDescriptorAndForItsOwnWork) {
  auto source = std::make_shared<SignalledSource>();
  loop().setWaitSource(source);
  std::thread other;
  auto onFirstAsk = [&](int& asked, std::function<void()> action) {
    if (++asked == 1) other = std::thread(std::move(action));
  };

  int asked = 0;
  EXPECT_TRUE(loop().runUntilWoken(
      [&] {
        onFirstAsk(asked, [&] { source->signal(); });
        return source->settledReady > 0;
      },
      10s))
      << "the descriptor turning readable ends the sleep";
  other.join();
  EXPECT_EQ(source->lent, source->settled);

  asked = 0;
  std::atomic<bool> ran{false};
  EXPECT_TRUE(loop().runUntilWoken(
      [&] {
        onFirstAsk(asked, [&] { platform::dispatch::main().async([&] { ran = true; }); });
        return ran.load();
      },
      10s))
      << "work posted from another thread ends a sleep on descriptors";
  other.join();
  EXPECT_EQ(source->settledReady, 1);
  EXPECT_EQ(source->lent, source->settled);

  source->lending = false;
  const int settledBefore = source->settled;
  asked = 0;
  ran = false;
  EXPECT_TRUE(loop().runUntilWoken(
      [&] {
        onFirstAsk(asked, [&] { platform::dispatch::main().async([&] { ran = true; }); });
        return ran.load();
      },
      10s));
  other.join();
  EXPECT_EQ(source->settled, settledBefore) << "nothing lent, nothing to settle";

  loop().clearWaitSource(source.get());
  const int lentBefore = source->lent;
  asked = 0;
  EXPECT_TRUE(app.runUntil([&] { return ++asked >= 2; }));  // sleeps once in between
  EXPECT_EQ(source->lent, lentBefore);
}

TEST(RunLoopRealClock, RunReturnsAfterStopFromAnotherThreadAndFiresDueTimers) {
  velmo_test::TestProcess app(platform::ClockKind::Real);
  int fired = 0;
  auto timer = Timer::scheduledTimer(1ms, true, [&](Timer& t) {
    if (++fired == 3) {
      t.invalidate();
      std::thread([&] { app.loop().stop(); }).join();
    }
  });
  app.loop().run();
  EXPECT_EQ(fired, 3);
}

// Timers keep their times while the loop sleeps on a lent descriptor.
TEST(RunLoopRealClock, DueTimersEndASleepOnALentDescriptor) {
  velmo_test::TestProcess app(platform::ClockKind::Real);
  auto source = std::make_shared<SignalledSource>();
  app.loop().setWaitSource(source);
  int fired = 0;
  // Long enough that the loop sleeps before the first firing however slowly this test starts.
  auto timer = Timer::scheduledTimer(20ms, true, [&](Timer& t) {
    if (++fired == 3) {
      t.invalidate();
      app.loop().stop();
    }
  });
  app.loop().run();
  EXPECT_EQ(fired, 3);
  EXPECT_GE(source->lent, 1);
  EXPECT_EQ(source->lent, source->settled);
  app.loop().clearWaitSource(source.get());
}

}  // namespace
