// What the friend searches by number tell of a person's place, asked over HTTP as any local client may ask them: a
// distance to a logged-in asker alone, and never more of the place than its kilometre, whatever walk of searches
// from whatever places asks; and that a place off the earth is no place to the requests that carry one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/network/InterfaceManager.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"

using platform::Json;

namespace {

// Where the walks happen: the demo merchant's street in Shenzhen.
constexpr double kLatitude = 22.5405;
constexpr double kLongitude = 113.9432;
constexpr double kMetresPerDegree = 6371008.8 * std::numbers::pi / 180;

constexpr const char* kPersonPhone = "13900000001";

struct Place {
  std::string latitude;
  std::string longitude;
};

// The place `east` and `north` metres from the merchant's street, as the app writes a place.
Place placeAt(double east, double north) {
  char latitude[32];
  char longitude[32];
  std::snprintf(latitude, sizeof latitude, "%.7f", kLatitude + north / kMetresPerDegree);
  std::snprintf(longitude, sizeof longitude, "%.7f",
                kLongitude + east / (kMetresPerDegree * std::cos(kLatitude * std::numbers::pi / 180)));
  return {latitude, longitude};
}

class PersonPlaceTest : public velmo_test::DevServerRoutesTest {
 protected:
  // The person (a registered account) and the asker (the demo account), each logged in with a token of their own.
  PersonPlaceTest() {
    registerAndLogIn(kPersonPhone, "secret1", "新朋友");
    personToken = AppDataService::instance().token().value_or("");
    logIn();
    askerToken = AppDataService::instance().token().value_or("");
    AppDataService::instance().setToken(std::nullopt);
  }

  // The first user a search of `phone` from `from` finds, asked with `token` (none: no login).
  Json find(const std::string& phone, const Place& from, const std::string& token) {
    const std::string body = velmo_test::configuredReplyBody(
        app, kRequestTypeFindFriendByPhone,
        Json{{"phone", phone}, {"longitude", from.longitude}, {"latitude", from.latitude}}, token);
    const Json reply = platform::parseJson(body).value_or(Json());
    if (!reply.is_object() || !reply.contains("friendInfoDtos") || reply["friendInfoDtos"].empty()) {
      ADD_FAILURE() << "nobody found: " << body;
      return Json::object();
    }
    return reply["friendInfoDtos"][0];
  }
  // The person's phone searches from `place`, which tells the server where it is.
  void personIsAt(const Place& place) { find("13900000107", place, personToken); }
  // The person's distance as the asker is told it from `from`.
  std::string distanceFrom(const Place& from) { return find(kPersonPhone, from, askerToken).value("distance", "?"); }

