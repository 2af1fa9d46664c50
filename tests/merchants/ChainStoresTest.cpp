// The chain stores against a fake app server that answers the brand configuration: the request, the chooser's
// columns and marker, a brand opening its store list once per tap, and the failure prompt with its retry.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "merchants/ChainDetailCell.h"
#include "merchants/ChainStoresViewController.h"
#include "merchants/ChainTapCell.h"
#include "merchants/ItemSelectView.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantSite.h"
#include "merchants/StroesListController.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::Reply;

namespace {

// UiTest provides the app loop and the window; the backend here answers the brand request and the
// store list pages.
class ChainStoresTest : public velmo_test::UiTest {
 protected:
  ChainStoresTest() {
    velmo_test::serveMerchantsFrom(backend);
    // Any store list page gets a small HTML page, so a brand tap has something to load, and
    // requestsTo counts the loads per brand id.
    backend.onPrefix("GET", "/Store/s_list/", Reply::text("<html><title>门店</title></html>"));
  }

  static Reply chainStoresReply(const Json& categories) {
    // Categories go under data, and their count goes as a string under totalCount.
    return Reply::json(Json({{"data", categories}, {"totalCount", std::to_string(categories.size())}}).dump());
  }
  static Json chainStoresThreeCategories() {
    // c1 has one brand and c2 has two. c3 has a brand with a numeric id, one without an id and a
    // plain string. c4 has no brand list at all.
    return Json::parse(R"([
      {"id":"c1","text":"咖啡","brandlist":[{"id":"b1","name":"Velmo咖啡","img":""}]},
      {"id":"c2","text":"美食","brandlist":[{"id":"b2","name":"湘味小馆"},{"id":"b3","name":"粤海茶餐厅"}]},
      {"id":"c3","text":"休闲","brandlist":[{"id":4,"name":"书香阁"},{"name":"无名"},"坏的"]},
      {"id":"c4","text":"空"}
    ])");
  }

  // Lets the replies on their way land and the loading HUD's fading end.
  void settle() {
    app.runUntilIdle();
    // Runs until the HTTP client has no transfer left, so a reply still travelling is not missed
    // by the idle run after it.
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
    app.advance(1s);
    app.runUntilIdle();
  }
  void show() {
    screen = std::make_shared<ChainStoresViewController>();
    screen->setTitle("连锁");
    // The screen sits over a blank root controller, so a brand tap makes the third controller on
    // the stack.
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    settle();
  }
  std::vector<std::string> brandNames() const {
    std::vector<std::string> names;
    auto& table = *screen->itemSelectView()->rightTableView();
    for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
      // A row that is not a brand cell reads as "(none)".
      auto cell = std::dynamic_pointer_cast<ChainDetailCell>(table.cellForRowAtIndexPath({0, row}));
      names.push_back(cell ? cell->nameLabel()->text() : "(none)");
    }
    return names;
  }
  // The category rows that show the marker, and whether each row's background says the same.
  std::vector<long> markedCategories() const {
    std::vector<long> marked;
    auto& table = *screen->itemSelectView()->leftTableView();
    for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<ChainTapCell>(table.cellForRowAtIndexPath({0, row}));
      if (!cell) continue;
      const bool white = cell->contentView()->backgroundColor() == ui::Color::whiteColor();
      // Each row's marker and its white background must agree, row by row.
      EXPECT_EQ(white, !cell->orangeImage()->isHidden()) << row;
      if (!cell->orangeImage()->isHidden()) marked.push_back(row);
    }
    return marked;
  }
  size_t choosersOnScreen() const {
    size_t count = 0;
    // Counts choosers among the screen's direct subviews, so a retry that left the old chooser in
    // place would count 2.
    for (const auto& view : screen->view()->subviews())
      count += std::dynamic_pointer_cast<ItemSelectView>(view) ? 1 : 0;
    return count;
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<ChainStoresViewController> screen;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(ChainStoresTest, TheChooserListsTheChosenCategorysBrandsAndMovesItsMarker) {
  backend.on("POST", "/api/category/brand", chainStoresReply(chainStoresThreeCategories()));
  show();
  const auto asked = backend.requestsTo("/api/category/brand");
  ASSERT_EQ(asked.size(), 1u);
  // Brands are asked for with ctype 1.
  EXPECT_EQ(asked[0].formValue("ctype"), "1");
  // No loading HUD is left after settling, and no prompt shows on success.
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*screen->view()).empty());
  EXPECT_TRUE(screen->promptView()->isHidden());

  auto chooser = screen->itemSelectView();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->frame(), ui::Rect(0, 0, 320, 568 - 64)) << "whatever frame it was given";
  // The left column is 106 points wide and the right 214, together the full 320, both 504 high.
  EXPECT_EQ(chooser->leftTableView()->frame(), ui::Rect(0, 0, 106, 504));
  EXPECT_EQ(chooser->rightTableView()->frame(), ui::Rect(106, 0, 214, 504));
  EXPECT_EQ(chooser->leftTableView()->tag(), 101);
  EXPECT_EQ(chooser->rightTableView()->tag(), 102);
  // No brand is chosen yet, and the first category starts marked with its brand listed.
  EXPECT_EQ(chooser->rightSelect(), -1);
  EXPECT_EQ(markedCategories(), std::vector<long>{0});
  EXPECT_EQ(brandNames(), std::vector<std::string>{"Velmo咖啡"});

  ASSERT_ACTS(ui::selectRow(*chooser->leftTableView(), {0, 2}));
  EXPECT_EQ(chooser->leftSelect(), 2);
  EXPECT_EQ(markedCategories(), std::vector<long>{2});
  // The numeric id still shows its name, the brand without an id shows its name, and the plain
  // string shows nothing.
  EXPECT_EQ(brandNames(), (std::vector<std::string>{"书香阁", "无名", ""})) << "entries that are no brand show nothing";

  ASSERT_ACTS(ui::selectRow(*chooser->leftTableView(), {0, 3}));
  EXPECT_TRUE(brandNames().empty()) << "a category without brands";
  ASSERT_ACTS(ui::selectRow(*chooser->leftTableView(), {0, 3}));
  EXPECT_EQ(chooser->leftSelect(), 3) << "the chosen row again changes nothing";
  EXPECT_EQ(backend.requestsTo("/api/category/brand").size(), 1u) << "the brands are asked for once";
}

