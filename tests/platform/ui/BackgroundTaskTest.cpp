/*
 * Exercises Application's background task bookkeeping through the test process's clock.
 * beginBackgroundTask hands out distinct identifiers, and endBackgroundTask removes a task at most
 * once. While the app is in front, tasks never expire. After enterBackground, the remaining time
 * counts down from kBackgroundTimeAllowed, and when it runs out the handler of every unended task
 * is called and the task is dropped. enterForeground stops that clock, and the next stay in the
 * background starts it again in full.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono_literals;

class BackgroundTaskTest : public velmo_test::ProcessTest {
 protected:
  ui::Application& application() { return ui::Application::shared(); }
};

TEST_F(BackgroundTaskTest, TasksRunUntilEndedWhileTheAppStaysInFront) {
  int expired = 0;
  const auto first = application().beginBackgroundTask([&] { ++expired; });
  const auto second = application().beginBackgroundTask(nullptr);
  EXPECT_NE(first, ui::kBackgroundTaskInvalid);
  EXPECT_NE(first, second);
  EXPECT_EQ(application().backgroundTaskCount(), 2u);
  // In front there is no deadline, so the remaining time is infinite, not a count.
  EXPECT_TRUE(std::isinf(application().backgroundTimeRemaining()));
  app.advance(1h);
  EXPECT_EQ(expired, 0);

  application().endBackgroundTask(first);
  application().endBackgroundTask(first);  // twice: nothing more
  // The invalid identifier is ignored too; only the second task is left.
  application().endBackgroundTask(ui::kBackgroundTaskInvalid);
  EXPECT_EQ(application().backgroundTaskCount(), 1u);
}

TEST_F(BackgroundTaskTest, InTheBackgroundTasksExpireAfterTheAllowedTime) {
  std::vector<int> expired;
  ui::BackgroundTaskIdentifier selfEnding = ui::kBackgroundTaskInvalid;
  selfEnding = application().beginBackgroundTask([&] {
    expired.push_back(1);
    application().endBackgroundTask(selfEnding);
  });
  application().beginBackgroundTask([&] { expired.push_back(2); });  // forgets to end itself
  const auto endedFirst = application().beginBackgroundTask([&] { expired.push_back(3); });

  application().enterBackground();
  EXPECT_DOUBLE_EQ(application().backgroundTimeRemaining(), ui::Application::kBackgroundTimeAllowed);
  app.advance(100s);
  // 100 s in, 80 s remain, so the allowed time here is 180 s.
  EXPECT_DOUBLE_EQ(application().backgroundTimeRemaining(), 80);
  application().endBackgroundTask(endedFirst);
  app.advance(79s);
  EXPECT_TRUE(expired.empty());
  app.advance(1s);
  // Handlers run in the order their tasks began; the ended third never runs.
  EXPECT_EQ(expired, (std::vector<int>{1, 2}));
  // Expiry drops the task even when its handler does not end it, as the second's does not.
  EXPECT_EQ(application().backgroundTaskCount(), 0u);
}

TEST_F(BackgroundTaskTest, ComingBackToTheFrontStopsTheClock) {
  int expired = 0;
  application().beginBackgroundTask([&] { ++expired; });
  application().enterBackground();
  app.advance(170s);
  application().enterForeground();
  app.advance(1h);
  EXPECT_EQ(expired, 0);
  // A new stay in the background is allowed its full time again.
  application().enterBackground();
  // The 170 s spent before coming back are not carried over: expiry again takes the full 180 s.
  app.advance(179s);
  EXPECT_EQ(expired, 0);
  app.advance(1s);
  EXPECT_EQ(expired, 1);
}

TEST_F(BackgroundTaskTest, OtherThreadsBeginAndEndTasks) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([this] {
      // Each thread holds the process scope while it calls Application.
      auto scope = app.enter();
      for (int n = 0; n < 100; ++n) {
        application().endBackgroundTask(application().beginBackgroundTask([] {}));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads of 100 begin and end pairs leave no task behind.
  EXPECT_EQ(application().backgroundTaskCount(), 0u);
}

}  // namespace
