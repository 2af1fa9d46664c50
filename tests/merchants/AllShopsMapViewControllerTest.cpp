// The all-shops map against a fake app server that answers the store list: the query around the last fix with
// the last distance option, the pins of the first ten shops, the requery once the last query point leaves the
// visible area, callouts that open the store page, and the zoom and locate buttons.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/AllShopsMapViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantReplyModels.h"
#include "merchants/MerchantSite.h"
#include "merchants/StroesListController.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"

using platform::GeoCoordinate;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

constexpr GeoCoordinate kFix{22.5405, 113.9432};

class AllShopsMapTest : public velmo_test::UiTest {
 protected:
  AllShopsMapTest() {
    registerMerchantReplyModels();
    velmo_test::serveMerchantsFrom(backend);
    backend.on("POST", "/api/storelist", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return stores_;
    });
    backend.onPrefix("GET", "/Store/", Reply::text("<html><title>店</title></html>"));
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~AllShopsMapTest() override { backend.stop(); }

  static void setFix(GeoCoordinate at) { BaiduLocationManager::instance().didUpdateUserLocation({at, {}}); }

  struct Shop {
    std::string name;
    std::string geo;
  };
  void answer(const std::vector<Shop>& shops) {
    Json list = Json::array();
    for (size_t i = 0; i < shops.size(); ++i) {
      list.push_back({{"sid", std::to_string(2000 + i)},
                      {"sname", shops[i].name},
                      {"businessCircle", "圈" + std::to_string(i)},
                      {"geo", shops[i].geo},
                      {"target", backend.baseUrl() + "/Store/Detail2/" + std::to_string(2000 + i)}});
    }
    std::lock_guard lock(mutex_);
    stores_ = Reply::json(Json({{"data", list}, {"totalCount", std::to_string(shops.size())}}).dump());
  }
  void fail() {
    std::lock_guard lock(mutex_);
    stores_ = Reply::text("busy", 503);
  }
  // Shops in two columns either side of the fix, each further north than the last, so the map asks for their
  // views from the last to the first; they stand apart enough for a finger to reach each.
  static std::vector<Shop> shopsNearTheFix(size_t count) {
    std::vector<Shop> shops;
    for (size_t i = 0; i < count; ++i) {
      char geo[64];
      std::snprintf(geo, sizeof geo, "%.4f,%.4f", kFix.longitude + (i % 2 == 1 ? 0.003 : -0.003),
                    kFix.latitude - 0.012 + 0.0025 * static_cast<double>(i));
      shops.push_back({"店" + std::to_string(i), geo});
    }
    return shops;
  }

  void settle() {
    app.runUntilIdle();
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
  }
  std::shared_ptr<AllShopsMapViewController> open(Json options = Json::array()) {
    auto root = std::make_shared<ui::ViewController>();
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
    auto screen = std::dynamic_pointer_cast<AllShopsMapViewController>(
        ScreenRegistry::shared().make("AllShopsMapViewController"));
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    screen->setLocationPoints(std::move(options));
    screen->setTitle("商户");
    navigation->pushViewController(screen, false);
    settle();
    return screen;
  }
  std::vector<std::string> sent(const char* field) const {
    std::vector<std::string> values;
    for (const auto& r : backend.requestsTo("/api/storelist")) values.push_back(r.formValue(field).value_or("-"));
    return values;
  }
  static std::string geoText(GeoCoordinate at) {
    char text[64];
    std::snprintf(text, sizeof text, "%f,%f", at.longitude, at.latitude);
    return text;
  }

