/*
 * Tests that Reachability reports the reachability set in the device profile. It announces changes
 * through the default NotificationCenter only between startNotifier() and stopNotifier(), delivers
 * them on the main loop, and says nothing when the value stays the same. The profile itself is
 * changed through Device::updateProfile. A second test checks how DeviceProfile reads reachability
 * from JSON, including its default and an unknown value.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/device/Device.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/Dispatch.h"
#include "support/TestProcess.h"

using platform::Device;
using platform::NetworkReachability;
using platform::net::Reachability;

namespace {

class ReachabilityTest : public velmo_test::ProcessTest {
 protected:
  // Changes only the reachability field of the current device's profile, leaving the rest as it
  // is.
  void setReachability(NetworkReachability r) {
    Device::current().updateProfile([r](platform::DeviceProfile& p) { p.reachability = r; });
  }
};

TEST_F(ReachabilityTest, StatusFollowsTheDeviceAndChangesAreAnnouncedOnTheMainLoop) {
  // A fresh test Process starts with a profile whose reachability is None.
  auto monitor = Reachability::reachabilityForInternetConnection();
  EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkReachability::None);

  int announced = 0;
  bool onMain = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(Reachability::kReachabilityChangedNotification,
                                                                         [&](const platform::Notification&) {
                                                                           ++announced;
                                                                           onMain = platform::dispatch::isMainThread();
                                                                         });
  // The status is read from the profile at once, but nothing is announced yet because the notifier
  // has not started.
  setReachability(NetworkReachability::WiFi);
  app.runUntilIdle();
  EXPECT_EQ(announced, 0) << "not before the notifier starts";
  EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkReachability::WiFi);

  monitor->startNotifier();
  // join() ensures the change has fully happened on another thread before the check, so the count
  // of 0 shows that delivery waits for the main loop.
  std::thread([&] { setReachability(NetworkReachability::Cellular); }).join();
  EXPECT_EQ(announced, 0) << "delivered by the main loop, not on the changing thread";
  app.runUntilIdle();
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(onMain);

  // Setting the same value, or changing an unrelated field such as systemVersion, must not
  // announce anything.
  setReachability(NetworkReachability::Cellular);  // no change, no announcement
  Device::current().updateProfile([](platform::DeviceProfile& p) { p.systemVersion = "9.0"; });
  app.runUntilIdle();
  EXPECT_EQ(announced, 1);

  setReachability(NetworkReachability::None);
  // The change to None has not been delivered yet when the notifier stops, so it is never
  // announced, and neither is the later change to WiFi.
  monitor->stopNotifier();  // a change already on its way is dropped
  app.runUntilIdle();
  setReachability(NetworkReachability::WiFi);
  app.runUntilIdle();
  EXPECT_EQ(announced, 1);
}

TEST(DeviceProfileReachability, ReadFromTheProfileFile) {
  auto profile = platform::DeviceProfile::fromJson(R"({"reachability": "wifi"})");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->reachability, NetworkReachability::WiFi);
  // A missing key gives None. An unknown value makes parsing fail, and the reason names the field.
  EXPECT_EQ(platform::DeviceProfile::fromJson("{}")->reachability, NetworkReachability::None);
  std::string why;
  EXPECT_FALSE(platform::DeviceProfile::fromJson(R"({"reachability": "5g"})", &why));
  EXPECT_NE(why.find("reachability"), std::string::npos);
}

}  // namespace
