#include <gtest/gtest.h>

#include "core/network/NetworkStatus.h"
#include "merchants/WiFiBusineViewController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/net/Reachability.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "support/UiTest.h"

namespace {

class WiFiBusineViewControllerTest : public velmo_test::UiTest {};

TEST_F(WiFiBusineViewControllerTest, ComingOnScreenEndsTheFirstLaunch) {
  platform::UserDefaults::standard().setBool(true, "isFirstLaunch");
  auto screen = std::make_shared<WiFiBusineViewController>();
  window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
  app.runUntilIdle();
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("isFirstLaunch"));
}

TEST_F(WiFiBusineViewControllerTest, ShowsTheNetworkAfterTheStatusWasWritten) {
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
    p.currentNetworks["en0"] = {"VELMO-Cafe", "d4:ee:07:5a:10:01"};
  });
  auto screen = std::make_shared<WiFiBusineViewController>();
  window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
  app.runUntilIdle();
  struct Case {
    int status;
    const char* shown;
  };
  for (const Case& c : {Case{NetworkStatus::kWiFi, "VELMO-Cafe"}, Case{NetworkStatus::kCellular, "当前使用数据流量"},
                        Case{NetworkStatus::kNone, "无网络连接，请检查网络设置"}}) {
    NetworkStatus::set(c.status);
    platform::NotificationCenter::defaultCenter().post(platform::net::Reachability::kReachabilityChangedNotification);
    app.runUntilIdle();
    EXPECT_EQ(screen->networkLabel()->text(), c.shown);
  }
}

}  // namespace
