/*
 * Tests SvGifView: decoding a GIF file into frames, per-frame delays and a view size; the keyframe
 * animation that startGif builds from those delays; and how stopGif, a restart or a natural end
 * finish it. RecordingGifView logs each animationDidStop result, so a test can tell a finished run
 * (true) from one cut short (false). Time moves only when a test calls advanceSeconds on the
 * fixture's process clock, which makes every frame switch land at an exact second. Unreadable
 * input must produce a zero-size view that never animates.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"
#include "views/SvGifView.h"

namespace {

using namespace std::chrono_literals;

// Records how each animation ended.
struct RecordingGifView : SvGifView {
  using SvGifView::SvGifView;
  // One entry per animationDidStop call, in order: true when all passes ran out, false when
  // stopGif or a new startGif ended the run.
  std::vector<bool> stops;
  void animationDidStop(bool finished) override {
    // The base handler runs first, so its own work is already done when the result is logged.
    SvGifView::animationDidStop(finished);
    stops.push_back(finished);
  }
};

class SvGifViewTest : public velmo_test::ProcessTest {
 protected:
  // The write is checked with EXPECT_TRUE, not ASSERT, so a failed write marks the test failed but
  // the path is still returned for the view to try.
  std::filesystem::path writeGif(const std::string& name, const std::string& bytes) {
    auto path = app.container() / name;
    EXPECT_TRUE(platform::fs::writeFileAtomically(path, bytes));
    return path;
  }
  // Converts fractional seconds to the platform clock's duration, so steps such as 4.9 s or 0.1 s
  // can be taken exactly.
  void advanceSeconds(double seconds) {
    app.advance(std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
  }
};

TEST_F(SvGifViewTest, TheBundledDemonstrationDecodesFrameByFrameWithItsDelays) {
  auto file = platform::Bundle::main().pathForResource("introduction", "gif");
  ASSERT_TRUE(file);
  auto view = std::make_shared<SvGifView>(ui::Rect(0, 0, 320, 250), file);
  ASSERT_EQ(view->frames().size(), 6u);
  // The delays sum to 0.6 + 0.4 × 3 + 0.8 + 1.5 = 4.1, which is the totalTime checked below.
  const std::vector<double> delays{0.6, 0.4, 0.4, 0.4, 0.8, 1.5};
  ASSERT_EQ(view->frameDelayTimes().size(), delays.size());
  for (size_t i = 0; i < delays.size(); ++i) EXPECT_DOUBLE_EQ(view->frameDelayTimes()[i], delays[i]) << i;
  EXPECT_NEAR(view->totalTime(), 4.1, 1e-9);
  EXPECT_EQ(view->width(), 320);
  EXPECT_EQ(view->height(), 250);
  EXPECT_EQ(SvGifView::framesInGif(*file).size(), 6u);
  // The frames differ: the waves come one by one and turn green once joined.
  EXPECT_NE(view->frames()[0]->bitmap().pixels, view->frames()[1]->bitmap().pixels);
  EXPECT_EQ(view->frames()[5]->bitmap().colorAt(160, 75), ui::Color::rgb255(85, 183, 0));
}

TEST_F(SvGifViewTest, FramesStartAtTheirShareOfTheDelaysAndEachPassLastsTwentySeconds) {
  auto view = std::make_shared<RecordingGifView>(ui::Rect(0, 0, 4, 2),
                                                 writeGif("three.gif", velmo_test::gifMovie({10, 10, 20})));
  ASSERT_EQ(view->frames().size(), 3u);
  EXPECT_FALSE(view->currentFrameIndex()) << "nothing shows before the animation";

  view->startGif();
  const auto* animation = view->gifAnimation();
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->keyTimes, (std::vector<float>{0.0f, 0.25f, 0.5f}));
  EXPECT_EQ(animation->values.size(), 3u);
  // A pass lasts 20 s whatever the delays add up to; five repeats make the animation run for 100
  // s.
  EXPECT_EQ(animation->duration, 20);
  EXPECT_EQ(animation->repeatCount, 5);

  struct Step {
    double advance;  // seconds after the previous step
    std::optional<size_t> frame;
  };
  // Cumulative times are 0, 4.9, 5, 10, 19.9, 20, 25, 99.9 and 100 s. Frame 1 starts at 0.25 × 20
  // = 5 s and frame 2 at 10 s. The second pass starts again at 20 s, and at 100 s no frame is
  // shown.
  const std::vector<Step> steps = {{0, 0}, {4.9, 0},  {0.1, 1},           {5, 2}, {9.9, 2}, {0.1, 0},
                                   {5, 1}, {74.9, 2}, {0.1, std::nullopt}};
  double at = 0;
  for (const auto& step : steps) {
    advanceSeconds(step.advance);
    at += step.advance;
    EXPECT_EQ(view->currentFrameIndex(), step.frame) << "at " << at << " s";
  }
  // The natural end removes the animation, reports true exactly once and clears the visible image.
  EXPECT_FALSE(view->gifAnimation()) << "gone after five passes";
  EXPECT_EQ(view->stops, std::vector<bool>{true});
  EXPECT_EQ(view->visibleImageName(), "");
}

TEST_F(SvGifViewTest, StoppingOrRestartingEndsTheRunningAnimationEarly) {
  auto view =
      std::make_shared<RecordingGifView>(ui::Rect(0, 0, 4, 2), writeGif("two.gif", velmo_test::gifMovie({50, 50})));
  view->startGif();
  advanceSeconds(12);
  EXPECT_EQ(view->visibleImageName(), "two.gif 2/2");
  // Restarting cuts the running animation short, which is reported as false.
  view->startGif();
  EXPECT_EQ(view->currentFrameIndex(), 0u) << "a new start plays from the first frame";
  EXPECT_EQ(view->stops, std::vector<bool>{false});

  view->stopGif();
  EXPECT_FALSE(view->gifAnimation());
  EXPECT_FALSE(view->currentFrameIndex());
  EXPECT_EQ(view->stops, (std::vector<bool>{false, false}));
  // A second stop with nothing running reports nothing, and the 200 s that follow show the first
  // run's own end is never reported.
  view->stopGif();
  advanceSeconds(200);
  EXPECT_EQ(view->stops.size(), 2u) << "the replaced animation's end does not come back later";
}

TEST_F(SvGifViewTest, WithoutAReadableGifTheViewIsEmptyAndPlaysNothing) {
  // Only the first 40 bytes of a valid two-frame movie are kept.
  const auto damaged = writeGif("damaged.gif", velmo_test::gifMovie({10, 10}).substr(0, 40));
  const auto notGif = writeGif("note.gif", "GIF? no");
  for (const std::optional<std::filesystem::path>& file :
       {std::optional<std::filesystem::path>(), std::optional(app.container() / "missing.gif"), std::optional(damaged),
        std::optional(notGif)}) {
    // With no readable picture the view built around a point has zero size, with its origin at
    // that point.
    auto view = std::make_shared<RecordingGifView>(ui::Point{100, 60}, file);
    EXPECT_EQ(view->frame(), ui::Rect(100, 60, 0, 0)) << (file ? file->string() : "no file");
    EXPECT_TRUE(view->frames().empty());
    EXPECT_EQ(view->totalTime(), 0);
    view->startGif();
    EXPECT_FALSE(view->gifAnimation());
    view->stopGif();
    EXPECT_TRUE(view->stops.empty());
  }
}

TEST_F(SvGifViewTest, MadeAroundACentreItTakesThePictureSize) {
  auto view =
      std::make_shared<SvGifView>(ui::Point{160, 125}, platform::Bundle::main().pathForResource("introduction", "gif"));
  // A 320 × 250 picture centred on (160, 125) puts the origin at (0, 0).
  EXPECT_EQ(view->frame(), ui::Rect(0, 0, 320, 250));
}

}  // namespace
