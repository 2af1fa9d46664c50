/*
 * Tests two presentation helpers. UserAlerts is a single shared instance whose show methods queue
 * an alert on the main loop, even when called from a background thread; that alert reports its tag
 * and the tapped button index to the given delegate. hud_add places progress HUDs on a given view,
 * or on the key window when the view is null. Icon HUDs hide themselves by 1 s, while a message
 * HUD is returned to the caller and stays until hidden. Alerts appear only after the fixture runs
 * the main loop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/Dispatch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/HUDAdd.h"
#include "views/UserAlerts.h"

namespace {

using std::chrono::milliseconds;

class UserAlertsTest : public velmo_test::UiTest {};

struct Clicks : ui::AlertViewDelegate {
  // Stores one (tag, button index) pair per tap.
  void clickedButtonAtIndex(ui::AlertView& alert, long index) override { seen.push_back({alert.tag(), index}); }
  std::vector<std::pair<long, long>> seen;
};

TEST_F(UserAlertsTest, TheTwoButtonAlertReportsCancelAsZeroAndConfirmAsOneWithItsTag) {
  auto clicks = std::make_shared<Clicks>();
  // In the two-button form, cancel ("取消") reports index 0 and confirm ("确定") index 1, each time
  // with the tag passed here.
  UserAlerts::instance().showErrorMessage("提示", "确定删除该好友吗？", clicks, 3);
  EXPECT_EQ(ui::findAll<ui::AlertView>().size(), 0u);  // shown by a task on the main loop
  // Runs the queued task that actually shows the alert.
  app.runUntilIdle();
  ASSERT_ACTS(ui::tapText("取消"));
  UserAlerts::instance().showErrorMessage("提示", "确定删除该好友吗？", clicks, 4);
  app.runUntilIdle();
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(clicks->seen, (std::vector<std::pair<long, long>>{{3, 0}, {4, 1}}));
  EXPECT_EQ(&UserAlerts::instance(), &UserAlerts::instance());
}

TEST_F(UserAlertsTest, TheOneButtonFormsShowTheirTitleAndMessage) {
  auto clicks = std::make_shared<Clicks>();
  // Given only a title, the alert has an empty message, one confirm button and tag 0.
  UserAlerts::instance().showErrorMsg("请输入手机号");
  app.runUntilIdle();
  auto alert = ui::findFirst<ui::AlertView>();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "请输入手机号");
  EXPECT_EQ(alert->message(), "");
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
  EXPECT_EQ(alert->tag(), 0);
  ASSERT_ACTS(ui::tapText("确定"));

  // In the full form, its one button reports index 0 with the given tag.
  UserAlerts::instance().showErrorMsg("标题", "内容", clicks, 9);
  app.runUntilIdle();
  ASSERT_TRUE(ui::findByText("内容"));
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_EQ(clicks->seen, (std::vector<std::pair<long, long>>{{9, 0}}));
}

TEST_F(UserAlertsTest, ABackgroundThreadsAlertIsShownOnTheMainThread) {
  std::atomic<bool> asked{false};
  // The flag is set after the call returns; runUntil keeps the main loop turning until the alert
  // is up as well.
  platform::dispatch::background().async([&] {
    UserAlerts::instance().showErrorMsg("网络错误", "请稍后再试");
    asked = true;
  });
  ASSERT_TRUE(app.runUntil([&] { return asked.load() && ui::findByText("网络错误") != nullptr; }));
  EXPECT_EQ(ui::findFirst<ui::AlertView>()->superview(), window);
}

class HudAddTest : public velmo_test::UiTest {};

TEST_F(HudAddTest, ASuccessHudWithoutAViewGoesOnTheKeyWindowAndLeavesAfterItsTime) {
  // A null view puts the HUD on the key window, with a success.png icon at scale 2 drawn 28 × 28.
  hud_add::showSuccess("修改成功", nullptr);
  auto huds = ui::ProgressHUD::allHUDsForView(*window);
  ASSERT_EQ(huds.size(), 1u);
  auto hud = huds.front();
  EXPECT_EQ(hud->labelText(), "修改成功");
  EXPECT_EQ(hud->mode(), ui::ProgressHUDMode::CustomView);
  auto icon = std::dynamic_pointer_cast<ui::ImageView>(hud->customView());
  ASSERT_TRUE(icon && icon->image());
  EXPECT_EQ(icon->image()->name(), "success.png");
  EXPECT_EQ(icon->image()->scale(), 2);
  EXPECT_NE(ui::describe().find(",28,28) [success.png]"), std::string::npos) << ui::describe();
  // At 700 ms the HUD is still fading out; by 1000 ms it is removed.
  app.advance(milliseconds(700));
  EXPECT_EQ(ui::ProgressHUD::allHUDsForView(*window).size(), 1u);  // fading out
  app.advance(milliseconds(300));
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*window).empty());
}

TEST_F(HudAddTest, AnErrorHudOnAViewAndAMissingIcon) {
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 200, 200));
  window->addSubview(view);
  hud_add::showError("失败", view.get());
  auto icon = std::dynamic_pointer_cast<ui::ImageView>(ui::ProgressHUD::allHUDsForView(*view).front()->customView());
  EXPECT_EQ(icon->image()->name(), "error.png");
  // An icon name that does not load still gets an image view, but with a null image.
  hud_add::show("无图", "no-such-icon.png", view.get());
  auto bare = ui::ProgressHUD::allHUDsForView(*view).back();
  EXPECT_EQ(std::dynamic_pointer_cast<ui::ImageView>(bare->customView())->image(), nullptr);
  EXPECT_EQ(bare->labelText(), "无图");
  app.advance(milliseconds(1000));
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*view).empty());
}

TEST_F(HudAddTest, AMessageHudIsDimmedAndStaysUntilItsCallerHidesIt) {
  // The message HUD is dimmed and indeterminate, and stays up even after 30 s.
  auto hud = hud_add::showMessag("正在提交...", nullptr);
  ASSERT_TRUE(hud);
  EXPECT_TRUE(hud->dimBackground());
  EXPECT_EQ(hud->mode(), ui::ProgressHUDMode::Indeterminate);
  app.advance(std::chrono::seconds(30));
  EXPECT_TRUE(hud->isShowing());
  // An animated hide takes the HUD off its superview within 300 ms.
  hud->hide(true);
  app.advance(milliseconds(300));
  EXPECT_EQ(hud->superview(), nullptr);
}

}  // namespace
