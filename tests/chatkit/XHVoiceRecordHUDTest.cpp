/*
 * Checks the recording HUD: a 140-point translucent rounded square holding a hint label and three
 * pictures, centred on the view it is started on. `resaueRecord` and `pauseRecord` swap between
 * the cancel look and the recording look. `setPeakPower` stores a level and picks one of eight
 * level pictures. Each of the two dismissals fades the HUD out over 300 ms, removes it from its
 * view, then runs its block.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "chatkit/XHVoiceRecordHUD.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/Image.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;

namespace {

class XHVoiceRecordHUDTest : public velmo_test::ProcessTest {
 protected:
  std::shared_ptr<XHVoiceRecordHUD> hud = std::make_shared<XHVoiceRecordHUD>();
  std::shared_ptr<ui::View> screen = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 504});

  // Name of the picture the level view shows now.
  std::string levelImage() { return hud->recordingHUDImageView()->image()->name(); }
};

TEST_F(XHVoiceRecordHUDTest, ADarkSquareWithItsPicturesAndTheHintInTheirPlaces) {
  EXPECT_EQ(hud->frame(), (ui::Rect{0, 0, 140, 140}));
  // About 70 % opaque: 179 of 255.
  EXPECT_EQ(hud->backgroundColor().alpha255(), 179);
  EXPECT_EQ(hud->cornerRadius(), 10);
  EXPECT_TRUE(hud->clipsToBounds());
  ASSERT_EQ(hud->subviews().size(), 4u);
  EXPECT_EQ(hud->subviews()[0], hud->remindLabel());
  EXPECT_EQ(hud->subviews()[1], hud->microPhoneImageView());
  EXPECT_EQ(hud->subviews()[2], hud->recordingHUDImageView());
  EXPECT_EQ(hud->subviews()[3], hud->cancelRecordImageView());
  EXPECT_EQ(hud->remindLabel()->frame(), (ui::Rect{9, 114, 120, 21}));
  EXPECT_EQ(hud->microPhoneImageView()->frame(), (ui::Rect{27, 8, 50, 99}));
  EXPECT_EQ(hud->recordingHUDImageView()->frame(), (ui::Rect{82, 34, 18, 61}));
  EXPECT_EQ(hud->cancelRecordImageView()->frame(), (ui::Rect{19, 7, 100, 100}));
  // Every picture is in the bundle, at the size it is shown.
  for (const auto& view : {hud->microPhoneImageView(), hud->recordingHUDImageView(), hud->cancelRecordImageView()}) {
    ASSERT_TRUE(view->image()) << view->frame().size.width;
    // Natural size equals shown size, so nothing is scaled.
    EXPECT_EQ(view->image()->size(), view->frame().size);
  }
  // All eight level pictures the digit can name, 1 to 8, must exist.
  for (int digit = 1; digit <= 8; ++digit) {
    EXPECT_TRUE(ui::Image::named("RecordingSignal00" + std::to_string(digit))) << digit;
  }
  EXPECT_TRUE(hud->cancelRecordImageView()->isHidden());

  const std::string slide = platform::Bundle::main().localizedString("SlideToCancel", "", "ChatPanelKitString");
  EXPECT_NE(slide, "SlideToCancel");  // the table has the text
  EXPECT_EQ(hud->remindLabel()->text(), slide);

  hud->startRecordingHUDAtView(screen);
  EXPECT_EQ(hud->superview(), screen);
  // Centred on the 320 × 504 screen: (160, 252).
  EXPECT_EQ(hud->center(), (ui::Point{160, 252}));
}

TEST_F(XHVoiceRecordHUDTest, TheCancelLookAndBack) {
  const auto& bundle = platform::Bundle::main();
  hud->startRecordingHUDAtView(screen);
  // The cancel look: only the cancel picture shows, and the hint turns red at 0.63 opacity.
  hud->resaueRecord();
  EXPECT_TRUE(hud->microPhoneImageView()->isHidden());
  EXPECT_TRUE(hud->recordingHUDImageView()->isHidden());
  EXPECT_FALSE(hud->cancelRecordImageView()->isHidden());
  EXPECT_EQ(hud->remindLabel()->text(), bundle.localizedString("ReleaseToCancel", "", "ChatPanelKitString"));
  EXPECT_EQ(hud->remindLabel()->backgroundColor(), (ui::Color{1, 0, 0, 0.63}));

  // Back to the recording look, with a clear hint background.
  hud->pauseRecord();
  EXPECT_FALSE(hud->microPhoneImageView()->isHidden());
  EXPECT_FALSE(hud->recordingHUDImageView()->isHidden());
  EXPECT_TRUE(hud->cancelRecordImageView()->isHidden());
  EXPECT_EQ(hud->remindLabel()->text(), bundle.localizedString("SlideToCancel", "", "ChatPanelKitString"));
  EXPECT_TRUE(hud->remindLabel()->backgroundColor().isClear());
}

TEST_F(XHVoiceRecordHUDTest, TheLevelPicksItsPicture) {
  // Each range's upper end belongs to it, so 0.1 stays 1 while 0.1000001 is 2. The gap values 0.25
  // and 0.3 both give 2, and NaN gives 1.
  struct Case {
    double level;
    int digit;
  } cases[] = {
      {0, 1},
      {0.1, 1},
      {0.1000001, 2},
      {0.2, 2},
      {0.3000001, 3},
      {0.35, 3},
      {0.4, 3},
      {0.45, 4},
      {0.5, 4},
      {0.55, 5},
      {0.6, 5},
      {0.75, 6},
      {0.8, 6},
      {0.85, 7},
      {0.9, 7},
      {0.95, 8},
      {1.0, 8},
      // Outside the table's eight ranges: the picture below a gap, and the nearest end outside 0 to 1.
      {0.25, 2},
      {0.3, 2},
      {0.65, 5},
      {0.7, 5},
      {-0.5, 1},
      {1.7, 8},
      {std::nan(""), 1},
  };
  for (const auto& c : cases) {
    // Stores the level and swaps the picture, so the static digit and the shown name must agree.
    hud->setPeakPower(c.level);
    EXPECT_EQ(XHVoiceRecordHUD::levelImageDigit(c.level), c.digit) << c.level;
    EXPECT_EQ(levelImage(), "RecordingSignal00" + std::to_string(c.digit)) << c.level;
  }
  hud->setPeakPower(0.42);
  // Stored as given, not snapped to a range.
  EXPECT_DOUBLE_EQ(hud->peakPower(), 0.42);
}

TEST_F(XHVoiceRecordHUDTest, DismissingFadesOutThenLeavesTheScreenBeforeTheBlockRuns) {
  hud->startRecordingHUDAtView(screen);
  bool ran = false;
  hud->stopRecordCompled([&](bool finished) {
    ran = true;
    EXPECT_TRUE(finished);
    EXPECT_FALSE(hud->superview());
  });
  // At 299 ms the fade is still running and the HUD is on screen. At 300 ms the block runs after
  // removal, with finished true and alpha 0.
  app.advance(299ms);
  EXPECT_FALSE(ran);
  EXPECT_EQ(hud->superview(), screen);
  app.advance(1ms);
  EXPECT_TRUE(ran);
  EXPECT_EQ(hud->alpha(), 0);
  EXPECT_TRUE(screen->subviews().empty());

  auto another = std::make_shared<XHVoiceRecordHUD>();
  another->startRecordingHUDAtView(screen);
  bool cancelled = false;
  // The cancel dismissal follows the same 300 ms fade and removal, even once the test's own
  // reference is gone.
  another->cancelRecordCompled([&](bool) { cancelled = true; });
  another.reset();  // the screen drops its reference in the block; the fade keeps the HUD until then
  app.advance(300ms);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(screen->subviews().empty());
}

}  // namespace
