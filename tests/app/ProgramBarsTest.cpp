// What the phone draws around the app's screens, in the pictures `velmo` saves: the status bar's strip with the
// navigation bar's background under it, the bar's own back button on a pushed screen without one of its own, and
// bar titles placed in the room the bar's items leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramFixture.h"
#include "app/ProgramPicture.h"
#include "merchants/StorePageTitleView.h"
#include "platform/ui/ViewQuery.h"

namespace {

using velmo_test::isColour;
using velmo_test::isLight;
using velmo_test::pixelsIn;

class ProgramBarsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramBarsTest() { seenTheGuide(); }

  ui::ImagePtr picture() { return velmo_test::savedScreen(*program, home / "screen.png"); }
};

bool isBarColour(const ui::Color& c) { return isColour(c, 31, 41, 42, 0); }

// The strip above each of these screens is the bar's dark colour, and only the status bar's light marks stand on
// it: the friends list and phone contacts colour the stack's own view, and a filter's closed drop-down waits
// above the list; none of it may show there.
TEST_F(ProgramBarsTest, TheStatusBarsStripIsTheBarsColourWithTheLightMarksOnly) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"the friends list", {"open FriendListViewController", "wait 2"}},
      {"the 我的 tab after the friends list", {"back"}},
      {"phone contacts",
       {"open AddFriendViewController", "tap 添加手机通讯录好友", "tap #uploadAddress.upload", "contacts allow",
        "wait 2"}},
      {"the 我的 tab after phone contacts", {"back", "back", "back"}},
      {"附近商家 after a filter choice", {"tap 发现", "tap 附近商家", "wait 2", "tap 全城", "tap 福田区", "wait 2"}},
      {"the tab after it", {"back"}},
  };
  start();
  logInAsDemo();
  for (const auto& c : cases) {
    for (const auto& step : c.steps) run(step);
    auto shot = picture();
    ASSERT_TRUE(shot) << c.name;
    // Between the signal and the time, and between the time and the battery: nothing but the bar's colour.
    EXPECT_EQ(pixelsIn(*shot, {70, 0, 60, 20}, isBarColour), 60 * 20 * 4) << c.name << "\n" << program->screen();
    EXPECT_EQ(pixelsIn(*shot, {190, 0, 90, 20}, isBarColour), 90 * 20 * 4) << c.name << "\n" << program->screen();
    EXPECT_GT(pixelsIn(*shot, {140, 0, 40, 20}, isLight), 60) << c.name << ": the time";
    EXPECT_GT(pixelsIn(*shot, {0, 0, 40, 20}, isLight), 60) << c.name << ": the signal";
    EXPECT_GT(pixelsIn(*shot, {286, 0, 34, 20}, isLight), 60) << c.name << ": the battery";
  }
}

// The movie screen "视频" is a plain screen without a left button: the bar shows its own back button, "<" with the
// chat's title, drawn in the bar's white, and a tap on it leaves the movie for the chat.
TEST_F(ProgramBarsTest, TheMovieScreenShowsTheBarsBackButtonWhichLeadsBackToTheChat) {
  start();
  run("chatkit");
  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_camere]");
  run("pick camera demo.mp4");
  run("wait 1");
  run("tap [MessageVideoPlay]");
  const std::string shown = run("wait 1");
  EXPECT_TRUE(shows(shown, "NavigationBackButton (0,0,69,44) \"聊天\"")) << shown;
  EXPECT_TRUE(shows(shown, "Label (141,10.5,38,23) \"视频\"")) << shown;
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_GT(pixelsIn(*shot, {8, 30, 13, 24}, isLight), 40) << "the chevron";
  EXPECT_GT(pixelsIn(*shot, {27, 30, 36, 24}, isLight), 60) << "the chat's title";

  const std::string back = run("tap 聊天");
  EXPECT_FALSE(shows(back, "\"视频\"")) << back;
  EXPECT_TRUE(shows(back, "Label (141,10.5,38,23) \"聊天\"")) << back;
  EXPECT_FALSE(shows(back, "NavigationBackButton")) << "the chat has its own back button\n" << back;
}

// "湘味小馆门店" is a little wider than the middle between the store page's 88-point back-and-close pair and the
// bar's right edge would be if both sides were kept equal; the pair draws its marks in its left part, so the
// title keeps clear of what it draws rather than of its frame: it stands whole in the middle of the bar.
TEST_F(ProgramBarsTest, ATitleWiderThanTheMiddleBetweenTheItemsFramesShowsWholeBesideTheirMarks) {
  start();
  run("tap 周边");
  run("wait 2");
  run("tap 连锁");
  run("wait 2");
  run("tap 美食");
  run("tap 湘味小馆");
  const std::string shown = run("wait 2");
  EXPECT_TRUE(shows(shown, "Label (103,10.5,114,23) \"湘味小馆门店\"")) << shown;
  auto titleView = ui::findFirst<StorePageTitleView>();
  ASSERT_TRUE(titleView);
  const auto title = titleView->titleLabel();
  EXPECT_EQ(title->frame().width(), title->sizeThatFits({0, 0}).width) << "not cut";
  auto shot = picture();
  ASSERT_TRUE(shot);
  // The top of the last character, "店": a cut title ends in "…", which has no ink up there.
  const ui::Rect frame = title->convertRect(title->bounds(), nullptr);
  EXPECT_GT(pixelsIn(*shot, {frame.maxX() - 17, frame.minY() + 2, 15, 6}, isLight), 10);
}

}  // namespace