  std::mutex mutex_;
  Reply stores_ = Reply::json(R"({"data":[],"totalCount":"0"})");
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(AllShopsMapTest, OpeningAsksAroundTheLastFixWithinTheLastDistanceOption) {
  struct Case {
    Json options;
    const char* range;
  };
  const std::vector<Case> cases = {
      {Json::array({{{"text", "500米"}, {"target", "500"}}, {{"text", "3千米"}, {"target", "3000"}}}), "3000"},
      {Json::array(), "10000"},
      {Json::array({{{"text", "1千米"}, {"target", "1000"}}, {{"text", "全城"}}}), "10000"},
      {Json::array({{{"text", "空"}, {"target", ""}}}), "10000"},
      {Json::array({{{"text", "2千米"}, {"target", 2000}}}), "2000"},
  };
  // Before the device has any fix the map opens on latitude 0, longitude 0 and asks about that point.
  auto unlocated = open(cases[0].options);
  ASSERT_TRUE(unlocated);
  EXPECT_EQ(sent("geo"), std::vector<std::string>{"0.000000,0.000000"});
  EXPECT_NEAR(unlocated->mapView()->centerCoordinate().latitude, 0, 1e-9);

  setFix(kFix);
  for (const auto& c : cases) {
    backend.clear();
    auto screen = open(c.options);
    ASSERT_TRUE(screen);
    EXPECT_EQ(sent("geo"), std::vector<std::string>{"113.943200,22.540500"}) << c.options.dump();
    EXPECT_EQ(sent("range"), std::vector<std::string>{c.range}) << c.options.dump();
    EXPECT_NEAR(screen->mapView()->centerCoordinate().latitude, kFix.latitude, 1e-6);
    // The region around the fix spans 0.02 degrees across the screen.
    EXPECT_NEAR(screen->mapView()->region().span.longitudeDelta, 0.02, 1e-6);
  }
}

TEST_F(AllShopsMapTest, TheFirstTenShopsArePinnedAndEachCalloutOpensItsOwnShop) {
  setFix(kFix);
  auto shops = shopsNearTheFix(12);
  shops[0].geo = "113.9432,22.5405";
  shops[2].geo = "north,22.5";  // no pin, and the others keep their places in the reply
  shops[3].geo = "113.94,22.54,7";
  answer(shops);
  auto screen = open();
  ASSERT_TRUE(screen);
  std::vector<int64_t> tags;
  for (const auto& pin : screen->annotations()) tags.push_back(pin->tag());
  EXPECT_EQ(tags, (std::vector<int64_t>{0, 1, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(screen->mapView()->annotations().size(), 8u);
  const auto& first = screen->annotations()[0];
  EXPECT_EQ(first->coordinate(), (GeoCoordinate{22.5405f, 113.9432f})) << "longitude first, single precision";
  EXPECT_EQ(first->title(), "店0");
  EXPECT_EQ(first->subtitle(), "圈0");
  EXPECT_FALSE(ui::findByAccessibilityId("map.pin.10"));

  auto pin = ui::findByAccessibilityId("map.pin.5");
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->visibleImageName(), "locate_pin_nomimage");
  ASSERT_ACTS(ui::tap(*pin));
  EXPECT_EQ(pin->visibleImageName(), "locate_pin_selImage");
  ASSERT_ACTS(ui::tapText("店5"));
  settle();
  auto page = std::dynamic_pointer_cast<StroesListController>(navigation->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->nearbyInfo());
  EXPECT_EQ(page->nearbyInfo()->sname.value_or(""), "店5");
  navigation->popViewControllerAnimated(false);
  settle();
  // Another pin takes the selection; the first goes back to the plain picture.
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.pin.1")));
  EXPECT_EQ(pin->visibleImageName(), "locate_pin_nomimage");
  EXPECT_EQ(backend.requestsTo("/api/storelist").size(), 1u) << "coming back asks nothing";
}

TEST_F(AllShopsMapTest, ItAsksAgainAroundTheMiddleOnlyOnceTheLastQueryPointLeavesTheView) {
  setFix(kFix);
  answer(shopsNearTheFix(3));
  auto screen = open();
  ASSERT_TRUE(screen);
  auto& map = *screen->mapView();
  EXPECT_TRUE(screen->isFirst());
  ASSERT_EQ(sent("geo").size(), 1u);

  // Within the view: drags and zooms cost nothing.
  ASSERT_ACTS(ui::pan(map, {40, -60}));
  settle();
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.zoomIn")));
  settle();
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.zoomOut")));
  settle();
  EXPECT_EQ(sent("geo").size(), 1u);

  // Out of it: one query around the new middle of the screen, longitude first, with the same range.
  answer({{"远店", "113.9700,22.5405"}});
  ASSERT_ACTS(ui::pan(map, {-300, 0}));
  const GeoCoordinate middle = map.convertPointToCoordinate(screen->view()->bounds().center(), screen->view().get());
  settle();
  ASSERT_EQ(sent("geo").size(), 2u);
  EXPECT_EQ(sent("geo")[1], geoText(middle));
  EXPECT_EQ(sent("range")[1], "10000");
  EXPECT_EQ(screen->centrePoint(), middle);
  ASSERT_EQ(screen->annotations().size(), 1u);
  EXPECT_EQ(screen->annotations()[0]->title(), "远店");
  EXPECT_EQ(map.annotations().size(), 1u) << "the old pins are gone";

  // A failed query keeps the pins; the query point has still moved on.
  fail();
  ASSERT_ACTS(ui::pan(map, {0, 600}));
  settle();
  EXPECT_EQ(sent("geo").size(), 3u);
  ASSERT_EQ(screen->centerDataArray().size(), 1u);
  EXPECT_EQ(map.annotations().size(), 1u);
  // An empty reply takes every pin away.
  answer({});
  ASSERT_ACTS(ui::pan(map, {0, 600}));
  settle();
  EXPECT_EQ(sent("geo").size(), 4u);
  EXPECT_TRUE(map.annotations().empty());
}

TEST_F(AllShopsMapTest, TheFirstRegionReportIsIgnoredWhereverTheMapHasGone) {
  setFix(kFix);
  auto screen = std::make_shared<AllShopsMapViewController>();
  auto root = std::make_shared<ui::ViewController>();
  navigation = std::make_shared<ui::NavigationController>(root);
  window->setRootViewController(navigation);
  navigation->pushViewController(screen, false);
  // Before the opening region's report comes in, the map is dragged far off the query point.
  ASSERT_ACTS(ui::pan(*screen->mapView(), {-1000, 0}));
  settle();
  EXPECT_EQ(sent("geo").size(), 1u);
  EXPECT_TRUE(screen->isFirst());
  ASSERT_ACTS(ui::pan(*screen->mapView(), {-1, 0}));
  settle();
  EXPECT_EQ(sent("geo").size(), 2u);
}

TEST_F(AllShopsMapTest, ZoomStaysWithinItsLimitsAndLocateAsksAroundTheFixAgain) {
  setFix(kFix);
  auto screen = open();
  ASSERT_TRUE(screen);
  auto& map = *screen->mapView();
  auto zoomIn = ui::findByAccessibilityId("map.zoomIn");
  auto zoomOut = ui::findByAccessibilityId("map.zoomOut");
  ASSERT_TRUE(zoomIn && zoomOut);
  for (int i = 0; i < 8; ++i) ASSERT_ACTS(ui::tap(*zoomIn));
  EXPECT_EQ(map.zoomLevel(), 18);
  for (int i = 0; i < 20; ++i) ASSERT_ACTS(ui::tap(*zoomOut));
  EXPECT_EQ(map.zoomLevel(), 5);
  settle();
  // Zoomed out, the query point is still in view; a long drag takes it away.
  ASSERT_ACTS(ui::pan(map, {-5000, 0}));
  settle();
  ASSERT_EQ(sent("geo").size(), 2u);
  EXPECT_NE(sent("geo")[1], "113.943200,22.540500");
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("map.locate")));
  settle();
  ASSERT_EQ(sent("geo").size(), 3u) << "the map brought back around the query point asks nothing more";
  EXPECT_EQ(sent("geo")[2], "113.943200,22.540500");
  EXPECT_EQ(screen->centrePoint(), kFix);
  // The map is back on the fix, where the reply's pins stand.
  EXPECT_NEAR(map.centerCoordinate().latitude, kFix.latitude, 1e-9);
  EXPECT_NEAR(map.centerCoordinate().longitude, kFix.longitude, 1e-9);
}

TEST_F(AllShopsMapTest, InNoticeModeTheFirstFifteenNoticesArePinnedAndNothingIsAsked) {
  setFix(kFix);
  std::vector<PushInfoModel> notices;
  for (int i = 0; i < 17; ++i) {
    PushInfoModel notice;
    notice.ID = std::to_string(500 + i);
    notice.MessageTitle = "通知" + std::to_string(i);
    notice.alert = "内容" + std::to_string(i);
    notice.btype = "2";
    // A notice's position puts its latitude first.
    char geo[64];
    std::snprintf(geo, sizeof geo, "%.4f,%.4f", kFix.latitude - 0.012 + 0.0016 * i,
                  kFix.longitude + (i % 2 == 1 ? 0.003 : -0.003));
    notice.geo = geo;
    notices.push_back(notice);
  }
  notices[1].geo = "113.9432";
  auto screen = std::make_shared<AllShopsMapViewController>();
  screen->setType(2);
  screen->setNoticePoints(notices);
  auto root = std::make_shared<ui::ViewController>();
  navigation = std::make_shared<ui::NavigationController>(root);
  window->setRootViewController(navigation);
  navigation->pushViewController(screen, false);
  settle();
  ASSERT_EQ(screen->annotations().size(), 14u) << "the first fifteen, less the one without a place";
  EXPECT_EQ(screen->annotations()[0]->coordinate(),
            (GeoCoordinate{static_cast<float>(kFix.latitude - 0.012), static_cast<float>(kFix.longitude - 0.003)}));
  EXPECT_EQ(screen->annotations()[0]->btype(), "2");
  EXPECT_EQ(screen->annotations()[1]->tag(), 2);

  ASSERT_ACTS(ui::pan(*screen->mapView(), {-3000, 0}));
  settle();
  EXPECT_TRUE(backend.requestsTo("/api/storelist").empty());

  ASSERT_ACTS(ui::pan(*screen->mapView(), {3000, 0}));
  auto pin = ui::findByAccessibilityId("map.pin.4");
  ASSERT_TRUE(pin);
  ASSERT_ACTS(ui::tap(*pin));
  EXPECT_TRUE(ui::findByText("内容4"));
  ASSERT_ACTS(ui::tap(*screen->mapView()->calloutView()));
  settle();
  auto page = std::dynamic_pointer_cast<StroesListController>(navigation->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->pushInfo());
  EXPECT_EQ(page->pushInfo()->ID.value_or(""), "504");
}

}  // namespace
