// The nearby home against a fake app server that answers its home configuration: the address line from the
// location manager and its notifications, the tiles' geometry and colours, what a tile opens by its target, the
// empty and failure prompts with the retry, the search button, and the coming-soon list.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/ColorChange.h"
#include "Utils/NotificationNames.h"
#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/ChainStoresViewController.h"
#include "merchants/DevelopmentController.h"
#include "merchants/MainViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/NearbyHomeViewController.h"
#include "merchants/NearbySearchController.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/location/MapEngine.h"
#include "platform/net/HttpClient.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::Reply;

namespace {

// Each test builds its own home screen through show(), after serveTiles has chosen what the fake
// app server answers to the home request. The frames asserted below work in a 320 by 568 point
// screen.
class NearbyHomeTest : public velmo_test::UiTest {
 protected:
  // Both base URLs point at the fake backend, so the requests of the home and of the screens it
  // opens land there. The network status starts as WiFi; the failure test changes it and then sets
  // it back.
  NearbyHomeTest() {
    setUpMerchantLibrary();
    auto& settings = platform::Settings::shared();
    settings.override("APP_SERVER_BASE_URL", backend.baseUrl());
    settings.override("MERCHANT_SITE_URL", backend.baseUrl());
    NetworkStatus::set(NetworkStatus::kWiFi);
    // Whatever the screens a tile opens ask for, they get an answer; these tests look at the home only.
    backend.onPrefix("POST", "/api/", Reply::json(R"({"data":[]})"));
    // Any GET gets a small HTML page, so pages loaded from the merchant site URL are answered too.
    backend.onPrefix("GET", "/", Reply::text("<html><title>页</title></html>"));
  }

  // Builds one tile of the home reply, with id and text both taken from the text and an empty
  // logo. A null target leaves the "target" key out altogether, which is a different case from an
  // empty target string. The colour defaults to "FE6600" without a hash.
  static Json nearbyHomeTile(const std::string& text, std::optional<std::string> target,
                             const std::string& color = "FE6600") {
    Json tile = {{"id", text}, {"text", text}, {"color", color}, {"logo", ""}};
    if (target) tile["target"] = *target;
    return tile;
  }
  // totalCount is sent as "0" whatever the number of tiles. The grid test still expects every
  // tile, up to the cap, to be built.
  void serveTiles(const Json& tiles) {
    backend.on("POST", "/api/category/home", Reply::json(Json({{"data", tiles}, {"totalCount", "0"}}).dump()));
  }

  // Lets the replies on their way land and the loading HUD's fading end.
  void settle() {
    app.runUntilIdle();
    // A reply may land only after several turns of the loop, so the wait is on the count of
    // transfers in flight rather than on a fixed time. If that count never reaches zero, the
    // assertion fails and ends this helper.
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
    app.advance(1s);
    app.runUntilIdle();
  }
  // Makes a fresh home through the screen registry by name, replacing any earlier one. A test can
  // therefore call serveTiles and show() again to rebuild the screen against a new reply.
  void show() {
    home =
        std::dynamic_pointer_cast<NearbyHomeViewController>(ScreenRegistry::shared().make("NearbyHomeViewController"));
    ASSERT_TRUE(home);
    navigation = std::make_shared<ui::NavigationController>(home);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    settle();
  }
  // Looks the button up by the accessibility id "nearby.tile.<index>", and only inside the back
  // scroll view. A null result means no such tile was built.
  std::shared_ptr<ui::Button> tileButton(long index) const {
    return std::dynamic_pointer_cast<ui::Button>(
        ui::findByAccessibilityId("nearby.tile." + std::to_string(index), home->backScrollView().get()));
  }
  // Taps the tile and lets the push end; the screen on top afterwards.
  std::shared_ptr<ui::ViewController> tapTile(long index) {
    auto button = tileButton(index);
    EXPECT_TRUE(button) << index;
    // A missing button has already failed the test; returning null keeps the caller's casts and
    // comparisons off it.
    if (!button) return nullptr;
    EXPECT_ACTS(ui::tap(*button));
    // The push is animated, so a second passes before topViewController is read.
    app.advance(1s);
    settle();
    return navigation->topViewController();
  }
  void backToHome() {
    // Popping without animation puts the home back on top at once. The next tapTile then starts
    // from the home, and a tap that opens nothing compares equal to it.
    navigation->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
  }

