#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"

namespace {

using velmo_app::Outcome;

// The `velmo` program's all-shops map against its embedded development server: the demo stores near the device
// as pins, a callout that opens the store page, and a drag that brings the Futian stores in.
class ProgramMapTest : public velmo_test::ProgramFixture {
 protected:
  ProgramMapTest() { seenTheGuide(); }
};

TEST_F(ProgramMapTest, TheAllShopsMapPinsTheNearStoresAndADragFarEnoughAsksAgain) {
  start();
  // The map opens where the device was last found.
  run("wait 1");
  run("open AllShopsMapViewController");
  ASSERT_TRUE(waitForScreen("#map.pin.2")) << program->screen();
  std::string screen = program->screen();
  for (const char* shown : {"#map.zoomIn", "#map.zoomOut", "#map.locate", "[locate_pin_nomimage] #map.pin.0"}) {
    EXPECT_TRUE(shows(screen, shown)) << shown << "\n" << screen;
  }
  EXPECT_FALSE(shows(screen, "#map.pin.3")) << "书香阁, 2.7 km south, is out of sight\n" << screen;
  // Zoomed out it comes into sight with the food stores 3.7 to 6.6 km away; the Futian stores, more than 10 km
  // away, have no pins at all.
  for (int i = 0; i < 4; ++i) run("tap #map.zoomOut");
  screen = program->screen();
  EXPECT_TRUE(shows(screen, "#map.pin.3")) << screen;
  EXPECT_TRUE(shows(screen, "#map.pin.6")) << screen;
  EXPECT_FALSE(shows(screen, "#map.pin.7")) << screen;
  for (int i = 0; i < 4; ++i) run("tap #map.zoomIn");

  std::string printed = run("tap #map.pin.0");
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)\"")) << printed;
  EXPECT_TRUE(shows(printed, "[locate_pin_selImage] #map.pin.0")) << printed;
  run("tap #map.callout");
  ASSERT_TRUE(waitForScreen("#stores.page")) << program->screen();
  run("back");

  printed = run("pan #map -1840 0");
  ASSERT_TRUE(waitForScreen("#map.pin.1")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "#map.pin.2")) << program->screen();
  printed = run("tap #map.pin.0");
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(福田店)\"")) << printed;
  EXPECT_FALSE(shows(printed, "#map.userLocation")) << "the device is 12 km west, out of sight\n" << printed;

  // Locate brings the map back to the device's place, with its stores' pins and the user's marker.
  run("tap #map.locate");
  run("wait 2");
  screen = program->screen();
  EXPECT_TRUE(shows(screen, "#map.pin.2")) << screen;
  EXPECT_TRUE(shows(screen, "#map.userLocation")) << screen;
  printed = run("tap #map.pin.0");
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)\"")) << printed;

  for (const char* wrong : {"pan map 10 10", "pan #map 10", "pan #map ten 10", "pan #map 10 10 10", "pan #map 90000 0",
                            "pan #nothing 10 10"}) {
    run(wrong, Outcome::Failed);
  }
  EXPECT_TRUE(shows(run("help"), "pan #ID DX DY"));
}

}  // namespace
