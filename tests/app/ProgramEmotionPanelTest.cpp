// The chat's emotion panel reached in the `velmo` program, as the chat screens would show it.
#include <gtest/gtest.h>

#include <string>

#include "app/ProgramFixture.h"

namespace {

class ProgramEmotionPanelTest : public velmo_test::ProgramFixture {
 protected:
  ProgramEmotionPanelTest() { seenTheGuide(); }
};

TEST_F(ProgramEmotionPanelTest, ThePanelPagesThroughTheCustomEmotionsAndPrintsTheOneChosen) {
  start();
  std::string printed = run("emotion panel");
  EXPECT_TRUE(shows(printed, "\"表情\"")) << printed;
  EXPECT_TRUE(shows(printed, "[def_0000happy]")) << printed;
  EXPECT_TRUE(shows(printed, "[def_0080Shocked]")) << "the eighth emotion ends the first page: " << printed;
  EXPECT_FALSE(shows(printed, "[def_0030Angry]")) << "the ninth starts the second page: " << printed;

  // A left swipe turns to the second page, which shows the ninth emotion and no longer shows the
  // first page's ones.
  printed = run("swipe left");
  EXPECT_TRUE(shows(printed, "[def_0030Angry]")) << printed;
  EXPECT_FALSE(shows(printed, "[def_0000happy]")) << printed;
  // Tapping an emotion prints its full image name, def_ prefix included, after "emotion:".
  printed = run("tap [def_0030Angry]");
  EXPECT_TRUE(shows(printed, "emotion: def_0030Angry")) << printed;

  // With the panel closed by back, the emotion command has nothing to act on, so it fails and the
  // refusal names the panel.
  printed = run("back");
  EXPECT_FALSE(shows(printed, "[def_0030Angry]")) << printed;
  run("emotion", velmo_app::Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "cannot: emotion panel")) << err.str();
}

}  // namespace
