// The resend countdown counts on the background queue and reports on the main thread only.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "accounts/ResendCountdown.h"
#include "platform/runtime/Dispatch.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;

namespace {

class ResendCountdownTest : public velmo_test::ProcessTest {
 protected:
  ~ResendCountdownTest() override {
    app.process().waitForBackgroundWork();
    app.loop().clear();
  }
  // The background firings of one moment, without running the main loop.
  void fireBackground() { app.process().waitForBackgroundWork(); }

  std::vector<int> counts;
  int countsOffTheMainThread = 0;
  int finishes = 0;
  bool finishedOnTheMainThread = false;
};

TEST_F(ResendCountdownTest, CountsInTheBackgroundAndReportsOnTheMainThread) {
  auto countdown = ResendCountdown::start(
      2,
      [&](int remaining) {
        counts.push_back(remaining);
        if (!platform::dispatch::isMainThread()) ++countsOffTheMainThread;
      },
      [&] {
        ++finishes;
        finishedOnTheMainThread = platform::dispatch::isMainThread();
      });
  fireBackground();
  EXPECT_TRUE(counts.empty()) << "counted in the background, shown only once the main loop runs";
  EXPECT_TRUE(countdown->isRunning());
  app.runUntilIdle();
  EXPECT_EQ(counts, std::vector<int>{1});

  // Later counts may land while the clock moves on, which runs the main loop too; they still land there.
  app.advance(999ms);
  fireBackground();
  app.runUntilIdle();
  EXPECT_EQ(counts, std::vector<int>{1}) << "no firing before the second";
  app.advance(1ms);
  fireBackground();
  app.runUntilIdle();
  EXPECT_EQ(counts, (std::vector<int>{1, 0}));

  app.advance(1s);
  fireBackground();
  EXPECT_FALSE(countdown->isRunning()) << "finished in the background";
  app.runUntilIdle();
  EXPECT_EQ(finishes, 1);
  EXPECT_TRUE(finishedOnTheMainThread);
  EXPECT_EQ(countsOffTheMainThread, 0);

  app.advance(5s);
  fireBackground();
  app.runUntilIdle();
  EXPECT_EQ(finishes, 1) << "once";
  EXPECT_EQ(counts.size(), 2u);
}

TEST_F(ResendCountdownTest, ACancelledCountdownReportsNothingMore) {
  auto countdown = ResendCountdown::start(
      60, [&](int remaining) { counts.push_back(remaining); }, [&] { ++finishes; });
  fireBackground();
  app.runUntilIdle();
  countdown->cancel();
  countdown.reset();  // the firings hold it
  for (int i = 0; i < 61; ++i) {
    app.advance(1s);
    fireBackground();
    app.runUntilIdle();
  }
  EXPECT_EQ(counts, std::vector<int>{59});
  EXPECT_EQ(finishes, 0);
}

}  // namespace