  // The backend lives for the whole test, while home and navigation are replaced on each show().
  velmo_test::FakeBackend backend;
  std::shared_ptr<NearbyHomeViewController> home;
  std::shared_ptr<ui::NavigationController> navigation;
};

// Tile 0 is the wide head tile; the others fill three-column rows from y 114, each 94 high and 103
// apart. The content height is the last row's top plus 94 plus a 10 margin. For 7 tiles, tiles 1
// to 6 fill two rows: 217 + 94 + 10 = 321. For 8 tiles, the seventh grid tile opens a third row at
// 320, giving 424. With 2 or 4 tiles there is a single grid row, ending at 114 + 94 + 10 = 218.
TEST_F(NearbyHomeTest, TheTilesTakeTheirPlacesInTheGridAndTheScrollViewFitsThem) {
  struct Case {
    size_t tiles;
    double contentHeight;
  };
  for (const Case& c : {Case{1, 114}, Case{2, 218}, Case{4, 218}, Case{7, 321}, Case{8, 424}}) {
    SCOPED_TRACE(c.tiles);
    Json tiles = Json::array();
    for (size_t i = 0; i < c.tiles; ++i) tiles.push_back(nearbyHomeTile("类" + std::to_string(i), "9"));
    serveTiles(tiles);
    show();
    ASSERT_EQ(home->tileViews().size(), c.tiles);
    // The head tile keeps the same frame whatever the number of tiles.
    EXPECT_EQ(home->tileViews()[0]->frame(), ui::Rect(10, 10, 300, 94));
    EXPECT_EQ(home->backScrollView()->contentSize(), ui::Size(320, c.contentHeight));
    // Once there is at least one tile, the prompt view stays hidden.
    EXPECT_TRUE(home->promptView()->isHidden());
  }
  // The last case's grid: three columns 103 points apart, rows at 114, 217 and 320.
  const std::vector<ui::Rect> grid = {{10, 114, 94, 94},  {113, 114, 94, 94}, {216, 114, 94, 94}, {10, 217, 94, 94},
                                      {113, 217, 94, 94}, {216, 217, 94, 94}, {10, 320, 94, 94}};
  // Tile i sits at grid position i − 1, and gridTileFrame(i) must give the same frame, so the
  // layout and the static helper agree. Each tile's button carries tag 100 + i.
  for (size_t i = 1; i < 8; ++i) {
    EXPECT_EQ(home->tileViews()[i]->frame(), grid[i - 1]) << i;
    EXPECT_EQ(home->tileViews()[i]->frame(), NearbyHomeViewController::gridTileFrame(static_cast<long>(i)));
    auto button = tileButton(static_cast<long>(i));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), 100 + static_cast<long>(i));
    EXPECT_EQ(button->frame(), ui::Rect(0, 0, 94, 94)) << "the button covers its tile";
  }
  // The scroll view starts 44 points down, and its height is 568 − 64 − 44 − 49 = 411 points
  // whatever the tiles.
  EXPECT_EQ(home->backScrollView()->frame(), ui::Rect(0, 44, 320, 568 - 64 - 44 - 49));

  // A reply of more tiles than a screen can use builds the first hundred.
  Json many = Json::array();
  for (int i = 0; i < 150; ++i) many.push_back(nearbyHomeTile("类", "9"));
  serveTiles(many);
  show();
  EXPECT_EQ(home->tileViews().size(), NearbyHomeViewController::kMaxTiles);
  // A hundred tiles are the head tile plus 99 grid tiles in 33 rows. The last row's top is
  // therefore 114 + 32 × 103, and the height adds that row's 94 and the 10 margin.
  EXPECT_EQ(home->backScrollView()->contentSize().height, 32 * 103 + 114 + 94 + 10);
}

