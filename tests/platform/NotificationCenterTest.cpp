/*
 * Tests that the process-wide notification center, reached through the ProcessTest fixture,
 * delivers each post by name to that name's observers in the order they were added, along with the
 * posted object. Delivery stops once the observer's token is destroyed, reset or moved from. An
 * observer may remove itself or add others during a post, and observers added then see only later
 * posts. Delivery happens synchronously on the posting thread, and concurrent adds and posts lose
 * no delivery.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/TestProcess.h"

using platform::Notification;
using platform::NotificationCenter;
using velmo_test::ProcessTest;

namespace {

class NotificationCenterTest : public ProcessTest {
 protected:
  NotificationCenter& center() { return NotificationCenter::defaultCenter(); }
};

TEST_F(NotificationCenterTest, DeliversByNameInObservationOrderWithItsObject) {
  std::vector<std::string> seen;
  auto a = center().addObserver("kAccountStatusChangedNotification", [&](const Notification& n) {
    seen.push_back(std::string("a:") + (n.boolObject() ? "YES" : "NO"));
  });
  auto b = center().addObserver("kAccountStatusChangedNotification",
                                [&](const Notification& n) { seen.push_back("b:" + std::to_string(n.hasObject())); });
  auto other = center().addObserver("kMessageSendNotification",
                                    [&](const Notification& n) { seen.push_back("msg:" + n.textObject()); });

  center().post("kAccountStatusChangedNotification", true);
  center().post("kMessageSendNotification", std::string("20260115080000123"));
  // No observer watches this name, so the post adds nothing and the expected list stays at three
  // entries.
  center().post("kNotificationAppGetNetwork");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:YES", "b:1", "msg:20260115080000123"}));
}

TEST_F(NotificationCenterTest, DestroyedOrResetTokenStopsObserving) {
  int count = 0;
  {
    auto token = center().addObserver("kNotificationAppGetNetwork", [&](const Notification&) { ++count; });
    center().post("kNotificationAppGetNetwork");
  }
  // The token went out of scope after the first post, so this post reaches no one and the count
  // stays 1.
  center().post("kNotificationAppGetNetwork");
  EXPECT_EQ(count, 1);

  auto token = center().addObserver("kNotificationAppGetNetwork", [&](const Notification&) { ++count; });
  // Moving the token hands the subscription to the new token and leaves the source inactive; only
  // reset() or destruction of the moved-to token ends it.
  auto moved = std::move(token);
  EXPECT_FALSE(token.isActive());
  EXPECT_TRUE(moved.isActive());
  center().post("kNotificationAppGetNetwork");
  moved.reset();
  center().post("kNotificationAppGetNetwork");
  EXPECT_EQ(count, 2);
}

TEST_F(NotificationCenterTest, ObserverMayStopItselfAndAddOthersDuringDelivery) {
  int first = 0;
  int added = 0;
  platform::ObserverToken self;
  platform::ObserverToken late;
  self = center().addObserver("n", [&](const Notification&) {
    ++first;
    // Resetting its own token from inside its callback is allowed, so the second post no longer
    // reaches this observer and first stays 1.
    self.reset();
    late = center().addObserver("n", [&](const Notification&) { ++added; });
  });
  center().post("n");
  center().post("n");
  EXPECT_EQ(first, 1);
  // The observer added during the first post is not called for that post, only for the second, so
  // added is 1 and not 2.
  EXPECT_EQ(added, 1) << "an observer added during a post sees the next post only";
}

TEST_F(NotificationCenterTest, DeliveredSynchronouslyOnThePostingThread) {
  std::atomic<bool> onMain{true};
  std::thread::id deliveredOn;
  auto token = center().addObserver("kNotificationAppLoseNetwork", [&](const Notification&) {
    onMain = platform::dispatch::isMainThread();
    deliveredOn = std::this_thread::get_id();
  });
  std::thread::id poster;
  std::thread worker([&] {
    poster = std::this_thread::get_id();
    // The post comes from the worker thread, so the observer runs there: isMainThread() is false
    // and the recorded thread id equals the poster's.
    center().post("kNotificationAppLoseNetwork", false);
  });
  worker.join();
  EXPECT_FALSE(onMain);
  EXPECT_EQ(deliveredOn, poster);
}

TEST_F(NotificationCenterTest, ConcurrentPostsAndObserversStaySound) {
  std::atomic<int> delivered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        auto token = center().addObserver("busy", [&](const Notification&) { ++delivered; });
        center().post("busy");
      }
    });
  }
  for (auto& t : threads) t.join();
  // At least 4 threads × 200 posts = 800, since each post reaches its own thread's live token;
  // other threads' tokens alive at that moment may add more, hence a lower bound.
  EXPECT_GE(delivered.load(), 800);
}

}  // namespace
