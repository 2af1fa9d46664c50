#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ViewQuery.h"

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

// A pin stands where its coordinate falls, at any fraction of a point; the screen's text prints its frame as every
// other view's, to the hundredth of a point, and each number within half a hundredth of the frame it stands for.
TEST_F(ProgramMapTest, APinsFrameIsPrintedToTheHundredthAsEveryOtherViewsIs) {
  start();
  run("wait 1");
  run("open AllShopsMapViewController");
  ASSERT_TRUE(waitForScreen("#map.pin.2")) << program->screen();
  const std::string screen = program->screen();
  size_t frames = 0;
  for (size_t open = screen.find(" ("); open != std::string::npos; open = screen.find(" (", open + 1)) {
    const size_t close = screen.find(')', open);
    std::string numbers = screen.substr(open + 2, close - open - 2);
    if (std::count(numbers.begin(), numbers.end(), ',') != 3) continue;
    ++frames;
    std::istringstream each(numbers);
    for (std::string number; std::getline(each, number, ',');) {
      const size_t point = number.find('.');
      EXPECT_TRUE(point == std::string::npos || number.size() - point - 1 <= 2) << number << " in\n" << screen;
    }
  }
  EXPECT_GT(frames, 10u);
  platform::Process::Scope in(program->process());
  for (const char* id : {"map.pin.0", "map.pin.1", "map.pin.2"}) {
    auto pin = ui::findByAccessibilityId(id);
    ASSERT_TRUE(pin) << id;
    const ui::Rect frame = pin->frame();
    const size_t line = screen.find("#" + std::string(id) + "\n");
    ASSERT_NE(line, std::string::npos) << id;
    const size_t open = screen.rfind("PinAnnotationView (", line);
    double printed[4] = {};
    char comma = 0;
    std::istringstream numbers(screen.substr(open + 19));
    numbers >> printed[0] >> comma >> printed[1] >> comma >> printed[2] >> comma >> printed[3];
    const double actual[4] = {frame.x(), frame.y(), frame.width(), frame.height()};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(printed[i], actual[i], 0.005) << id << " " << i;
  }
}

}  // namespace