  std::string personToken;
  std::string askerToken;
};

// "1.2km" in metres; none for anything else.
std::optional<double> metresOf(const std::string& shown) {
  char* end = nullptr;
  const double kilometres = std::strtod(shown.c_str(), &end);
  if (shown.empty() || std::string(end) != "km") return std::nullopt;
  return kilometres * 1000;
}

// The app asks with its login; a client without one (none, or a token no session has) still finds the person by
// number, as it finds the demo world's people, but is told nobody's distance.
TEST_F(PersonPlaceTest, AClientWithoutALoginIsToldNoDistance) {
  const Place street = placeAt(0, 0);
  personIsAt(street);
  EXPECT_EQ(distanceFrom(street), "0.0km") << "a logged-in asker where the person is";
  EXPECT_EQ(find("13900000107", street, askerToken).value("distance", ""), "0.5km") << "a neighbour of the demo world";
  for (const std::string& token : {std::string(), std::string(32, 'a')}) {
    SCOPED_TRACE(token.empty() ? "no token" : "a token no session has");
    const Json person = find(kPersonPhone, street, token);
    EXPECT_EQ(person.value("nickName", ""), "新朋友");
    EXPECT_EQ(person.value("distance", "?"), "");
    EXPECT_EQ(find("13900000107", street, token).value("distance", "?"), "");
  }
}

// A walk of searches, as a client that wants to find a person goes about it: it asks from three places kilometres
// apart, trilaterates, and asks again from where that puts the person and from 10 m either side of it, as the walk
// that found a phone to 21 m did. The person stands at each of the places 100 m apart on a line of 3 km across
// the street, east to west and then north to south, and the walk is made afresh for each. Places whose every answer
// was the same cannot be told apart by it or by any walk from those places: each such set holds at least nine
// places of a line (the sets cut by a line's ends aside), so the walk learns the person's kilometre and no more; and
// each distance told stays within the kilometre and a half that two kilometre cells can put between it and the true.
TEST_F(PersonPlaceTest, AWalkOfSearchesLearnsNoMoreThanAPersonsKilometre) {
  constexpr double kStep = 100;
  constexpr int kSteps = 15;  // either way
  struct Line {
    const char* name;
    double east;
    double north;
  };
  for (const Line& line : {Line{"east to west", 1, 0}, Line{"north to south", 0, 1}}) {
    SCOPED_TRACE(line.name);
    std::vector<std::string> transcripts;
    for (int i = -kSteps; i <= kSteps; ++i) {
      const double personEast = line.east * i * kStep;
      const double personNorth = line.north * i * kStep;
      personIsAt(placeAt(personEast, personNorth));
      std::string transcript;
      const auto ask = [&](double east, double north) {
        const std::string shown = distanceFrom(placeAt(east, north));
        transcript += shown + ";";
        const auto metres = metresOf(shown);
        EXPECT_TRUE(metres.has_value()) << shown;
        const double truth = std::hypot(east - personEast, north - personNorth);
        EXPECT_LE(std::fabs(metres.value_or(0) - truth), 1500) << "asked from " << east << "," << north;
        return metres.value_or(0);
      };
      // Trilateration: the circles around three places, each less the first, are two lines that meet where the
      // person is.
      constexpr double kAnchors[3][2] = {{-3000, -2000}, {3000, -2000}, {0, 3000}};
      double squared[3];
      for (int a = 0; a < 3; ++a) squared[a] = std::pow(ask(kAnchors[a][0], kAnchors[a][1]), 2);
      double row[2][3];
      for (int a = 1; a < 3; ++a) {
        row[a - 1][0] = 2 * (kAnchors[a][0] - kAnchors[0][0]);
        row[a - 1][1] = 2 * (kAnchors[a][1] - kAnchors[0][1]);
        row[a - 1][2] = squared[0] - squared[a] + std::pow(kAnchors[a][0], 2) - std::pow(kAnchors[0][0], 2) +
                        std::pow(kAnchors[a][1], 2) - std::pow(kAnchors[0][1], 2);
      }
      const double determinant = row[0][0] * row[1][1] - row[0][1] * row[1][0];
      const double foundEast = (row[0][2] * row[1][1] - row[0][1] * row[1][2]) / determinant;
      const double foundNorth = (row[0][0] * row[1][2] - row[0][2] * row[1][0]) / determinant;
      // Then close in.
      ask(foundEast, foundNorth);
      ask(foundEast - 10 * line.east, foundNorth - 10 * line.north);
      ask(foundEast + 10 * line.east, foundNorth + 10 * line.north);
      transcripts.push_back(transcript);
    }
    // The places that answered alike, each set by where it begins and ends on the line.
    std::map<std::string, std::pair<int, int>> alike;
    for (int i = 0; i < static_cast<int>(transcripts.size()); ++i) {
      auto [entry, added] = alike.try_emplace(transcripts[i], i, i);
      entry->second.second = i;
    }
    int whole = 0;
    for (const auto& [transcript, ends] : alike) {
      const auto [first, last] = ends;
      if (first == 0 || last == static_cast<int>(transcripts.size()) - 1) continue;
      ++whole;
      EXPECT_GE(last - first + 1, 9) << "places " << (first - kSteps) * kStep << " m to " << (last - kSteps) * kStep
                                     << " m answered alike, and only they: " << transcript;
    }
    EXPECT_GE(whole, 1) << "a kilometre whole within the line's 3 km";
  }
}

// A place off the earth (a latitude past ±90, a longitude past ±180) is no place, wherever a request states one: the
// friend search neither measures from it nor keeps it as the asker's place; the store list around a point asks
// around none (every store); the nearby stores and tickets are around the demo merchant, as for a phone with no
// fix. The poles and the date line are places.
TEST_F(PersonPlaceTest, APlaceOffTheEarthIsNoPlaceWhereverARequestStatesIt) {
  struct Case {
    Place place;
    bool isPlace;
  };
  const Case cases[] = {
      {{"91", "113.9432"}, false}, {{"-91", "113.9432"}, false}, {{"90.000001", "113.9432"}, false},
      {{"22.5405", "181"}, false}, {{"22.5405", "-181"}, false}, {{"22.5405", "-180.000001"}, false},
      {{"90", "113.9432"}, true},  {{"-90", "113.9432"}, true},  {{"22.5405", "180"}, true},
      {{"22.5405", "-180"}, true},
  };
  const Place street = placeAt(0, 0);
  // The demo account searches from the street, where the person finds it.
  find("13900000107", street, askerToken);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place.latitude + "," + c.place.longitude);
    personIsAt(street);
    // The person searches for the demo account from the case's place.
    const std::string measured = find("13800000000", c.place, personToken).value("distance", "?");
    EXPECT_EQ(measured.empty(), !c.isPlace) << measured;
    // Where the demo account is told the person is now.
    EXPECT_EQ(distanceFrom(street) == "0.0km", !c.isPlace) << distanceFrom(street);

    std::optional<std::vector<std::string>> around;
    InterfaceManager::getNearbyMerchantsMessage(
        {{"geo", c.place.longitude + "," + c.place.latitude}, {"range", "10000"}},
        [&](bool ok, const auto&, const ReplyObject& reply) {
          around.emplace();
          if (!ok) return;
          for (const auto& store : reply.as<NearbyMerchantsListModel>()->data)
            around->push_back(store.sid.value_or(""));
        });
    ASSERT_TRUE(app.runUntil([&] { return around.has_value(); }));
    EXPECT_EQ(around->size(), c.isPlace ? 0u : 9u) << "the store list around the point";

    const Json stores =
        send(kRequestTypeGetStoreList,
             Json{{"geo", c.place.longitude + "," + c.place.latitude}, {"range", 1000}, {"page_index", 1}});
    EXPECT_EQ(stores["Data"]["Result"].size(), c.isPlace ? 0u : 3u) << "the nearby stores: " << stores.dump();

    const Json tickets = send(kRequestTypeGetNearTicketList, Json{{"Latitude", c.place.latitude},
                                                                  {"Longitude", c.place.longitude},
                                                                  {"BusinessCategory", -1},
                                                                  {"OrderField", 1},
                                                                  {"PageIndex", 1},
                                                                  {"PageSize", 10}});
    const std::string nearest =
        tickets["Data"]["Result"].empty() ? std::string("(none)") : tickets["Data"]["Result"][0].value("Distance", "?");
    EXPECT_EQ(nearest == "0.000", !c.isPlace) << "the nearest ticket's distance: " << nearest;
  }
}

}  // namespace
