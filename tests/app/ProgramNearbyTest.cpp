#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"

namespace {

// The `velmo` program's 周边 tab against its embedded development server: the device's address over the demo
// tiles, the chain stores down to a store's page, a coming-soon tile and the category list.
class ProgramNearbyTest : public velmo_test::ProgramFixture {
 protected:
  ProgramNearbyTest() { seenTheGuide(); }
};

TEST_F(ProgramNearbyTest, TheNearbyTabLeadsToTheChainStoresAStorePageAndTheCategoryList) {
  start();
  run("tap 周边");
  ASSERT_TRUE(waitForScreen("\"当前位置：深圳市南山区科技园科苑路15号\"")) << program->screen();
  std::string screen = program->screen();
  for (const char* text : {"\"美食\"", "\"连锁\"", "\"酒店\"", "\"超市\"", "#nearby.search", "#nearby.tile.6"}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }

  run("tap 连锁");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡\"")) << program->screen();
  run("tap 美食");
  ASSERT_TRUE(waitForScreen("\"粤海茶餐厅\"")) << program->screen();
  run("tap 湘味小馆");
  ASSERT_TRUE(waitForScreen("\"湘味小馆门店\"")) << program->screen();
  const std::string printed = run("link 湘味小馆");
  EXPECT_TRUE(shows(printed, "[到店导航]")) << "the store's page\n" << printed;
  run("back");
  run("back");
  run("back");
  ASSERT_TRUE(waitForScreen("#nearby.tile.0")) << program->screen();

  run("tap 酒店");
  EXPECT_TRUE(waitForScreen("\"正在招商中，敬请期待\"")) << program->screen();
  run("back");

  // The food tile's list holds the food stores around the device only, three to a page.
  run("tap 美食");
  EXPECT_TRUE(waitForScreen("\"老广早茶\"")) << "the category list's stores\n" << program->screen();
  std::string list = program->screen();
  for (const char* food : {"\"湘味小馆\"", "\"潮汕牛肉火锅\""}) EXPECT_TRUE(shows(list, food)) << food << "\n" << list;
  for (const char* other : {"轻氧健身", "Velmo咖啡", "书香阁"}) EXPECT_FALSE(shows(list, other)) << other << "\n" << list;
  run("swipe up");
  EXPECT_TRUE(waitForScreen("\"渔港海鲜酒家\"")) << "the next page\n" << program->screen();
  EXPECT_FALSE(shows(program->screen(), "轻氧健身")) << program->screen();
  run("back");
  run("tap #nearby.search");
  EXPECT_TRUE(waitForScreen("#search.field")) << "the merchant search\n" << program->screen();
}

// The food list takes the widest of the distances the search keeps on the phone as its range: the same food stores
// around the device show before the tour's search step and after it (with 3 km the widest, one store did).
TEST_F(ProgramNearbyTest, TheFoodListShowsTheSameStoresAfterASearchAsBefore) {
  start();
  run("tap 周边");
  ASSERT_TRUE(waitForScreen("#nearby.tile.0")) << program->screen();
  const auto foodListShowsItsFirstPage = [&](const char* when) {
    run("tap 美食");
    EXPECT_TRUE(waitForScreen("\"老广早茶\"")) << when << "\n" << program->screen();
    const std::string list = program->screen();
    for (const char* food : {"\"湘味小馆\"", "\"潮汕牛肉火锅\""}) {
      EXPECT_TRUE(shows(list, food)) << when << ": " << food << "\n" << list;
    }
    run("back");
  };
  foodListShowsItsFirstPage("a fresh phone");
  run("tap #nearby.search");
  run("type #search.field 咖啡");
  run("return #search.field");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)\"")) << program->screen();
  run("back");
  foodListShowsItsFirstPage("after a search");
}

}  // namespace