TEST_F(NearbyHomeTest, AGridTileShowsItsTitleIconAndColourAndTheHeadTileCentresThem) {
  // The three colour strings cover a leading hash, an empty string and a plain hex value.
  serveTiles(Json::array(
      {nearbyHomeTile("美食", "1", "#FE6600"), nearbyHomeTile("连锁", "0", ""), nearbyHomeTile("酒店", "", "3399FF")}));
  show();
  ASSERT_EQ(home->tileViews().size(), 3u);
  // The hash is ignored: "#FE6600" gives the same colour as "FE6600" would.
  EXPECT_EQ(home->tileViews()[0]->backgroundColor(), ui::Color::rgb255(0xFE, 0x66, 0x00));
  EXPECT_EQ(home->tileViews()[1]->backgroundColor(), ColorChange::getColor("")) << "no colour: the fallback green";
  EXPECT_EQ(home->tileViews()[2]->backgroundColor(), ui::Color::rgb255(0x33, 0x99, 0xFF));

  // Returns the first Label among the tile's direct subviews, or null when there is none; iconOf
  // does the same for the first ImageView.
  auto labelOf = [](const ui::View& tile) {
    for (const auto& view : tile.subviews()) {
      if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) return label;
    }
    return std::shared_ptr<ui::Label>();
  };
  auto iconOf = [](const ui::View& tile) {
    for (const auto& view : tile.subviews()) {
      if (auto icon = std::dynamic_pointer_cast<ui::ImageView>(view)) return icon;
    }
    return std::shared_ptr<ui::ImageView>();
  };
  auto gridTitle = labelOf(*home->tileViews()[2]);
  ASSERT_TRUE(gridTitle);
  EXPECT_EQ(gridTitle->text(), "酒店");
  // A grid tile puts its 14-point title at the top left, 10 points in. Its 48-point icon sits 36
  // points in, so the icon ends 10 points from the bottom-right corner of the 94-point tile.
  EXPECT_EQ(gridTitle->frame(), ui::Rect(10, 10, 73, 18));
  EXPECT_EQ(gridTitle->font().pointSize, 14);
  EXPECT_EQ(iconOf(*home->tileViews()[2])->frame(), ui::Rect(36, 36, 48, 48));

  // The head tile: W = the title's width in 21 points (two CJK characters) + 64, the icon at (300 − W) / 2.
  auto headTitle = labelOf(*home->tileViews()[0]);
  ASSERT_TRUE(headTitle);
  EXPECT_EQ(headTitle->font().pointSize, 21);
  const double width = NearbyHomeViewController::lableSize("美食", ui::Font::systemFont(21));
  EXPECT_EQ(width, 42 + 64);
  // With W = 106, the icon goes at x = (300 − 106) / 2 = 97. The title follows after a 16-point
  // gap, at 97 + 48 + 16 = 161, and is W wide.
  EXPECT_EQ(iconOf(*home->tileViews()[0])->frame(), ui::Rect((300 - width) / 2, 23, 48, 48));
  EXPECT_EQ(headTitle->frame(), ui::Rect((300 - width) / 2 + 48 + 16, 29, width, 36));
  // A long title is broken at any character within 160 points, and only its first line fits in 36 points.
  EXPECT_EQ(NearbyHomeViewController::lableSize("特别特别特别特别特别特别长的类别名称", ui::Font::systemFont(21)),
            7 * 21 + 64);
  // The eighteen-character title fits seven 21-point characters in 160 points: seven take 147,
  // eight would take 168. That gives 7 × 21 + 64 = 211, while an empty title leaves just the 64.
  EXPECT_EQ(NearbyHomeViewController::lableSize("", ui::Font::systemFont(21)), 64);
}

