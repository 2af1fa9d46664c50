/*
 * Tests the location stack against a device profile. DeviceProfile::fromJson reads the location
 * block and names the bad key when it refuses one. LocationService sends its delegate one fix or
 * one failure after the profile's delay, and MapEngine starts only with a key and the profile's
 * consent. ReverseGeocoder answers with a listed place once the engine runs. Time moves only when
 * a test calls advance or runUntilIdle on the fixture's app.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/location/GeoDistance.h"
#include "platform/location/LocationService.h"
#include "platform/location/MapEngine.h"
#include "platform/location/ReverseGeocoder.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
using platform::Device;
using platform::DeviceProfile;
using platform::GeoCoordinate;
using platform::LocationAuthorization;
namespace location = platform::location;

namespace {

TEST(GeoDistance, GreatCircleDistances) {
  struct Case {
    GeoCoordinate from, to;
    double metres, tolerance;
  };
  // halfCircumference is π times the radius the code uses, the distance between antipodes, and one
  // degree of arc is that divided by 180.
  const double halfCircumference = std::numbers::pi * location::kEarthRadiusMetres;
  // Each case is checked in both directions within its own tolerance, and identical points give
  // zero.
  const std::vector<Case> cases = {
      {{39.9042, 116.4074}, {39.9042, 116.4074}, 0, 1e-9},
      // One degree of latitude on the sphere.
      {{0, 0}, {1, 0}, 111195.08, 0.5},
      {{0, 0}, {0, 180}, halfCircumference, 1e-3},
      {{90, 0}, {-90, 0}, halfCircumference, 1e-3},
      // Beijing to Shanghai, about 1,067 km.
      {{39.9042, 116.4074}, {31.2304, 121.4737}, 1067300, 1000},
      // Across the date line is short, not the long way round.
      {{0, 179.5}, {0, -179.5}, 111195.08, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(location::distanceBetween(c.from, c.to), c.metres, c.tolerance)
        << c.from.latitude << "," << c.from.longitude << " to " << c.to.latitude << "," << c.to.longitude;
    EXPECT_NEAR(location::distanceBetween(c.to, c.from), c.metres, c.tolerance) << "symmetric";
  }
}

TEST(LocationProfile, LocationBlockIsRead) {
  std::string why;
  // fromJson writes the reason for a refusal into why, which is printed if parsing fails.
  const auto profile = DeviceProfile::fromJson(R"({"location": {
    "mapEngineStarts": false, "servicesEnabled": false, "authorization": "denied",
    "position": {"latitude": 22.54, "longitude": 114.05}, "fixDelayMs": 1500,
    "places": [{"latitude": 22.54, "longitude": 114.06, "address": "深南大道1号", "city": "深圳市"}],
    "geocodeDelayMs": 200, "geocodeError": 2}})",
                                               &why);
  ASSERT_TRUE(profile) << why;
  const auto& facts = profile->location;
  EXPECT_FALSE(facts.mapEngineStarts);
  EXPECT_FALSE(facts.servicesEnabled);
  EXPECT_EQ(facts.authorization, LocationAuthorization::Denied);
  EXPECT_EQ(facts.position, (GeoCoordinate{22.54, 114.05}));
  // fixDelayMs and geocodeDelayMs are read as milliseconds into durations.
  EXPECT_EQ(facts.fixDelay, 1500ms);
  ASSERT_EQ(facts.places.size(), 1u);
  EXPECT_EQ(facts.places[0].city, "深圳市");
  // A place given without a province gets the empty string.
  EXPECT_EQ(facts.places[0].province, "");
  EXPECT_EQ(facts.geocodeDelay, 200ms);
  EXPECT_EQ(facts.geocodeError, 2);

  // An empty object takes every default: the map engine may start, authorization is WhenInUse and
  // there is no position.
  const auto defaults = DeviceProfile::fromJson("{}");
  EXPECT_TRUE(defaults->location.mapEngineStarts);
  EXPECT_EQ(defaults->location.authorization, LocationAuthorization::WhenInUse);
  EXPECT_FALSE(defaults->location.position);
}

TEST(LocationProfile, BadLocationBlocksAreRefusedWithTheKey) {
  // Each refusal names the dotted path of the bad value. The cases are a block of the wrong type,
  // an unknown key, an unknown authorization name, a latitude past 90, a missing longitude (named
  // by its parent), a negative delay, and values of the wrong JSON type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"location": []})", "location"},
      {R"({"location": {"altitude": 3}})", "location.altitude"},
      {R"({"location": {"authorization": "maybe"}})", "location.authorization"},
      {R"({"location": {"position": {"latitude": 91, "longitude": 0}}})", "location.position.latitude"},
      {R"({"location": {"position": {"latitude": 1}}})", "location.position"},
      {R"({"location": {"fixDelayMs": -1}})", "location.fixDelayMs"},
      {R"({"location": {"geocodeError": "4"}})", "location.geocodeError"},
      {R"({"location": {"places": [{"latitude": 1, "longitude": 2, "city": 7}]}})", "location.places.city"},
      {R"({"location": {"servicesEnabled": 1}})", "location.servicesEnabled"},
  };
  for (const auto& [text, key] : cases) {
    std::string why;
    EXPECT_FALSE(DeviceProfile::fromJson(text, &why)) << text;
    EXPECT_NE(why.find(key), std::string::npos) << text << " gave " << why;
  }
}

// What the service told its delegate, in order.
struct Recorder : location::LocationServiceDelegate, location::ReverseGeocoderDelegate {
  // Callbacks push short tags in arrival order, so a test can compare the whole sequence at once.
  std::vector<std::string> events;
  std::optional<location::UserLocation> fix;
  std::optional<location::ReverseGeoCodeResult> place;
  // Stays -1 until a geocode answer arrives.
  int geocodeError = -1;

  void didUpdateUserLocation(const location::UserLocation& l) override {
    events.push_back("fix");
    fix = l;
  }
  void didStopLocatingUser() override { events.push_back("stop"); }
  void didFailToLocateUserWithError(const location::LocationError& e) override {
    // A failure carries its code, so "fail 1" and "fail 0" can be told apart.
    events.push_back("fail " + std::to_string(e.code));
  }
  void onGetReverseGeoCodeResult(location::ReverseGeocoder&, const location::ReverseGeoCodeResult& r,
                                 int error) override {
    events.push_back("place");
    place = r;
    geocodeError = error;
  }
};

class LocationServiceTest : public velmo_test::ProcessTest {
 protected:
  // Edits only the location block of the current device profile.
  void facts(const std::function<void(platform::LocationFacts&)>& change) {
    Device::current().updateProfile([&](DeviceProfile& p) { change(p.location); });
  }
  Recorder recorder;
};

TEST_F(LocationServiceTest, OneFixAfterTheDelayAtThePositionThenHeld) {
  facts([](auto& f) {
    f.position = GeoCoordinate{22.54, 114.05};
    f.fixDelay = 2s;
  });
  location::LocationService service;
  service.setDelegate(&recorder);
  service.startUserLocationService();
  service.startUserLocationService();  // a second start while waiting changes nothing
  // Nothing arrives one millisecond before the 2 s delay ends.
  app.advance(1999ms);
  EXPECT_TRUE(recorder.events.empty());
  // The position changes before the fix is due, showing that the fix reads it when it fires.
  facts([](auto& f) { f.position = GeoCoordinate{22.6, 114.1}; });
  app.advance(1ms);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"fix"});
  EXPECT_EQ(recorder.fix->coordinate, (GeoCoordinate{22.6, 114.1})) << "where the device is when the fix is due";
  EXPECT_TRUE(service.isLocating());
  // After its single fix the service keeps locating but sends nothing more, even an hour later.
  app.advance(1h);
  EXPECT_EQ(recorder.events.size(), 1u);
  service.stopUserLocationService();
  // A second stop sends no second "stop".
  service.stopUserLocationService();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"fix", "stop"}));
}

TEST_F(LocationServiceTest, FailuresByPermissionAndPosition) {
  struct Case {
    bool enabled;
    LocationAuthorization status;
    bool hasPosition;
    std::string expected;
  };
  // Services off, or authorization NotDetermined, Restricted or Denied, fail with code 1.
  // Permission without a position fails with code 0.
  const std::vector<Case> cases = {
      {false, LocationAuthorization::WhenInUse, true, "fail 1"},
      {true, LocationAuthorization::NotDetermined, true, "fail 1"},
      {true, LocationAuthorization::Restricted, true, "fail 1"},
      {true, LocationAuthorization::Denied, true, "fail 1"},
      {true, LocationAuthorization::Always, false, "fail 0"},
      {true, LocationAuthorization::Always, true, "fix"},
  };
  for (const auto& c : cases) {
    facts([&](auto& f) {
      f.servicesEnabled = c.enabled;
      f.authorization = c.status;
      f.position = c.hasPosition ? std::optional(GeoCoordinate{1, 2}) : std::nullopt;
    });
    EXPECT_EQ(location::LocationService::locationServicesEnabled(), c.enabled);
    EXPECT_EQ(location::LocationService::authorizationStatus(), c.status);
    // A fresh recorder and service per case keep events from earlier cases out.
    Recorder r;
    location::LocationService service;
    service.setDelegate(&r);
    service.startUserLocationService();
    // runUntilIdle lets the pending answer arrive, whatever the profile's delay.
    app.runUntilIdle();
    EXPECT_EQ(r.events, std::vector<std::string>{c.expected}) << static_cast<int>(c.status);
  }
}

TEST_F(LocationServiceTest, StopAndDestructionDropThePendingAnswer) {
  facts([](auto& f) {
    f.position = GeoCoordinate{1, 2};
    f.fixDelay = 5s;
  });
  {
    location::LocationService service;
    service.setDelegate(&recorder);
    service.startUserLocationService();
    // Stopping before the 5 s delay ends cancels the fix and reports "stop" at once.
    service.stopUserLocationService();
    app.advance(10s);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"stop"});
    // The service is restarted, then destroyed at the closing brace, and this second pending fix
    // must be dropped with it.
    service.startUserLocationService();
  }
  app.advance(10s);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"stop"}) << "a destroyed service answers nothing";
}

TEST_F(LocationServiceTest, MapEngineStartsWithAKeyWhenTheProfileLetsIt) {
  EXPECT_FALSE(location::MapEngine::shared().start(""));
  facts([](auto& f) { f.mapEngineStarts = false; });
  EXPECT_FALSE(location::MapEngine::shared().start("key"));
  facts([](auto& f) { f.mapEngineStarts = true; });
  EXPECT_TRUE(location::MapEngine::shared().start("key"));
  EXPECT_TRUE(location::MapEngine::shared().isStarted());
}

TEST_F(LocationServiceTest, ReverseGeocoderAnswersTheNearestKnownPlace) {
  facts([](auto& f) {
    // Three places are listed: two close together in one city, and one far south with empty detail
    // fields.
    f.places = {{{22.5431, 114.0579}, "福田区深南大道1号", "广东省", "深圳市", "福田区", "深南大道", "1号"},
                {{22.5500, 114.0600}, "福田区华强北路", "广东省", "深圳市", "福田区", "华强北路", ""},
                {{18.0, 113.0}, "南海", "", "", "", "", ""}};
    f.geocodeDelay = 300ms;
  });
  location::ReverseGeocoder geocoder;
  geocoder.setDelegate(&recorder);
  // Returns false at once while the engine is not started, and the delegate hears nothing.
  EXPECT_FALSE(geocoder.reverseGeoCode({22.5432, 114.0580})) << "the engine must be started first";
  ASSERT_TRUE(location::MapEngine::shared().start("key"));
  // A latitude of 95 lies off the globe and is refused at the call.
  EXPECT_FALSE(geocoder.reverseGeoCode({95, 0}));

  // (22.5432, 114.0580) is about 15 m from the first place and several hundred metres from the
  // second, so the first answers.
  ASSERT_TRUE(geocoder.reverseGeoCode({22.5432, 114.0580}));
  // The answer arrives exactly when the 300 ms geocode delay ends.
  app.advance(299ms);
  EXPECT_TRUE(recorder.events.empty());
  app.advance(1ms);
  ASSERT_TRUE(recorder.place);
  EXPECT_EQ(recorder.geocodeError, location::ReverseGeocoder::kNoError);
  EXPECT_EQ(recorder.place->address, "福田区深南大道1号");
  EXPECT_EQ(recorder.place->addressDetail.city, "深圳市");
  EXPECT_EQ(recorder.place->addressDetail.streetNumber, "1号");
  EXPECT_EQ(recorder.place->location, (GeoCoordinate{22.5431, 114.0579}));

  ASSERT_TRUE(geocoder.reverseGeoCode({18.001, 113.001}));
  app.advance(1s);
  EXPECT_EQ(recorder.geocodeError, location::ReverseGeocoder::kNoError) << "a place without a city is an answer";
  EXPECT_EQ(recorder.place->addressDetail.city, "");

  // (40, 100) is far from every listed place, so the answer is kResultNotFound with an empty
  // address and the queried coordinate echoed back.
  ASSERT_TRUE(geocoder.reverseGeoCode({40, 100}));
  app.advance(1s);
  EXPECT_EQ(recorder.geocodeError, location::ReverseGeocoder::kResultNotFound);
  EXPECT_EQ(recorder.place->address, "");
  EXPECT_EQ(recorder.place->location, (GeoCoordinate{40, 100}));

  // A geocodeError in the profile reaches the delegate as the error, with an empty address detail,
  // even where a listed place would match.
  facts([](auto& f) { f.geocodeError = 8; });
  ASSERT_TRUE(geocoder.reverseGeoCode({22.5432, 114.0580}));
  app.advance(1s);
  EXPECT_EQ(recorder.geocodeError, 8);
  EXPECT_EQ(recorder.place->addressDetail.city, "");
}

}  // namespace
