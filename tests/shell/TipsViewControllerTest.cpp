/*
 * Tests the tips screen's animation cycle: it plays for fifteen seconds, then shows a still
 * picture with a replay button, and a replay restarts the fifteen seconds. Further tests cover the
 * close button, the content's height on two screen sizes, and a bundle that has no animation file.
 * The fixture presents the screen inside its own navigation stack, the way the settings row
 * presents it. `playing()` reads the container's visibility as the truth and checks every other
 * part against it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/device/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "shell/TipsViewController.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"

namespace {

using namespace std::chrono_literals;

// The tips screen in its own stack, presented over a screen as the settings row presents it.
class TipsViewControllerTest : public velmo_test::UiTest {
 protected:
  // The screen below must be in the window before it can present the tips stack.
  TipsViewControllerTest() { window->setRootViewController(below); }

  void present() {
    tipsStack = std::make_shared<ui::NavigationController>(tips);
    below->presentViewController(tipsStack, false);
    // Running until idle loads the view and starts the animation, so each test begins with it
    // playing.
    app.runUntilIdle();
  }
  // Whether the animation shows (true) or the still picture with its replay button (false); each look shows
  // all of its parts and none of the other's.
  bool playing() {
    const bool animation = !tips->containerView()->isHidden();
    EXPECT_EQ(tips->imageView()->isHidden(), animation);
    EXPECT_EQ(tips->playView()->isHidden(), animation);
    EXPECT_EQ(tips->replayButton()->isHidden(), animation);
    // The animation object exists only while playing and only when frames were loaded, so an empty
    // view holds none even while its container shows.
    EXPECT_EQ(tips->gifView()->gifAnimation() != nullptr, animation && !tips->gifView()->frames().empty());
    return animation;
  }

  std::shared_ptr<ui::ViewController> below = std::make_shared<BaseViewController>();
  std::shared_ptr<TipsViewController> tips = std::make_shared<TipsViewController>();
  std::shared_ptr<ui::NavigationController> tipsStack;
};

TEST_F(TipsViewControllerTest, PlaysForFifteenSecondsThenShowsTheStillPictureUntilReplayed) {
  present();
  EXPECT_EQ(tips->title(), "演示免费上网");
  auto gif = tips->gifView();
  EXPECT_EQ(gif->superview(), tips->containerView());
  EXPECT_EQ(gif->frame(), ui::Rect(0, 0, tips->view()->bounds().width(), 250));
  EXPECT_EQ(gif->frames().size(), 6u);
  EXPECT_TRUE(playing());

  // The stop falls at 15 s: playing at 14.9 s, stopped once 100 ms more pass.
  app.advance(14900ms);
  EXPECT_TRUE(playing());
  app.advance(100ms);
  EXPECT_FALSE(playing());
  EXPECT_FALSE(gif->gifAnimation());

  ASSERT_ACTS(ui::tap(*tips->replayButton()));
  EXPECT_TRUE(playing());
  app.advance(10s);
  EXPECT_TRUE(playing()) << "a replay plays for fifteen seconds again";
  // The screen was replayed 10 s ago; after 14 s more it still plays, so its timer restarted here
  // and not at the tap.
  tips->replayGif();
  app.advance(14s);
  EXPECT_TRUE(playing()) << "a replay while playing starts its time anew";
  app.advance(1s);
  EXPECT_FALSE(playing());
}

TEST_F(TipsViewControllerTest, CloseStopsTheAnimationAndDismissesTheStack) {
  present();
  app.advance(3s);
  ASSERT_ACTS(ui::tapText("关闭"));
  EXPECT_FALSE(playing());
  // One second lets the dismissal finish before checking that nothing is presented.
  app.advance(1s);
  EXPECT_EQ(below->presentedViewController(), nullptr);
  // The stop scheduled at presentation came due at 15 s, which is inside these 20 s.
  app.advance(20s);
  EXPECT_FALSE(playing()) << "the pending stop that comes later changes nothing";
}

TEST_F(TipsViewControllerTest, OnTheThreeAndAHalfInchScreenTheBlockMovesUp) {
  struct Case {
    platform::DeviceSize bounds;
    platform::DeviceSize mode;
    double contentY;
  };
  // The 3.5-inch screen is 480 points tall and the 4-inch one is 568; the content's y goes from
  // 353 to 265, 88 points higher, the same as the difference in height.
  for (const auto& c : {Case{{320, 480}, {640, 960}, 265}, Case{{320, 568}, {640, 1136}, 353}}) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.screenBounds = c.bounds;
      p.screenMode = c.mode;
    });
    auto screen = std::make_shared<TipsViewController>();
    // Asking for the view loads it, which lays out the content.
    screen->view();
    EXPECT_EQ(screen->contentView()->frame().y(), c.contentY) << c.mode.height;
    // Dropping this screen's pending stop keeps it from firing during the next case.
    app.loop().clear();
  }
}

TEST(TipsWithoutTheAnimationTest, AMissingPictureLeavesAnEmptyViewThatStillSwitches) {
  // A fresh directory named by process id holds no animation file, and parallel runs do not share
  // it.
  const auto bundle = std::filesystem::temp_directory_path() / ("velmo-tips-bundle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(bundle);
  {
    velmo_test::TestProcess app(bundle);
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto tips = std::make_shared<TipsViewController>();
    window->setRootViewController(std::make_shared<ui::NavigationController>(tips));
    app.runUntilIdle();
    EXPECT_TRUE(tips->gifView()->frames().empty());
    EXPECT_FALSE(tips->containerView()->isHidden());
    app.advance(15s);
    EXPECT_TRUE(tips->containerView()->isHidden());
    EXPECT_FALSE(tips->replayButton()->isHidden());
    // Pending tasks are dropped while the process still exists, and the directory is removed only
    // after the process's scope ends.
    app.loop().clear();
  }
  std::filesystem::remove_all(bundle);
}

}  // namespace