TEST_F(NearbyHomeTest, ATileOpensWhatItsTargetNamesWhateverItsText) {
  // No tile's text matches the screen it opens, so each screen's title can only come from its
  // target. Tiles 0 to 8 have the targets "1", "0", "2", a word, an empty string, none, a number
  // with a leading space and zero, none again, and "-1".
  serveTiles(
      Json::array({nearbyHomeTile("饮品", "1"), nearbyHomeTile("品牌", "0"), nearbyHomeTile("甜点", "2"),
                   nearbyHomeTile("连锁店", "chain"), nearbyHomeTile("空", ""), nearbyHomeTile("无", std::nullopt),
                   nearbyHomeTile("零一", " 01"), nearbyHomeTile("收藏", std::nullopt), nearbyHomeTile("负一", "-1")}));
  show();

  auto list = std::dynamic_pointer_cast<MainViewController>(tapTile(0));
  ASSERT_TRUE(list) << "target 1: the category merchant list";
  // The list's title comes from the target, not from the tile's text "饮品".
  EXPECT_EQ(list->title(), "美食");
  backToHome();

  // Target "0" and the digit-less "chain" both open the chain stores, titled from the target as
  // well.
  for (long index : {1L, 3L}) {
    auto chain = std::dynamic_pointer_cast<ChainStoresViewController>(tapTile(index));
    ASSERT_TRUE(chain) << "target 0, or a word without digits: the chain stores; tile " << index;
    EXPECT_EQ(chain->title(), "连锁");
    backToHome();
  }

  for (long index : {2L, 8L}) {
    // Targets "2" and "-1" leave the home on top.
    EXPECT_EQ(tapTile(index), home) << "another value opens nothing; tile " << index;
  }

  auto one = std::dynamic_pointer_cast<MainViewController>(tapTile(6));
  EXPECT_TRUE(one) << "\" 01\" reads as 1";
  backToHome();

  struct ComingSoon {
    long index;
    std::string title;
    std::string notice;
  };
  // Tiles without a usable target open a DevelopmentController whose type is the tile's index.
  // Cases 4, 5 and 7 show that the title and the notice are both chosen by that index.
  for (const ComingSoon& c :
       {ComingSoon{4, "KTV", "正在招商中，敬请期待"}, ComingSoon{5, "商场", "正在招商中，敬请期待"},
        ComingSoon{7, "我的收藏", "您还没有收藏记录"}}) {
    SCOPED_TRACE(c.index);
    auto soon = std::dynamic_pointer_cast<DevelopmentController>(tapTile(c.index));
    ASSERT_TRUE(soon) << "no target: the coming-soon list";
    EXPECT_EQ(soon->type(), c.index);
    EXPECT_EQ(soon->title(), c.title);
    // The notice appears only some time after the list shows, hence the layout and the two-second
    // advance before its text is read.
    window->layoutIfNeeded();
    app.advance(2s);
    app.runUntilIdle();
    EXPECT_EQ(soon->customPromptView()->tipLabel()->text(), c.notice);
    backToHome();
  }
}

TEST_F(NearbyHomeTest, TheFirstTwoTilesWithoutATargetOpenAComingSoonListWithoutTitle) {
  serveTiles(Json::array({nearbyHomeTile("甲", ""), nearbyHomeTile("乙", std::nullopt)}));
  show();
  for (long index : {0L, 1L}) {
    auto soon = std::dynamic_pointer_cast<DevelopmentController>(tapTile(index));
    ASSERT_TRUE(soon) << index;
    // Types 0 and 1 have no title of their own, which shows as an empty title, and they get the
    // default notice.
    EXPECT_EQ(soon->title(), "");
    window->layoutIfNeeded();
    app.advance(2s);
    app.runUntilIdle();
    EXPECT_EQ(soon->customPromptView()->tipLabel()->text(), "正在招商中，敬请期待");
    backToHome();
  }
}

TEST_F(NearbyHomeTest, AReplyWithoutTilesSaysSoAndOffersNoRetry) {
  serveTiles(Json::array());
  show();
  EXPECT_TRUE(home->tileViews().empty());
  ASSERT_FALSE(home->promptView()->isHidden());
  EXPECT_EQ(home->promptView()->tipLabel()->text(), "暂无推荐信息");
  EXPECT_EQ(home->promptView()->highlightedText(), "");
  // An empty reply uses the cloud image with no highlighted action, unlike a failure.
  EXPECT_EQ(home->promptView()->imageView()->image()->name(), "cloud");
  home->retryFetchingData();
  settle();
  EXPECT_EQ(backend.requestsTo("/api/category/home").size(), 1u) << "nothing to retry";
  // No loading HUD is left on the home's view either.
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*home->view()).empty());
}

