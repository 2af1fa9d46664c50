/*
 * Drives the location manager through a scripted device and advances the fake app clock instead of
 * waiting. The device reports a fixed position one second after locating starts and geocodes it
 * 200 ms later. Each test launches the way the app does: start the map engine, give the manager
 * the session's configuration, then start locating. Results are read back from three places: the
 * manager's place model, the archive file, and the found or failed notifications the fixture
 * records in order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/FacadeFixture.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/UserManager.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/location/MapEngine.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/RunLoop.h"

using namespace std::chrono_literals;
using platform::GeoCoordinate;
using velmo_test::Reply;

namespace {

// The position every fix reports unless a test changes the profile; the first profile place
// matches it, so geocoding it yields a city and an address.
constexpr GeoCoordinate kFutian{22.5431, 114.0579};

class BaiduLocationManagerTest : public velmo_test::FacadeTest {
 protected:
  BaiduLocationManagerTest() { setUpDevice(); }

  // Runs before each test body, so launch() always meets this profile: a fix after 1 s and a
  // geocode 200 ms later. The first place has a full address; the second, at 18.0, 113.0, has an
  // address but no city.
  void setUpDevice() {
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.location.position = kFutian;
      p.location.fixDelay = 1s;
      p.location.places = {{kFutian, "福田区深南大道1号", "广东省", "深圳市", "福田区", "深南大道", "1号"},
                           {{18.0, 113.0}, "南海", "", "", "", "", ""}};
      p.location.geocodeDelay = 200ms;
    });
    observe();
  }

  // Records each found or failed announcement as a word in events, in arrival order; the tokens
  // are kept in fields for the fixture's lifetime.
  void observe() {
    auto& center = platform::NotificationCenter::defaultCenter();
    found_ = center.addObserver(kNotificationGetCurrentLocation,
                                [this](const platform::Notification&) { events.push_back("found"); });
    failed_ = center.addObserver(kNotificationGetCurrentLocationFail,
                                 [this](const platform::Notification&) { events.push_back("failed"); });
  }

  // Edits only the location part of the profile, leaving the rest of setUpDevice's values in
  // place.
  void setLocation(const std::function<void(platform::LocationFacts&)>& change) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { change(p.location); });
  }

  // What the application delegate does at launch once the map engine started.
  BaiduLocationManager& launch() {
    EXPECT_TRUE(platform::location::MapEngine::shared().start("key"));
    auto& manager = BaiduLocationManager::instance();
    manager.setConfigModel(UserManager::instance().configModel());
    manager.startLocation();
    return manager;
  }

  // The file the manager archives its last place to; tests compare its bytes or write into it
  // directly.
  std::string archivePath() { return BaiduLocationManager::documentFilePath("kLocationModelPath"); }

  std::vector<std::string> events;

 private:
  platform::ObserverToken found_;
  platform::ObserverToken failed_;
};

TEST_F(BaiduLocationManagerTest, OneFixOneGeocodeArchivedAndAnnounced) {
  auto& manager = launch();
  EXPECT_EQ(manager.distanceToLongitude(114.0, 22.0), 0) << "no fix yet";
  // After 1 s the fix has arrived but the 200 ms geocode has not, so the coordinate is known while
  // nothing is announced yet.
  app.advance(1s);
  EXPECT_EQ(manager.userLatitude(), kFutian.latitude);
  EXPECT_TRUE(events.empty()) << "announced only once the address is known";
  app.advance(200ms);
  EXPECT_EQ(events, std::vector<std::string>{"found"});
  const auto& place = *manager.locationModel();
  EXPECT_TRUE(place.isSucced);
  EXPECT_EQ(place.city, "深圳市");
  EXPECT_EQ(place.address, "福田区深南大道1号");
  EXPECT_EQ(place.latitude, kFutian.latitude);
  EXPECT_EQ(place.longitude, kFutian.longitude);
  EXPECT_TRUE(platform::fs::exists(archivePath()));
  // Arguments are longitude then latitude. The point lies 0.009 degrees of latitude north of the
  // fix on the same meridian, and 0.009 times about 111.2 km per degree gives about 1000.8 m.
  EXPECT_NEAR(manager.distanceToLongitude(114.0579, 22.5521), 1000.8, 1.0);

  // Locating stops after the first place, and neither refresh timer exists until beginUserLocation
  // creates one.
  app.advance(1h);
  EXPECT_EQ(events.size(), 1u) << "no further locating until the app returns to the foreground";
  EXPECT_FALSE(manager.locationTimer());
  EXPECT_FALSE(manager.ipTaoBaoTimer());

  // The new launch reads the archive back, so the place and coordinate return, while isSucced
  // stays false until a fresh geocode succeeds.
  relaunch();
  const auto& again = *BaiduLocationManager::instance().locationModel();
  EXPECT_EQ(again.city, "深圳市") << "the last place is there before any fix";
  EXPECT_EQ(again.latitude, kFutian.latitude);
  EXPECT_FALSE(again.isSucced);
}

// With the service allowed, a foreground return after the first place creates the device-location
// timer, not the IP timer. Its 60 s interval comes from the configuration handed over in launch().
TEST_F(BaiduLocationManagerTest, RefreshRunsAtHalfTheLaunchIntervalByDeviceLocation) {
  auto& manager = launch();
  app.advance(2s);
  manager.beginUserLocation();
  ASSERT_TRUE(manager.locationTimer());
  EXPECT_FALSE(manager.ipTaoBaoTimer());
  EXPECT_EQ(manager.locationTimer()->timeInterval(), 60s);
  app.advance(2s);
  EXPECT_EQ(events.size(), 2u) << "the timer fired at once";

  // A configuration fetched later replaces the session's object, not the one the location service keeps.
  auto fetched = std::make_shared<ConfigModel>(ConfigModel::defaults());
  // Half of 30 would be 15 s; the timer stays at 60 s because the manager keeps the configuration
  // object it was given in launch().
  fetched->interval = 30;
  UserManager::instance().setConfigModel(fetched);
  manager.beginUserLocation();
  EXPECT_EQ(manager.locationTimer()->timeInterval(), 60s);
  // These 2 s let the immediate locating from the second beginUserLocation finish, so before
  // counts it and the next 60 s add exactly one announcement.
  app.advance(2s);
  const size_t before = events.size();
  app.advance(60s);
  EXPECT_EQ(events.size(), before + 1);
}

// With authorization denied, locating fails after the 1 s fix delay, and the foreground path
// switches to the IP lookup answered by the scripted backend reply.
TEST_F(BaiduLocationManagerTest, DeniedLocationFallsBackToTheIpCity) {
  setLocation([](auto& f) { f.authorization = platform::LocationAuthorization::Denied; });
  backend.on("GET", "/service/getIpInfo.php", Reply::json(R"({"code":0,"data":{"city":"杭州市"}})"));
  auto& manager = launch();
  app.advance(1s);
  EXPECT_EQ(events, std::vector<std::string>{"failed"});
  EXPECT_FALSE(manager.locationModel()->isSucced);
  EXPECT_FALSE(manager.isLocationServiceOn());

  manager.beginUserLocation();
  ASSERT_TRUE(manager.ipTaoBaoTimer());
  EXPECT_FALSE(manager.locationTimer());
  EXPECT_EQ(manager.ipTaoBaoTimer()->timeInterval(), 60s);
  // The IP timer fires at once; runUntil drives the clock until the reply's city lands in the
  // model.
  ASSERT_TRUE(app.runUntil([&] { return manager.locationModel()->city == "杭州市"; }));
  EXPECT_EQ(manager.locationModel()->latitude, 0.0) << "only the city changes";
  EXPECT_EQ(events, std::vector<std::string>{"failed"}) << "the IP lookup announces nothing";

  // One interval later a second IP request goes out.
  app.advance(60s);
  EXPECT_TRUE(backend.waitForRequests(2));

  // Allowed again: the next return to the foreground chooses device location.
  setLocation([](auto& f) { f.authorization = platform::LocationAuthorization::Always; });
  manager.beginUserLocation();
  EXPECT_TRUE(manager.locationTimer());
  EXPECT_FALSE(manager.ipTaoBaoTimer());
}

// A geocode error announces failed and leaves the earlier place untouched apart from isSucced;
// comparing the archive bytes shows nothing was written.
TEST_F(BaiduLocationManagerTest, GeocodeAnswersWithAnErrorKeepThePreviousPlace) {
  auto& manager = launch();
  app.advance(2s);
  ASSERT_EQ(events, std::vector<std::string>{"found"});
  const auto archived = platform::fs::readFile(archivePath());

  setLocation([](auto& f) { f.geocodeError = 8; });
  // startLocation can be called again after the first place to run one more fix and geocode.
  manager.startLocation();
  app.advance(2s);
  EXPECT_EQ(events, (std::vector<std::string>{"found", "failed"}));
  EXPECT_EQ(manager.locationModel()->city, "深圳市");
  EXPECT_EQ(manager.locationModel()->address, "福田区深南大道1号");
  EXPECT_FALSE(manager.locationModel()->isSucced);
  EXPECT_EQ(platform::fs::readFile(archivePath()), archived) << "nothing archived";

  // The open sea has an address but no city: that is still a place, announced as found.
  setLocation([](auto& f) {
    f.geocodeError.reset();
    // A fix close to the second profile place, whose city is empty.
    f.position = GeoCoordinate{18.001, 113.001};
  });
  manager.startLocation();
  app.advance(2s);
  EXPECT_EQ(events.back(), "found");
  EXPECT_EQ(manager.locationModel()->city, "");
  EXPECT_EQ(manager.locationModel()->address, "南海");
}

// Garbage is written before instance() is first used, so loading the archive meets it and the
// manager starts from an empty place at 0, 0.
TEST_F(BaiduLocationManagerTest, ADamagedArchiveStartsAnEmptyPlace) {
  ASSERT_TRUE(platform::fs::writeFileAtomically(archivePath(), "not an archive"));
  const auto& place = *BaiduLocationManager::instance().locationModel();
  EXPECT_EQ(place.city, "");
  EXPECT_EQ(place.longitude, 0.0);
  EXPECT_EQ(place.latitude, 0.0);
}

}  // namespace
