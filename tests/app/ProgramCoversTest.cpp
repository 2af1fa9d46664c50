// What covers a screen in `velmo`: an action sheet, an alert, the share panel or the subscription pop-up lies over
// the window, so a tap under it is refused naming it and what closes it, and `back` closes it as its own 取消 (or
// its mask) does, leaving the screen under it as it was; one that asks for an answer is not closed by `back`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramFixture.h"

namespace {

using ProgramCoversTest = velmo_test::ProgramFixture;

TEST_F(ProgramCoversTest, BackClosesWhatCoversTheScreenAsItsCancelDoesAndATapUnderItNamesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> open;
    const char* cover;       // as the screen lists it
    const char* under;       // a view under it that a tap does not reach
    const char* named;       // how the refusal names the cover and what closes it
    const char* screen;      // the screen under it, which stays
    const char* afterwards;  // a tap that the closed cover's buttons no longer take
  };
  const std::vector<Case> cases = {
      {"the subscription pop-up",
       {"tap 消息", "tap 通知", "wait 2", "tap 周末咖啡买一送一", "tap #details.subscribe", "wait 2"},
       "CustomSubscriptionView (0,0,320,568)",
       "#details.subscribe",
       "is covered by CustomSubscriptionView (0,0,320,568), which a tap on its mask closes",
       "\"消息详情\"",
       "tap 不，谢谢"},
      {"the gender sheet",
       {"back", "tap 我的", "open LoginViewController", "type #login.phone 13800000000",
        "type #login.password velmo2026", "tap #login.submit", "wait 5", "tap #me.head", "tap 性别"},
       "ActionSheet (0,0,320,568)",
       "昵称",
       "is covered by the action sheet (0,0,320,568), which its 取消 closes",
       "\"个人信息\"",
       "tap 女"},
      {"the logout alert",
       {"back", "tap #me.settings", "tap #settings.logout"},
       "AlertView (0,0,320,568)",
       "关于维墨",
       "\"关于维墨\" is not on screen (under the alert \"退出账号\" (0,0,320,568), which its 取消 closes)",
       "\"设置\"",
       "tap 确定"},
      {"the share panel",
       {"share panel"},
       "CustomShareView (0,0,320,568)",
       "关于维墨",
       "is covered by CustomShareView (0,0,320,568), which its 取消 closes",
       "\"设置\"",
       "tap 短信"},
  };
  // Through the first launch's guide, which makes the tables the notices are kept in.
  start();
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  for (const auto& c : cases) {
    for (const auto& step : c.open) run(step);
    ASSERT_TRUE(shows(program->screen(), c.cover)) << c.name << "\n" << program->screen();
    // What the cover's box hides wholly is not listed either.
    if (std::string(c.named).find("is not on screen") != std::string::npos) {
      EXPECT_FALSE(shows(program->screen(), "\"" + std::string(c.under) + "\"")) << c.name << "\n" << program->screen();
    }
    run(std::string("tap ") + c.under, velmo_app::Outcome::Failed);
    EXPECT_TRUE(shows(err.str(), c.named)) << c.name << "\n" << err.str();
    const std::string closed = run("back");
    EXPECT_FALSE(shows(closed, c.cover)) << c.name << "\n" << closed;
    EXPECT_TRUE(shows(closed, c.screen)) << c.name << ": the screen under it stays\n" << closed;
    run(c.afterwards, velmo_app::Outcome::Failed);
  }
  // The logout was cancelled: the own page still shows the account.
  run("back");
  run("tap 我的");
  EXPECT_TRUE(shows(program->screen(), "\"账号:13800000000\"")) << program->screen();
}

// The gender the sheet was closed on is the one the account had: nothing was chosen.
TEST_F(ProgramCoversTest, ClosingTheGenderSheetWithBackChangesNothing) {
  seenTheGuide();
  start();
  logInAsDemo();
  run("tap #me.head");
  const std::string before = run("screen");
  ASSERT_TRUE(shows(before, "\"性别\"")) << before;
  run("tap 性别");
  run("back");
  run("wait 2");
  EXPECT_EQ(run("screen"), before);
  run("back");
  run("tap #me.head");
  EXPECT_EQ(run("wait 2"), before) << "the server was told nothing";
}

// The alert that the account logged in on another phone asks for 重新登录 or 退出 and has no plain cancel: `back`
// is refused, saying so, and the alert stays for the answer.
TEST_F(ProgramCoversTest, BackIsRefusedUnderAnAlertThatAsksForAnAnswer) {
  seenTheGuide();
  start();
  logInAsDemo();
  run("peer system logout");
  ASSERT_TRUE(shows(program->screen(), "AlertView (0,0,320,568)")) << program->screen();
  run("back", velmo_app::Outcome::Failed);
  EXPECT_TRUE(shows(err.str(),
                    "cannot: the screen is covered by the alert \"下线通知\" (0,0,320,568), which has no "
                    "cancel: it asks for one of \"重新登录\", \"退出\""))
      << err.str();
  EXPECT_TRUE(shows(program->screen(), "AlertView (0,0,320,568)")) << program->screen();
  run("tap 重新登录");
  EXPECT_FALSE(shows(program->screen(), "AlertView")) << program->screen();
}

}  // namespace
