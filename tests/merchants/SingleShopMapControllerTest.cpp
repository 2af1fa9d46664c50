#include <gtest/gtest.h>

#include "merchants/MerchantLibrary.h"
#include "merchants/SingleShopMapController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"

namespace {

class SingleShopMapControllerTest : public velmo_test::UiTest {};

TEST_F(SingleShopMapControllerTest, ThePlaceIsReadAsLatitudeThenLongitude) {
  struct Case {
    std::string location;
    bool pinned;
    double latitude, longitude;
  };
  const std::vector<Case> cases = {
      {"22.54,113.95", true, 22.54, 113.95},
      {"-33.9,151.2", true, -33.9, 151.2},
      {"", false, 0, 0},
      {"22.54", false, 0, 0},
      {"22.54,", false, 0, 0},
      {"north,113.95", false, 0, 0},
      {"22.54,113.95,7", false, 0, 0},
      {"95,113.95", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto place = SingleShopMapController::coordinateOf(c.location);
    ASSERT_EQ(place.has_value(), c.pinned) << c.location;
    if (place) {
      EXPECT_DOUBLE_EQ(place->latitude, c.latitude);
      EXPECT_DOUBLE_EQ(place->longitude, c.longitude);
    }
  }
}

TEST_F(SingleShopMapControllerTest, OpenedByNameItPinsTheShopItWasGiven) {
  setUpMerchantLibrary();
  auto root = std::make_shared<ui::ViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(root);
  window->setRootViewController(navigation);
  for (const std::string location : {"22.54,113.95", ""}) {
    auto screen = ScreenRegistry::shared().make("SingleShopMapController");
    auto map = std::dynamic_pointer_cast<SingleShopMapController>(screen);
    ASSERT_TRUE(map);
    static_cast<MapLocationScreen&>(*map).setLocation(location);
    map->setTitle("商户");
    navigation->pushViewController(map, false);
    EXPECT_EQ(map->navigationItem().title(), "商户");
    EXPECT_EQ(ui::findByAccessibilityId("map.pin") != nullptr, !location.empty()) << location;
    EXPECT_EQ(map->pinCoordinate().has_value(), !location.empty());
    navigation->popViewControllerAnimated(false);
  }
  auto vouchers = ScreenRegistry::shared().make("MyVoucherViewController");
  ASSERT_TRUE(vouchers);
  navigation->pushViewController(vouchers, false);
  EXPECT_EQ(vouchers->title(), "我的礼券");
}

}  // namespace