TEST_F(NearbyHomeTest, AFailureOffersTheRetryThatLoadsTheTilesOnceTheNetworkIsBack) {
  struct Case {
    int network;
    std::string text;
    std::string image;
  };
  for (const Case& c : {Case{NetworkStatus::kWiFi, "加载异常，请重试", "cloud"},
                        Case{NetworkStatus::kNone, "无网络，请重试", "no_network"}}) {
    SCOPED_TRACE(c.text);
    // Each pass resets the backend and then makes the home request fail with 503.
    backend.clear();
    backend.on("POST", "/api/category/home", Reply::text("busy", 503));
    NetworkStatus::set(c.network);
    // With no network the app server is not even asked.
    show();
    EXPECT_TRUE(home->tileViews().empty());
    ASSERT_FALSE(home->promptView()->isHidden());
    EXPECT_EQ(home->promptView()->tipLabel()->text(), c.text);
    EXPECT_EQ(home->promptView()->highlightedText(), "重试");
    EXPECT_EQ(home->promptView()->imageView()->image()->name(), c.image);
    EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*home->view()).empty()) << "the loading HUD is gone";

    // The network and a tile reply are restored before the tap. The retry through the prompt's
    // action button must then load the tiles and hide the prompt.
    NetworkStatus::set(NetworkStatus::kWiFi);
    serveTiles(Json::array({nearbyHomeTile("美食", "1"), nearbyHomeTile("连锁", "0")}));
    ASSERT_ACTS(ui::tap(*home->promptView()->actionButton()));
    settle();
    EXPECT_EQ(home->tileViews().size(), 2u);
    EXPECT_TRUE(home->promptView()->isHidden());
  }
}

TEST_F(NearbyHomeTest, AFailedRequestLeavesTheTilesThereAre) {
  serveTiles(Json::array({nearbyHomeTile("美食", "1")}));
  show();
  ASSERT_EQ(home->tileViews().size(), 1u);
  // The home path now answers 503, so the direct getHomePageData below fails right after a
  // success.
  backend.on("POST", "/api/category/home", Reply::text("busy", 503));
  home->getHomePageData();
  settle();
  EXPECT_EQ(home->tileViews().size(), 1u);
  // The old tile is still drawn in the scroll view.
  EXPECT_EQ(home->tileViews()[0]->superview(), home->backScrollView());
  // A retry that succeeds draws the new tiles instead of the old ones, not over them.
  serveTiles(Json::array({nearbyHomeTile("甲", "1"), nearbyHomeTile("乙", "0")}));
  home->retryFetchingData();
  settle();
  // Counts the scroll view's subviews that are current tile views. Exactly two, together with no
  // view showing the old title, shows that the old tile was taken off rather than kept under the
  // new ones.
  size_t onScreen = 0;
  for (const auto& view : home->backScrollView()->subviews()) {
    for (const auto& tile : home->tileViews()) onScreen += view == tile ? 1 : 0;
  }
  EXPECT_EQ(onScreen, 2u);
  EXPECT_EQ(ui::findAllByText("美食", home->backScrollView().get()).size(), 0u);
}

TEST_F(NearbyHomeTest, TheAddressLineFollowsTheLocationManager) {
  // The map engine is started and the location service set up before the device profile supplies a
  // position and one place for the address lookup.
  ASSERT_TRUE(platform::location::MapEngine::shared().start("key"));
  auto& locator = BaiduLocationManager::instance();
  locator.initUserLocationService();
  auto& device = platform::Device::current();
  device.updateProfile([](platform::DeviceProfile& p) {
    p.location.position = platform::GeoCoordinate{22.5405, 113.9432};
    p.location.places = {
        {{22.5405, 113.9432}, "深圳市南山区科苑路15号", "广东省", "深圳市", "南山区", "科苑路", "15号"}};
  });
  serveTiles(Json::array({nearbyHomeTile("美食", "1")}));
  show();
  EXPECT_EQ(home->localLabel()->text(), "定位失败！") << "no locating has succeeded yet";

  EXPECT_ACTS(ui::tap(*home->refreshButton()));
  // The label changes at the tap itself, before any time passes.
  EXPECT_EQ(home->localLabel()->text(), "定位中...");
  app.advance(1s);
  settle();
  // A second later the manager's model holds the address of the device's place, and the label
  // shows that same string.
  ASSERT_FALSE(locator.locationModel()->address.empty());
  EXPECT_EQ(home->localLabel()->text(), "当前位置：" + locator.locationModel()->address);

  // The failure notification rewrites the label directly, with no new locating.
  platform::NotificationCenter::defaultCenter().post(kNotificationGetCurrentLocationFail);
  EXPECT_EQ(home->localLabel()->text(), "获取地址失败！请重新获取！");

  // With location services off the refresh only says so, and no locating starts.
  device.updateProfile([](platform::DeviceProfile& p) {
    p.location.servicesEnabled = false;
    p.location.places.clear();
  });
  // Clearing the model's address first lets the check after the wait prove that no locating ran.
  locator.locationModel()->address.clear();
  EXPECT_ACTS(ui::tap(*home->refreshButton()));
  EXPECT_EQ(home->localLabel()->text(), "定位未开启,请开启定位！");
  app.advance(1s);
  settle();
  EXPECT_EQ(home->localLabel()->text(), "定位未开启,请开启定位！");
  EXPECT_TRUE(locator.locationModel()->address.empty()) << "nothing was located";
  platform::NotificationCenter::defaultCenter().post(kNotificationGetCurrentLocation);
  // Even a success notification leaves the label unchanged while services are off.
  EXPECT_EQ(home->localLabel()->text(), "定位未开启,请开启定位！");
}