TEST_F(ChainStoresTest, EveryTapOnABrandOpensItsStoreList) {
  backend.on("POST", "/api/category/brand", chainStoresReply(chainStoresThreeCategories()));
  show();
  auto chooser = screen->itemSelectView();
  ASSERT_TRUE(chooser);
  // 美食's second brand is 粤海茶餐厅, id b3.
  ASSERT_ACTS(ui::selectRow(*chooser->leftTableView(), {0, 1}));
  // Two taps on the same brand must each push a new store list and load it again.
  for (int tap = 0; tap < 2; ++tap) {
    ASSERT_ACTS(ui::selectRow(*chooser->rightTableView(), {0, 1}));
    EXPECT_EQ(chooser->rightSelect(), 1);
    app.advance(1s);
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 3u) << "tap " << tap;
    auto stores = std::dynamic_pointer_cast<StroesListController>(navigation->topViewController());
    ASSERT_TRUE(stores);
    EXPECT_EQ(backend.requestsTo("/Store/s_list/b3").size(), static_cast<size_t>(tap) + 1);
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
  EXPECT_EQ(backend.requestsTo("/Store/s_list/b3").size(), 2u);

  // A brand whose id is a number opens it by its digits.
  ASSERT_ACTS(ui::selectRow(*chooser->leftTableView(), {0, 2}));
  // The first brand of 休闲 has the numeric id 4, so its list loads from /Store/s_list/4.
  ASSERT_ACTS(ui::selectRow(*chooser->rightTableView(), {0, 0}));
  app.advance(1s);
  settle();
  auto stores = std::dynamic_pointer_cast<StroesListController>(navigation->topViewController());
  ASSERT_TRUE(stores);
  EXPECT_EQ(backend.requestsTo("/Store/s_list/4").size(), 1u);

  // A brand without an id, and an entry that is no brand at all, open nothing.
  navigation->popViewControllerAnimated(false);
  app.runUntilIdle();
  // Counts every request so far, so any load caused by the two taps would show.
  const size_t pagesAsked = backend.requests().size();
  // Row 1 is the brand without an id, and row 2 is the plain string.
  for (long row : {1, 2}) {
    ASSERT_ACTS(ui::selectRow(*chooser->rightTableView(), {0, row}));
    app.advance(1s);
    settle();
    EXPECT_EQ(navigation->topViewController(), screen) << "row " << row;
  }
  EXPECT_EQ(backend.requests().size(), pagesAsked) << "no store list is asked for";
}

TEST_F(ChainStoresTest, AFailureOffersTheRetryAndASuccessfulRetryShowsOneChooser) {
  // Replies go in order: a 503, then the four categories, then an empty list.
  backend.on("POST", "/api/category/brand",
             std::vector<Reply>{Reply::text("busy", 503), chainStoresReply(chainStoresThreeCategories()),
                                chainStoresReply(Json::array())});
  show();
  // The failure shows the prompt in place of a chooser.
  EXPECT_FALSE(screen->itemSelectView());
  ASSERT_FALSE(screen->promptView()->isHidden());
  EXPECT_EQ(screen->promptView()->frame(), ui::Rect(60, 142, 200, 132));
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "加载异常，请重试");
  EXPECT_EQ(screen->promptView()->highlightedText(), "重试");
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*screen->view()).empty());

  // The prompt's button retries and gets the second reply.
  ASSERT_ACTS(ui::tap(*screen->promptView()->actionButton()));
  settle();
  ASSERT_TRUE(screen->itemSelectView());
  EXPECT_TRUE(screen->promptView()->isHidden());
  EXPECT_EQ(choosersOnScreen(), 1u);
  // All four categories are kept, including the one without brands.
  EXPECT_EQ(screen->firstSectionArray().size(), 4u);

  // An empty reply gives an empty chooser, in place of the one there was, and no prompt.
  screen->retryFetchingData();
  settle();
  EXPECT_EQ(choosersOnScreen(), 1u);
  EXPECT_EQ(screen->itemSelectView()->leftTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(screen->itemSelectView()->rightTableView()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(screen->promptView()->isHidden());

  // Without a network the prompt says so.
  NetworkStatus::set(NetworkStatus::kNone);
  screen->retryFetchingData();
  settle();
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "无网络，请重试");
  // Without a network, the prompt's image changes along with its text.
  EXPECT_EQ(screen->promptView()->imageView()->image()->name(), "no_network");
}

}  // namespace
