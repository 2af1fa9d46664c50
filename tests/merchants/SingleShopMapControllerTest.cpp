// The one-shop map: the shop's place read as latitude then longitude, the opening region around the user
// before the map centres on the shop, and the recentring on the user after a locate tap.
#include <gtest/gtest.h>

#include <chrono>

#include "core/session/BaiduLocationManager.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/SingleShopMapController.h"
#include "platform/device/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"

using namespace std::chrono_literals;
using platform::GeoCoordinate;

namespace {

// Each test sets up the merchant library and a navigation stack rooted at a blank controller, so
// each opened map is pushed on top of it and can be popped back off.
class SingleShopMapControllerTest : public velmo_test::UiTest {
 protected:
  SingleShopMapControllerTest() {
    setUpMerchantLibrary();
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
  }

  // Makes the map by its registered name and sets the place string through the MapLocationScreen
  // interface. It then pushes without animation and runs until idle, so the view is loaded before
  // the caller inspects it. If the registry does not yield a SingleShopMapController, the
  // expectation fails and the method returns null.
  std::shared_ptr<SingleShopMapController> open(const std::string& location) {
    auto map =
        std::dynamic_pointer_cast<SingleShopMapController>(ScreenRegistry::shared().make("SingleShopMapController"));
    EXPECT_TRUE(map);
    if (!map) return nullptr;
    static_cast<MapLocationScreen&>(*map).setLocation(location);
    map->setTitle("商户");
    navigation->pushViewController(map, false);
    app.runUntilIdle();
    return map;
  }
  // Where the device is, and how long a fix takes.
  static void deviceAt(GeoCoordinate at) {
    // The profile change affects later position reports only; the tests advance the clock by
    // exactly this 300ms to deliver one.
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.location.position = at;
      p.location.fixDelay = 300ms;
    });
  }

  std::shared_ptr<ui::NavigationController> navigation;
};

// Every malformed string gives no coordinate at all. That includes a missing half, text after a
// number, a third field, a latitude of 95, a longitude of 190, NaN and a value that overflows
// float. Exact EXPECT_EQ against float literals requires the parsed values to be single precision.
TEST_F(SingleShopMapControllerTest, ThePlaceIsReadAsLatitudeThenLongitudeInSinglePrecision) {
  struct Case {
    std::string location;
    bool pinned;
    float latitude, longitude;
  };
  const std::vector<Case> cases = {
      {"22.54,113.95", true, 22.54f, 113.95f},
      {"-33.9,151.2", true, -33.9f, 151.2f},
      {"", false, 0, 0},
      {"22.54", false, 0, 0},
      {"22.54,", false, 0, 0},
      {",113.95", false, 0, 0},
      {"north,113.95", false, 0, 0},
      {"22.54north,113.95", false, 0, 0},
      {"22.54,113.95,7", false, 0, 0},
      {"95,113.95", false, 0, 0},
      {"22.54,190", false, 0, 0},
      {"nan,113.95", false, 0, 0},
      {"1e99,113.95", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto place = SingleShopMapController::coordinateOf(c.location);
    ASSERT_EQ(place.has_value(), c.pinned) << c.location;
    if (place) {
      EXPECT_EQ(place->latitude, c.latitude);
      EXPECT_EQ(place->longitude, c.longitude);
    }
  }
}

TEST_F(SingleShopMapControllerTest, OpenedByNameItZoomsAroundTheUserThenCentresOnTheShop) {
  // Before the device has any fix the opening region lies around latitude 0, longitude 0.
  for (const std::string location : {"22.54,113.95", "", "22.54;113.95"}) {
    // Only the comma-separated pair is pinned; the empty string and the semicolon-separated pair
    // both open unpinned.
    auto map = open(location);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->navigationItem().title(), "商户");
    const bool pinned = location == "22.54,113.95";
    EXPECT_EQ(ui::findByAccessibilityId("map.pin") != nullptr, pinned) << location;
    EXPECT_EQ(map->pinCoordinate().has_value(), pinned);
    auto& view = *map->mapView();
    const auto shown = view.region();
    EXPECT_NEAR(shown.span.longitudeDelta, 0.02, 1e-6) << "the zoom of the region around the user";
    // The expected centre is a float literal widened to double. 22.54f differs from 22.54 by far
    // more than 1e-9, so the map must centre on the float-parsed place.
    EXPECT_NEAR(view.centerCoordinate().latitude, pinned ? 22.54f : 0.0, 1e-9) << location;
    EXPECT_NEAR(view.centerCoordinate().longitude, pinned ? 113.95f : 0.0, 1e-9) << location;
    if (pinned) {
      EXPECT_EQ(map->pinView()->visibleImageName(), "locate_pin_nomimage");
      // The pin stands in the middle of the map; selecting it shows no bubble and keeps its picture.
      EXPECT_NEAR(map->pinView()->frame().maxY(), view.bounds().height() / 2, 1e-9);
      ASSERT_ACTS(ui::tap(*map->pinView()));
      EXPECT_FALSE(view.calloutView());
      EXPECT_EQ(map->pinView()->visibleImageName(), "locate_pin_nomimage");
    }
    navigation->popViewControllerAnimated(false);
  }
  // A location delivered straight to the shared manager makes a later unpinned map open on it
  // instead of on 0,0; only latitude is checked.
  BaiduLocationManager::instance().didUpdateUserLocation({{22.5405, 113.9432}, {}});
  auto map = open("");
  ASSERT_TRUE(map);
  EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, 22.5405, 1e-9);
}