TEST_F(NearbyHomeTest, TheSearchButtonOpensTheMerchantSearch) {
  serveTiles(Json::array());
  show();
  ASSERT_TRUE(home->rightButton());
  EXPECT_EQ(home->rightButton()->imageForState(ui::ControlState::Normal)->name(), "icon_nearby_search");
  EXPECT_ACTS(ui::tap(*home->rightButton()));
  // The push is animated, so a second passes before the top screen is read.
  app.advance(1s);
  app.runUntilIdle();
  EXPECT_TRUE(std::dynamic_pointer_cast<NearbySearchController>(navigation->topViewController()));
}

TEST_F(NearbyHomeTest, TheComingSoonListFadesItsNoticeInAfterEachPull) {
  // The controller is built directly rather than through a tile, given type 9, and pushed onto a
  // plain root so it has a back stack.
  auto soon = std::make_shared<DevelopmentController>();
  soon->setType(9);
  soon->setTitle(DevelopmentController::titleForType(9));
  navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(navigation);
  navigation->pushViewController(soon, false);
  window->layoutIfNeeded();
  app.runUntilIdle();
  EXPECT_EQ(soon->title(), "更多");
  const auto& notice = soon->customPromptView();
  EXPECT_TRUE(notice->isHidden()) << "not before half a second";
  // The notice is centred in the 504 points under the bars at (568 − 64 − 144) / 2 = 180 and is
  // 124 high.
  EXPECT_EQ(notice->frame(), ui::Rect(0, (568 - 64 - 144) / 2.0, 320, 124));
  EXPECT_EQ(notice->imageView()->image()->name(), "icon_promptview_merchants");
  // After 600 ms the notice is showing, and a second later its fade-in has reached full alpha.
  app.advance(600ms);
  app.runUntilIdle();
  EXPECT_FALSE(notice->isHidden());
  app.advance(1s);
  app.runUntilIdle();
  EXPECT_EQ(notice->alpha(), 1);
  EXPECT_EQ(notice->tipLabel()->text(), "暂无相关信息");
  EXPECT_EQ(soon->mainTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(soon->mainTableView()->frame(), ui::Rect(0, 0, 320, 568 - 64));

  // Another pull shows the notice again, still without a request.
  notice->tipLabel()->setText("");
  // Blanking the text first means that seeing it again proves the pull set it anew. The request
  // count of zero covers the whole test, the first showing included.
  pull_kit::headerBeginRefreshing(*soon->mainTableView());
  app.advance(2s);
  app.runUntilIdle();
  EXPECT_EQ(notice->tipLabel()->text(), "暂无相关信息");
  EXPECT_EQ(backend.requestCount(), 0u);
  // Type 1 has no title. Types without a notice of their own, such as 42, fall back to the notice
  // that tiles 4 and 5 showed.
  EXPECT_EQ(DevelopmentController::titleForType(1), nullptr);
  EXPECT_STREQ(DevelopmentController::noticeForType(8), "服务圈暂未开放哦");
  EXPECT_STREQ(DevelopmentController::noticeForType(42), "正在招商中，敬请期待");
}

}  // namespace
