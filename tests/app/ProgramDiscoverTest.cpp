#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"

namespace {

using velmo_app::Outcome;

// The `velmo` program's Discover tab and store-list screen run by script against its embedded development
// server: the demo tickets nearest first, the nearby tickets from the WiFi-business tab, and a brand's store
// list whose store page's links open the map, the login and the vouchers.
class ProgramDiscoverTest : public velmo_test::ProgramFixture {
 protected:
  ProgramDiscoverTest() { seenTheGuide(); }
};

TEST_F(ProgramDiscoverTest, TheDiscoverTabShowsTheDemoTicketsAndAStorePageFollowsItsLinks) {
  start();
  run("tap 发现");
  ASSERT_TRUE(waitForScreen("\"2.7km\"")) << program->screen();
  std::string screen = program->screen();
  for (const char* text : {"\"附近商家\"", "\"附近热聊\"", "\"附近礼券\"", "\"全场8折券\"", "\"午市套餐立减5元\"",
                           "\"210m\"", "\"2.7km\"", "#find.more"}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  EXPECT_LT(screen.find("\"全场8折券\""), screen.find("\"午市套餐立减5元\"")) << "nearest first\n" << screen;
  EXPECT_LT(screen.find("\"210m\""), screen.find("\"2.7km\"")) << "nearest first\n" << screen;
  // The last row shows its top alone, above the list's bottom edge: its ticket and count lie below it, out of sight.
  EXPECT_FALSE(shows(screen, "\"会员日满100减20\"")) << screen;
  EXPECT_FALSE(shows(screen, "\"67人已领\"")) << screen;
  EXPECT_TRUE(shows(run("tap 附近热聊"), "\"发现热聊\"")) << "hot-chat discovery";
  // The paged list shows its first page alone, and the screen's text lists that page's rooms alone: a room of every
  // category is a room of its own category's page too.
  ASSERT_TRUE(waitForScreen("\"661m\"")) << program->screen();
  screen = program->screen();
  EXPECT_TRUE(shows(screen, "page 1 of 4")) << screen;
  EXPECT_TRUE(shows(screen, "#hotChats.list.0")) << screen;
  for (const char* hidden : {"#hotChats.list.1", "#hotChats.list.2", "#hotChats.list.3"}) {
    EXPECT_FALSE(shows(screen, hidden)) << hidden << "\n" << screen;
  }
  EXPECT_EQ(screen.find("\"湘味小馆\""), screen.rfind("\"湘味小馆\"")) << screen;
  const std::string room = run("tap 湘味小馆");
  EXPECT_FALSE(shows(room, "views show")) << room;
  EXPECT_TRUE(shows(room, "\"湘味小馆(1)\"")) << room;
  run("back");
  EXPECT_TRUE(shows(run("tap 附近商家"), "\"附近商家\""));
  run("back");

  // The WiFi-business tab's button opens the full list, with its filter bar.
  run("tap 商家");
  ASSERT_TRUE(waitForScreen("#business.nearTickets")) << program->screen();
  run("tap #business.nearTickets");
  ASSERT_TRUE(waitForScreen("\"会员日满100减20\"")) << program->screen();
  screen = program->screen();
  for (const char* text : {"\"附近礼券\"", "\"全部\"", "\"按距离排序\""}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  run("back");

  // A brand's stores in the store-list screen; a store page shows the share button.
  std::string printed = run("stores b1");
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡门店\" #stores.page")) << printed;
  printed = run("link Velmo咖啡(科技园店)");
  EXPECT_TRUE(shows(printed, "[ic_actionbar_share_normal]")) << printed;
  // Its share's outcome is said, once, as the share panel's is.
  run("share apps wechat");
  run("share next success");
  EXPECT_TRUE(shows(run("tap [ic_actionbar_share_normal]"), "\"微信好友\" #share.wechat"));
  printed = run("tap 微信好友");
  printed += run("wait 2");
  const std::string result = "share result: 微信好友 succeeded (type 22, state 1)\n";
  ASSERT_TRUE(shows(printed, result)) << printed;
  EXPECT_EQ(printed.find(result), printed.rfind(result)) << printed;
  printed = run("link 到店导航");
  EXPECT_TRUE(shows(printed, "\"22.54050,113.94320 zoom")) << "the map, at the store\n" << printed;
  EXPECT_TRUE(shows(printed, "#map.pin")) << printed;
  run("back");
  EXPECT_TRUE(shows(run("link 登录领券"), "用户登录"));
  run("back");
  // The vouchers open on the Discover tab, the fourth.
  printed = run("link 查看礼券");
  EXPECT_TRUE(shows(printed, "\"我的礼券\"")) << printed;
  printed = run("back");
  EXPECT_TRUE(shows(printed, "\"附近商家\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"发现\" [tab_find_pressed]")) << printed;
  EXPECT_TRUE(shows(run("help"), "stores BRAND"));
}

// The nearby stores from the Discover tab and the merchant search from the 周边 tab, with the demo world's stores.
TEST_F(ProgramDiscoverTest, TheNearbyStoresAndTheMerchantSearchListTheDemoStores) {
  start();
  run("tap 发现");
  run("tap 附近商家");
  ASSERT_TRUE(waitForScreen("\"128人推荐\"")) << program->screen();
  std::string screen = program->screen();
  for (const char* text : {"\"Velmo咖啡(科技...\"", "\"共3张优惠券\"", "\"湘味小馆\"", "\"轻氧健身\"", "\"暂无优惠券\"",
                           "\"全城\"", "\"全部\"", "\"距离最近\"", "[icon_quan]", "[icon_zeng]"}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  EXPECT_FALSE(shows(screen, "\"书香阁\"")) << "2.6 km away\n" << screen;
  run("tap 全部");
  run("tap 休闲");
  ASSERT_TRUE(waitForScreen("附近暂时没有内容哦")) << "no such store within 1 km\n" << program->screen();
  run("tap 全城");
  EXPECT_TRUE(shows(program->screen(), "\"罗湖区\"")) << "the districts drop down\n" << program->screen();
  run("tap 南山区");
  ASSERT_TRUE(waitForScreen("\"87人推荐\"")) << "the whole district\n" << program->screen();
  // The drop-down slid up behind the bar: the screen's text, like its picture, shows it closed, and a tap on one of
  // its rows says so.
  for (const char* text : {"#stores.areas", "\"罗湖区\"", "\"宝安区\"", "\"龙岗区\""}) {
    EXPECT_FALSE(shows(program->screen(), text)) << text << "\n" << program->screen();
  }
  EXPECT_TRUE(shows(program->screen(), "\"南山区\"")) << "the tab's title\n" << program->screen();
  run("tap 罗湖区", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "\"罗湖区\" is not on screen (outside the screen)")) << err.str();
  // The drop-down's last row lies under the bar itself.
  run("tap 龙岗区", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "\"龙岗区\" is not on screen (under CustomFilterBar")) << err.str();
  EXPECT_TRUE(shows(program->screen(), "\"书香阁\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "\"湘味小馆\"")) << program->screen();
  // The tab's title and the hidden drop-down's row read the same: the tap reaches the one shown.
  EXPECT_FALSE(shows(run("tap 南山区"), "views show")) << out.str();
  EXPECT_TRUE(shows(program->screen(), "#stores.areas")) << "the tab opened again\n" << program->screen();
  run("back");

  run("tap 周边");
  run("open NearbySearchController");
  EXPECT_TRUE(shows(run("return #search.field"), "\"请输入搜索内容\"")) << "nothing typed";
  run("wait 3");
  run("type #search.field 咖啡");
  run("return #search.field");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "\"Velmo咖啡(福田店)\"")) << program->screen();
  run("tap 全城");
  run("tap 福田区");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(福田店)\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "\"罗湖区\"")) << "the drop-down closed\n" << program->screen();
  run("type #search.field 没有这家店");
  run("return #search.field");
  ASSERT_TRUE(waitForScreen("未搜索到相关商户")) << program->screen();
  run("back");
  EXPECT_FALSE(shows(program->screen(), "#search.field")) << program->screen();
}

}  // namespace
