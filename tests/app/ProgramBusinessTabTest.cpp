#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/Process.h"

namespace {

// The `velmo` program's WiFi-business tab run by script against its embedded development server: the demo
// merchant's header, marks and coupons, following it after a login, its page, its room, a claim and another
// store picked from the other shops.
class ProgramBusinessTabTest : public velmo_test::ProgramFixture {
 protected:
  // The guide was seen: the tab bar comes first.
  ProgramBusinessTabTest() { seenTheGuide(); }
};

TEST_F(ProgramBusinessTabTest, TheDemoMerchantIsFollowedOpenedClaimedAndLeftForAnotherStore) {
  start();

  ASSERT_TRUE(waitForScreen("\"23人已领取\"")) << program->screen();
  std::string screen = program->screen();
  for (const char* text : {"\"Velmo咖啡(科技...\"", "\"128\"", "\"56\"", "\"推荐\"", "\"收藏\"", "[icon_star_disable]",
                           "\"商户礼券\"", "\"全场8折券\"", "[icon_8quan]", "\"满30减5\""}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }

  // Following needs a login: the mark opens the login screen, and after the login the marks load.
  EXPECT_TRUE(shows(run("tap #business.favorite"), "用户登录"));
  run("type #login.phone 13800000000");
  run("type #login.password velmo2026");
  run("tap #login.submit");
  run("wait 3");
  ASSERT_FALSE(shows(program->screen(), "用户登录")) << program->screen();
  std::string printed = run("tap #business.favorite");
  ASSERT_TRUE(waitForScreen("\"已收藏\"")) << printed << program->screen();
  screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"57\"")) << screen;
  EXPECT_TRUE(shows(screen, "[icon_star_normal]")) << screen;

  // The merchant's page; closing it reloads the marks, which the server now holds.
  run("tap #business.head");
  ASSERT_TRUE(waitForScreen("商家详情")) << program->screen();
  EXPECT_TRUE(waitForScreen("WebView (0,0,320,504) \"Velmo咖啡(科技园店)\"")) << program->screen();
  // The page's "热聊" link opens the same room.
  printed = run("link 热聊");
  EXPECT_FALSE(shows(printed, "服务端异常")) << printed;
  EXPECT_TRUE(shows(printed, "NavigationBar")) << printed;
  EXPECT_FALSE(shows(printed, "商家详情")) << "the room covers the page\n" << printed;
  // The room's back button returns to the tab's first screen, past the page.
  run("back");
  ASSERT_TRUE(waitForScreen("#business.favorite")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"已收藏\"")) << program->screen();

  // A claim, then a second one, which the server refuses.
  EXPECT_TRUE(waitForScreen("\"23人已领取\""));
  run("tap #business.claim");
  EXPECT_TRUE(waitForScreen("\"发送成功\"")) << program->screen();
  run("wait 3");
  run("tap #business.claim");
  EXPECT_TRUE(waitForScreen("\"您已领取过该商户的礼券\"")) << program->screen();

  // The room of the rolling messages is the program's own room of that id.
  run("wait 3");
  printed = run("tap #business.chat");
  EXPECT_FALSE(shows(printed, "服务端异常")) << printed;
  EXPECT_FALSE(shows(printed, "网络连接失败")) << printed;
  EXPECT_FALSE(shows(printed, "#business.chat")) << printed;
  // The user joined at the page's link: the four who wrote in the room and the user.
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)(5)\"")) << "the room's title\n" << printed;
  run("back");

  // Another store from the other shops: the tab shows it with its own coupon.
  ASSERT_TRUE(waitForScreen("#business.otherShops")) << program->screen();
  run("tap #business.otherShops");
  ASSERT_TRUE(waitForScreen("\"湘味小馆\"")) << program->screen();
  // Its room's members as the messaging service holds them: the one who wrote in it.
  EXPECT_TRUE(shows(program->screen(), "\"成员:1人\"")) << program->screen();
  run("tap 湘味小馆");
  ASSERT_TRUE(waitForScreen("\"午市套餐立减5元\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"64\"")) << program->screen();
}

// The strip of rolling messages and the room are one room: the strip rolls what the messaging service holds of the
// room, its first history and then what the user and the others said in it.
TEST_F(ProgramBusinessTabTest, TheStripRollsWhatTheRoomHolds) {
  start();
  ASSERT_TRUE(waitForScreen("\"今天的耶加雪菲很赞，推荐！\"")) << program->screen();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  run("type #inputBar.text 今天有什么推荐？");
  run("return #inputBar.text");
  run("peer u-2001 say g-1001 新豆子到了");
  run("back");
  // Another store and back to the router's merchant: the tab asks for the room's messages again.
  run("tap #business.otherShops");
  run("wait 2");
  run("tap 湘味小馆");
  ASSERT_TRUE(waitForScreen("\"剁椒鱼头果然名不虚传\"")) << program->screen();
  run("tap #business.otherShops");
  run("wait 2");
  run("tap #nearBusiness.location");
  for (const char* said : {"\"今天有什么推荐？\"", "\"新豆子到了\"", "\"今天的耶加雪菲很赞，推荐！\""}) {
    EXPECT_TRUE(waitForScreen(said)) << said << "\n" << program->screen();
  }
}

}  // namespace