TEST_F(SingleShopMapControllerTest, OnlyAFixAfterALocateTapRecentresTheMapOnTheUser) {
  deviceAt({22.5405, 113.9432});
  auto map = open("22.545,113.948");
  ASSERT_TRUE(map);
  auto& view = *map->mapView();
  // Opening starts locating at once, but nothing arrives until the 300ms delay set by deviceAt has
  // passed.
  ASSERT_TRUE(map->locService()->isLocating());
  app.advance(300ms);
  app.runUntilIdle();
  ASSERT_TRUE(view.userLocation());
  EXPECT_FALSE(map->locService()->isLocating()) << "it stops after every fix";
  EXPECT_NEAR(view.centerCoordinate().latitude, 22.545f, 1e-9) << "the first fix leaves the map on the shop";
  EXPECT_FALSE(view.userLocationView()->isHidden()) << "the user is in sight, near the shop";

  // Zoomed out, then a locate tap: the next fix brings the map back to the user at the 0.02-degree span.
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.zoomOut")));
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.locate")));
  // The tap only sets showCurrentLocation; the map moves when the next position report arrives.
  EXPECT_TRUE(map->showCurrentLocation());
  EXPECT_NEAR(view.centerCoordinate().latitude, 22.545f, 1e-9) << "not before the fix";
  deviceAt({22.53, 113.93});
  app.advance(300ms);
  app.runUntilIdle();
  EXPECT_NEAR(view.centerCoordinate().latitude, 22.53, 1e-9);
  // The span back at 0.02 degrees shows that the recentring also undoes the zoom-out tap's change.
  EXPECT_NEAR(view.region().span.longitudeDelta, 0.02, 1e-6);

  // Off screen it hears no fixes; back on screen the next locate recentres again.
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.locate")));
  // Pushing another screen hides the map, so the report at 22.52 delivered meanwhile must leave
  // the centre at 22.53.
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  deviceAt({22.52, 113.92});
  app.advance(300ms);
  app.runUntilIdle();
  EXPECT_NEAR(view.centerCoordinate().latitude, 22.53, 1e-9);
  navigation->popViewControllerAnimated(false);
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.locate")));
  app.advance(300ms);
  app.runUntilIdle();
  EXPECT_NEAR(view.centerCoordinate().latitude, 22.52, 1e-9);
}

TEST_F(SingleShopMapControllerTest, ZoomButtonsStayWithinFiveAndEighteen) {
  auto map = open("22.54,113.95");
  ASSERT_TRUE(map);
  // Six taps are enough to reach the cap of 18. From 18, fifteen zoom-out taps would reach 3
  // without the lower bound of 5.
  for (int i = 0; i < 6; ++i) ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.zoomIn")));
  EXPECT_EQ(map->mapView()->zoomLevel(), 18);
  for (int i = 0; i < 15; ++i) ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.zoomOut")));
  EXPECT_EQ(map->mapView()->zoomLevel(), 5);
}

}  // namespace
