#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"

namespace {

// The `velmo` program's own page for the demo account: the header and rows, the profile editor, and a nickname
// and signature changed in one run that the next run on the same container still shows.
class ProgramOwnPageTest : public velmo_test::ProgramFixture {
 protected:
  ProgramOwnPageTest() { seenTheGuide(); }
};

TEST_F(ProgramOwnPageTest, TheDemoAccountEditsItsProfileAndSeesItAfterARestart) {
  start();
  std::string printed = run("tap 我的");
  EXPECT_TRUE(shows(printed, "\"收藏的店铺\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"我的礼券\"")) << printed;
  printed = run("tap 收藏的店铺");
  EXPECT_TRUE(shows(printed, "#login.phone")) << "logged out, a row opens the login\n" << printed;
  run("type #login.phone 13800000000");
  run("type #login.password velmo2026");
  run("tap #login.submit");
  run("wait 5");
  printed = run("tap 我的");
  EXPECT_TRUE(shows(printed, "\"账号:13800000000\"")) << printed;
  // The page lies between the navigation bar and the tab bar as the other tabs' do, the list filling it.
  EXPECT_TRUE(shows(printed, "      View (0,64,320,455)\n        RefreshTableView (0,0,320,455) #me.list\n"))
      << printed;
  EXPECT_TRUE(shows(printed, "\"小维\"")) << printed;

  printed = run("tap #me.head");
  EXPECT_TRUE(shows(printed, "\"个人信息\"")) << printed;
  run("tap 昵称");
  run("type #input.field 维墨小维");
  run("tap 确定");
  run("wait 2");
  run("tap 签名");
  run("type #input.text 周末一起喝咖啡");
  run("tap 确定");
  run("wait 2");
  printed = run("screen");
  EXPECT_TRUE(shows(printed, "\"维墨小维\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"周末一起喝咖啡\"")) << printed;
  run("back");
  printed = run("tap #me.settings");
  EXPECT_TRUE(shows(printed, "\"关于维墨\"")) << "the bar button opens the settings\n" << printed;

  program.reset();
  start();
  run("wait 5");
  printed = run("tap 我的");
  ASSERT_TRUE(waitForScreen("\"维墨小维\"")) << program->screen();
  printed = run("tap #me.head");
  EXPECT_TRUE(shows(printed, "\"周末一起喝咖啡\"")) << printed;
}

}  // namespace
