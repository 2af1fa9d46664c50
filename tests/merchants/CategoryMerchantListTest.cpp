// The category merchant list against a fake app server that pages merchants by the list's filters: the first
// request, the filter options kept in the user defaults, paging with empty and failed pages, replies overtaken
// by a reload, the merchant cache as the fallback, the drop-downs, the map button and the rows.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Utils/UserDefaultsUtils.h"
#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "core/storage/DBHelper.h"
#include "merchants/AllShopsMapViewController.h"
#include "merchants/CommendTableViewCell.h"
#include "merchants/FilterOptions.h"
#include "merchants/MainViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantListTest.h"
#include "merchants/PagingGate.h"
#include "merchants/StroesListController.h"
#include "platform/json/Json.h"
#include "platform/location/GeoDistance.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// The device's position in every test here, latitude first: the fixture reports it to the location
// manager and every distance case is measured from it.
constexpr platform::GeoCoordinate kCategoryListFix{22.5405, 113.9432};

// --- The row ------------------------------------------------------------------------------------------------------

TEST(CommendTableViewCellTest, TheServiceScoreGivesHalfStars) {
  // Short aliases for the three star images, so each row of the table below reads as five stars.
  constexpr const char* F = CommendTableViewCell::kFullStar;
  constexpr const char* H = CommendTableViewCell::kHalfStar;
  constexpr const char* E = CommendTableViewCell::kEmptyStar;
  // Scores run from 0 to 50 in steps of 5; each full 10 is a full star and a remaining 5 is a half
  // star. For example, "35" gives three full stars, one half star and one empty star.
  const std::pair<std::optional<std::string>, std::array<std::string, 5>> scores[] = {
      {"0", {E, E, E, E, E}},
      {"5", {H, E, E, E, E}},
      {"10", {F, E, E, E, E}},
      {"15", {F, H, E, E, E}},
      {"20", {F, F, E, E, E}},
      {"25", {F, F, H, E, E}},
      {"30", {F, F, F, E, E}},
      {"35", {F, F, F, H, E}},
      {"40", {F, F, F, F, E}},
      {"45", {F, F, F, F, H}},
      {"50", {F, F, F, F, F}},
      // Anything else is no score of the service: the row shows no rating rather than another row's.
      {"4.5", {E, E, E, E, E}},
      {"55", {E, E, E, E, E}},
      {"12", {E, E, E, E, E}},
      {"-5", {E, E, E, E, E}},
      {"045", {E, E, E, E, E}},
      {"", {E, E, E, E, E}},
      {std::nullopt, {E, E, E, E, E}},
  };
  for (const auto& [score, stars] : scores) {
    // The streamed score names the failing case, and an absent score prints as "(none)".
    EXPECT_EQ(CommendTableViewCell::starImages(score), stars) << score.value_or("(none)");
  }
}

// "longitude,latitude" of the point that far north of the fix.
std::string categoryListGeoNorth(double metres) {
  // Metres along the meridian divided by the earth's radius give radians, and times 180 over pi
  // give degrees of latitude, so only the latitude moves and the point lies due north.
  const double degrees = metres / platform::location::kEarthRadiusMetres * 180 / std::numbers::pi;
  char text[64];
  // Twelve decimals keep the error of the printed degrees far below the half-metre margins the
  // cases rely on. Longitude comes first, the order the row parses.
  std::snprintf(text, sizeof text, "%.12f,%.12f", kCategoryListFix.longitude, kCategoryListFix.latitude + degrees);
  return text;
}

TEST(CommendTableViewCellTest, TheDistanceTextCutsToWholeMetresOrKilometres) {
  struct Case {
    std::optional<std::string> geo;
    std::string text;
  };
  // Below 1000 m the text is whole metres cut down, so 999.9 gives 999m. From 1000 m it is whole
  // kilometres cut down, so 9999 gives 9km and 1000.5 gives 1km. Past 10000 m it is one fixed
  // text. A geo that is not exactly two numbers, longitude then latitude, gives an empty text.
  const Case cases[] = {
      {categoryListGeoNorth(10000.5), "10km以上"},
      {categoryListGeoNorth(9999), "9km"},
      {categoryListGeoNorth(1000.5), "1km"},
      {categoryListGeoNorth(999.9), "999m"},
      {categoryListGeoNorth(0), "0m"},
      {std::nullopt, ""},
      {"113.9432", ""},
      {"113.9432,22.5405,0", ""},
      {"east,22.5405", ""},
      {"113.9432,", ""},
      {"22.5405,113.9432", ""},  // latitude first: no place on the earth
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommendTableViewCell::distanceText(c.geo, kCategoryListFix.latitude, kCategoryListFix.longitude), c.text)
        << c.geo.value_or("(none)");
  }
  // The device latitude is absent here, so even a point 10 m away has no text.
  EXPECT_EQ(CommendTableViewCell::distanceText(categoryListGeoNorth(10), std::nullopt, kCategoryListFix.longitude), "")
      << "without a located device there is no distance";
}

TEST(CommendTableViewCellTest, ARowShowsItsMerchantAndNothingOfTheOneBefore) {
  velmo_test::TestProcess app;
  // The location model is set directly, so the row measures from the fix.
  auto& place = *BaiduLocationManager::instance().locationModel();
  place.latitude = kCategoryListFix.latitude;
  place.longitude = kCategoryListFix.longitude;
  // One row is filled twice, as a table reuses its cells: the second fill must clear whatever the
  // first merchant set.
  CommendTableViewCell row;
  NearbyMerchantsModel first;
  first.sname = "Velmo咖啡(科技园店)";
  first.servicestar = "35";
  first.valuation = "人均36元";
  first.businessCircle = "科技园";
  first.categlory = "咖啡";
  // 1500 m north of the fix cuts down to "1km".
  first.geo = categoryListGeoNorth(1500);
  row.nearbyCellData(first);
  row.setFrame({0, 0, 320, 74});
  row.layoutIfNeeded();
  EXPECT_EQ(row.appName()->text(), "Velmo咖啡(科技园店)");
  // The business circle and the category are joined by three spaces.
  EXPECT_EQ(row.appDescripion()->text(), "科技园   咖啡");
  EXPECT_EQ(row.commentLabel()->text(), "人均36元");
  EXPECT_EQ(row.distanceLabel()->text(), "1km");
  // A score of 35 makes the fourth star, index 3, the half star.
  EXPECT_EQ(row.stars()[3]->image()->name(), CommendTableViewCell::kHalfStar);
  EXPECT_EQ(row.timeLabel()->text(), "");
  // The promotion pictures follow the name, 5 points apart.
  const double nameEnd = row.appName()->frame().maxX();
  EXPECT_LT(nameEnd, 80 + CommendTableViewCell::kMaxNameWidth);
  // Each promotion picture starts 5 points after the end of the view before it, starting from the
  // name's end.
  EXPECT_EQ(row.promotionImage1()->frame().x(), nameEnd + 5);
  EXPECT_EQ(row.promotionImage2()->frame().x(), row.promotionImage1()->frame().maxX() + 5);
  EXPECT_EQ(row.promotionImage3()->frame().x(), row.promotionImage2()->frame().maxX() + 5);

  NearbyMerchantsModel second;
  // Sixty characters are wide enough to pass the name's width cap.
  second.sname = std::string(60, 'W');
  second.categlory = "美食";
  row.nearbyCellData(second);
  row.layoutIfNeeded();
  EXPECT_EQ(row.appName()->frame().width(), CommendTableViewCell::kMaxNameWidth) << "a long name is cut at 200";
  // Without a business circle the description is the category alone, with no separator.
  EXPECT_EQ(row.appDescripion()->text(), "美食");
  // Fields the second merchant lacks come out empty rather than keeping the first merchant's
  // values.
  EXPECT_EQ(row.commentLabel()->text(), "");
  EXPECT_EQ(row.distanceLabel()->text(), "");
  EXPECT_EQ(row.stars()[0]->image()->name(), CommendTableViewCell::kEmptyStar);
}

// --- The list -----------------------------------------------------------------------------------------------------

class CategoryMerchantListTest : public velmo_test::MerchantListTest<MainViewController> {
 protected:
  CategoryMerchantListTest() : MerchantListTest(velmo_test::nearbyFilterConfiguration(), 25) {
    // The nearby table must exist for the merchant cache to be written and read.
    DBHelper::instance().createNearbyTable();
    // The location fix and the located city are set before the screen exists; the city's areas
    // fill the area drop-down.
    BaiduLocationManager::instance().didUpdateUserLocation({kCategoryListFix, {}});
    BaiduLocationManager::instance().takeCityFromLookup("深圳市");
    // The configuration reply passes through the gate under the name "config", which a test can
    // hold.
    serveConfiguration("POST", "/api/category/config", "config");
    backend.on("POST", "/api/storelist", [this](const RecordedRequest& request) {
      // The page number doubles as the gate key, so hold("2") holds only the page 2 reply. A
      // request without a page uses "?".
      const std::string page = request.formValue("page_index").value_or("?");
      // The reply waits here while a test holds this key, which lets a later request overtake it.
      auto lock = gate.enter(page);
      // While failing, every page gets a 503, which the screen treats as a failed page.
      if (gate.failing()) return Reply::text("busy", 503);
      // The merchants of the page are named after the filter they were asked with, so a test can tell which
      // request's reply it shows.
      const std::string filter = request.formValue("district").value_or("") + request.formValue("range").value_or("");
      // A page that is not a number parses as 0, and the index >= 1 test then gives an empty page.
      const long index = std::strtol(page.c_str(), nullptr, 10);
      Json list = Json::array();
      // Page n holds indices (n-1)*10 up to n*10-1, capped at the count. With 25 merchants, page 3
      // holds indices 20 to 24 and page 4 is empty.
      for (long i = (index - 1) * 10; index >= 1 && i < index * 10 && i < count_; ++i) {
        // Each sid is 3000 plus the index, so the fifth row of page 1 is "3004".
        list.push_back({{"sid", std::to_string(3000 + i)},
                        {"sname", filter + "/" + std::to_string(i)},
                        {"servicestar", "45"},
                        {"geo", "113.9451,22.5398"},
                        {"target", backend.baseUrl() + "/Store/Detail2/" + std::to_string(3000 + i)}});
      }
      // totalCount is sent as a string, like every other field.
      return Reply::json(Json({{"data", list}, {"totalCount", std::to_string(count_)}}).dump());
    });
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~CategoryMerchantListTest() override { backend.stop(); }

  void settle() { velmo_test::settleRequests(app); }
  void show(bool waitForReplies = true) {
    // The screen is pushed by its registered name. Passing false to show skips the wait, so a test
    // can hold a reply before it lands.
    push("MainViewController");
    if (waitForReplies) settle();
  }
  // The filters of every merchant request so far, as "page range district sortby" ("-" for one not sent).
  std::vector<std::string> asked() const {
    // A field sent empty shows as '', as when a distance choice clears the district.
    return velmo_test::formFieldsAsked(backend, "/api/storelist", {"page_index", "range", "district", "sortby"});
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> names;
    // Names follow the list's order, and a merchant without a name gives "".
    for (const auto& merchant : screen->appArray()) names.push_back(merchant.sname.value_or(""));
    return names;
  }
  std::string lastToast() const {
    // Gives the newest toast on the window, or "" when there is none.
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? "" : toasts.back()->textLabel()->text();
  }
  static void saveOptions(const char* key, const Json& options) {
    // The options go through the same filter_options conversion into the plist form kept under the
    // key, as if an earlier launch had kept them.
    user_defaults_utils::setObject(filter_options::toPlist(filter_options::fromJson(options)), key);
  }
};

TEST_F(CategoryMerchantListTest, AFirstLaunchAsksWithTheDefaultRangeAndKeepsTheOptionsThatArrive) {
  show();
  EXPECT_EQ(screen->title(), "美食");
  EXPECT_EQ(barTitle(0), "全城");
  EXPECT_EQ(barTitle(1), "推荐排序");
  // With nothing kept yet, page 1 asks for range 10000 and sends neither district nor sort, while
  // the bar reads 全城.
  EXPECT_EQ(asked(), std::vector<std::string>{"1 10000 - -"});
  EXPECT_EQ(screen->appArray().size(), 10u);
  EXPECT_EQ(screen->pageIndex(), 1);
  EXPECT_TRUE(screen->tipsView()->isHidden());
  ASSERT_EQ(screen->sortsArray().size(), 2u);
  // The configuration's options are now kept under these two keys for later launches.
  const auto distances = filter_options::fromPlist(user_defaults_utils::objectForKey("distanceArray"));
  const auto sorts = filter_options::fromPlist(user_defaults_utils::objectForKey("sortsArray"));
  ASSERT_EQ(distances.size(), 3u);
  EXPECT_EQ(distances[2]["target"], "3000");
  ASSERT_EQ(sorts.size(), 2u);
  EXPECT_EQ(sorts[1]["text"], "人气最高");
  EXPECT_FALSE(screen->areaArray().empty()) << "the areas of the located city";
}

TEST_F(CategoryMerchantListTest, SavedOptionsGiveTheRangeAndStandInWhenTheConfigurationFails) {
  // The second option's target is a number, not a string, and the range is still taken from it:
  // the request asks for 5000.
  saveOptions("distanceArray", Json::parse(R"([{"text":"1千米","target":"1000"},{"text":"5千米","target":5000}])"));
  saveOptions("sortsArray", Json::parse(R"([{"text":"好评优先","target":"star"}])"));
  // With the configuration failing, the saved sorts fill the drop-down.
  configure(Reply::text("busy", 503));
  show();
  EXPECT_EQ(asked(), std::vector<std::string>{"1 5000 - -"});
  ASSERT_EQ(screen->sortsArray().size(), 1u);
  EXPECT_EQ(screen->sortsArray()[0]["target"], "star");
  tapBar(1);
  ASSERT_TRUE(screen->customFilterTable());
  EXPECT_FALSE(screen->customFilterTable()->isHidden());
  EXPECT_EQ(screen->customFilterTable()->filterTableView()->numberOfRowsInSection(0), 1);
  // Choosing the sort reloads page 1 with sortby star and keeps the range.
  EXPECT_ACTS(ui::selectRow(*screen->customFilterTable()->filterTableView(), {0, 0}));
  settle();
  EXPECT_EQ(barTitle(1), "好评优先");
  EXPECT_EQ(asked().back(), "1 5000 - star");
  // The failed reply did not wipe what was kept.
  EXPECT_EQ(filter_options::fromPlist(user_defaults_utils::objectForKey("distanceArray")).size(), 2u);
}

TEST_F(CategoryMerchantListTest, PagesFollowOneAnotherAndEmptyOrFailedPagesAreAskedForAgain) {
  serve(25);
  show();
  // Two pull-ups fetch pages 2 and 3: 10 + 10 + 5 rows.
  screen->footerRereshing();
  settle();
  screen->footerRereshing();
  settle();
  EXPECT_EQ(screen->appArray().size(), 25u);
  EXPECT_EQ(screen->pageIndex(), 3);
  // Page 4 is empty: the next pull-up asks for it again, and the rows stay.
  screen->footerRereshing();
  settle();
  EXPECT_EQ(screen->pageIndex(), 4);
  EXPECT_TRUE(screen->lastArray().empty());
  // With 32 merchants, page 4 holds indices 30 and 31, so the list grows from 25 to 27.
  serve(32);
  screen->footerRereshing();
  settle();
  EXPECT_EQ(screen->appArray().size(), 27u);
  EXPECT_EQ(screen->mainTableView()->numberOfRowsInSection(0), 27);
  // A failed page is not counted: the next pull-up asks for it again.
  serve(45);
  fail(true);
  screen->footerRereshing();
  settle();
  EXPECT_EQ(lastToast(), "获取周边商户失败");
  EXPECT_EQ(screen->pageIndex(), 4);
  EXPECT_EQ(screen->appArray().size(), 27u);
  fail(false);
  screen->footerRereshing();
  settle();
  // The retried page 5 adds its five rows: 27 + 5 = 32.
  EXPECT_EQ(screen->appArray().size(), 32u);
  // A pull-down asks for page 1 again and replaces the list with it.
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->appArray().size(), 10u);
  // Rows are named by district plus range, so no district and range 10000 give "10000/0".
  EXPECT_EQ(rows().front(), "10000/0");
  // Pages 4 and 5 each appear twice, once for the empty or failed reply and once for the retry.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1 10000 - -", "2 10000 - -", "3 10000 - -", "4 10000 - -",
                                               "4 10000 - -", "5 10000 - -", "5 10000 - -", "1 10000 - -"}));
}

TEST_F(CategoryMerchantListTest, RepliesForAnOlderFilterOrPageAreDropped) {
  serve(25);
  show();
  // Page 2 is on its way when an area is chosen.
  hold("2");
  screen->footerRereshing();
  // Confirms that the page 2 request has reached the gate before anything else happens.
  ASSERT_TRUE(waitForHeld());
  // A pull-up while page 2 is pending sends nothing.
  screen->footerRereshing();
  EXPECT_EQ(asked().size(), 2u) << "one next page at a time";
  // chooseArea(n) corresponds to areaArray()[n-1], as this test and a later one read it.
  chooseArea(1);
  app.advance(1s);
  const std::string area = screen->areaArray().front()["regionName"];
  // Page 1 of the area carries an empty range, so its first row is the area name followed by "/0".
  ASSERT_TRUE(app.runUntil([&] { return !rows().empty() && rows().front() == area + "/0"; }));
  // The held page 2 of the earlier filter now arrives and must not be appended.
  release();
  settle();
  EXPECT_EQ(rows().size(), 10u) << "page 2 of the list before does not land";
  EXPECT_EQ(rows().back(), area + "/9");
  EXPECT_EQ(screen->pageIndex(), 1);
  // The next pull-up asks for page 2 of the area, indices 10 to 19.
  screen->footerRereshing();
  settle();
  EXPECT_EQ(rows().size(), 20u);
  EXPECT_EQ(rows().back(), area + "/19");

  // A pull-down overtaken by a filter choice: only the later one lands.
  hold("1");
  screen->headerRereshing();
  ASSERT_TRUE(waitForHeld());
  chooseDistance(0);
  app.advance(1s);
  // The first distance option asks for range 500 with the district cleared, while the pull-down is
  // still held.
  ASSERT_TRUE(app.runUntil([this] { return asked().back() == "1 500 '' -"; }));
  release();
  settle();
  // The first row comes from the 500 filter, so the released page 1 of the older filter did not
  // replace it.
  EXPECT_EQ(rows().front(), "500/0");
  EXPECT_EQ(rows().size(), 10u);
  const auto all = asked();
  EXPECT_EQ(all.back(), "1 500 '' -");
}

TEST_F(CategoryMerchantListTest, ADistanceAndAnAreaNeverApplyTogether) {
  show();
  tapBar(0);
  auto& view = *screen->customItemView();
  EXPECT_FALSE(view.isHidden());
  // The distance and area view is the one the bar extends below itself.
  EXPECT_EQ(screen->customFilterBar()->extendedView(), screen->customItemView());
  // The second distance, 1千米, sends range 1000 with an empty district.
  EXPECT_ACTS(ui::selectRow(*view.rightTableView(), {0, 1}));
  settle();
  EXPECT_EQ(barTitle(0), "1千米");
  // An area clears the range, and a later distance clears the area again.
  chooseArea(2);
  settle();
  const std::string area = screen->areaArray()[1]["regionName"];
  EXPECT_EQ(barTitle(0), area);
  chooseDistance(2);
  settle();
  EXPECT_EQ(barTitle(0), "3千米");
  tapBar(1);
  // Opening the sort drop-down hides the distance and area view.
  EXPECT_TRUE(view.isHidden());
  EXPECT_ACTS(ui::selectRow(*screen->customFilterTable()->filterTableView(), {0, 1}));
  settle();
  EXPECT_EQ(barTitle(1), "人气最高");
  // Every choice reloads page 1 and sends a range or a district, the other empty, and the sort
  // keeps the range 3000.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1 10000 - -", "1 1000 '' -", "1 '' " + area + " -", "1 3000 '' -",
                                               "1 3000 '' popular"}));
  EXPECT_EQ(screen->pageIndex(), 1);
}

TEST_F(CategoryMerchantListTest, DropDownsOpenedBeforeTheConfigurationTakeItsOptions) {
  // The configuration is held, so the drop-downs open before their options exist.
  hold("config");
  show(false);
  ASSERT_TRUE(waitForHeld());
  app.advance(1s);
  // The list still loads with the default range while the configuration is pending.
  ASSERT_TRUE(app.runUntil([this] { return !screen->appArray().empty(); }));
  tapBar(1);
  ASSERT_TRUE(screen->customFilterTable());
  EXPECT_EQ(screen->customFilterTable()->filterTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(screen->customItemView()->rightTableView()->numberOfRowsInSection(0), 0);
  release();
  settle();
  // Once released, the open drop-downs fill in place: 2 sorts and 3 distances.
  EXPECT_EQ(screen->customFilterTable()->filterTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(screen->customItemView()->rightTableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(screen->customItemView()->rightSelect(), -1) << "the list asks with 10000, which no option is";
  EXPECT_ACTS(ui::selectRow(*screen->customFilterTable()->filterTableView(), {0, 1}));
  settle();
  // Choosing a sort keeps the range 10000 the list started with.
  EXPECT_EQ(asked().back(), "1 10000 - popular");
}

TEST_F(CategoryMerchantListTest, AnEmptyListShowsTheCachedMerchantsAndTheNoticeOnlyWithoutThem) {
  // Nothing is received and nothing has been cached, so the notice shows.
  serve(0);
  show();
  EXPECT_TRUE(screen->appArray().empty());
  EXPECT_FALSE(screen->tipsView()->isHidden()) << "nothing received and nothing cached";
  EXPECT_TRUE(ui::findByText("商户优惠信息正在招商中!", screen->tipsView().get()));

  serve(3);
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->appArray().size(), 3u);
  EXPECT_EQ(DBHelper::instance().getAllNearbyMessage().size(), 3u) << "every merchant received is cached";
  // Again: the cache keeps one row per merchant.
  screen->headerRereshing();
  settle();
  EXPECT_EQ(DBHelper::instance().getAllNearbyMessage().size(), 3u);

  // An empty reply brings back the three cached merchants, named after the earlier 10000 filter.
  serve(0);
  screen->headerRereshing();
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"10000/0", "10000/1", "10000/2"})) << "the cache stands in";
  EXPECT_TRUE(screen->tipsView()->isHidden());
  fail(true);
  // A failed reply also leaves three rows and the notice hidden.
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->appArray().size(), 3u);
  EXPECT_TRUE(screen->tipsView()->isHidden());
}

TEST_F(CategoryMerchantListTest, TheMapButtonOpensTheAllShopsMapAndARowTheMerchantsPage) {
  show();
  ASSERT_TRUE(screen->rightButton());
  // The map button pushes the all-shops map.
  EXPECT_ACTS(ui::tap(*screen->rightButton()));
  settle();
  auto map = std::dynamic_pointer_cast<AllShopsMapViewController>(navigation->topViewController());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->title(), "商户");
  // The map's three points match the configuration's three distance options, the third with target
  // 3000.
  ASSERT_EQ(map->locationPoints().size(), 3u);
  EXPECT_EQ(map->locationPoints()[2]["target"], "3000");
  navigation->popViewControllerAnimated(false);
  settle();

  // Row 4 is the merchant at index 4, so its sid is 3004.
  EXPECT_ACTS(ui::selectRow(*screen->mainTableView(), {0, 4}));
  settle();
  auto page = std::dynamic_pointer_cast<StroesListController>(navigation->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->nearbyInfo());
  EXPECT_EQ(page->nearbyInfo()->sid, "3004");
  // The store's page is one the user may share: the page itself tells the screen its address.
  ASSERT_TRUE(app.runUntil([&] { return !page->mainWebView()->isLoading(); }));
  // Lets the page's message reach the screen before the share button is checked.
  app.runUntilIdle();
  EXPECT_FALSE(page->shareButton()->isHidden());
}

// Rows are 74 points high and their separators run across the whole width.
TEST_F(CategoryMerchantListTest, RowsAre74PointsHighWithSeparatorsAcrossTheWidth) {
  show();
  auto& table = *screen->mainTableView();
  ASSERT_GE(table.numberOfRowsInSection(0), 3);
  for (long row = 0; row < 3; ++row) EXPECT_EQ(table.rectForRowAtIndexPath({0, row}).height(), 74);
  // Only cells on screen are checked, and there must be at least one.
  const auto cells = table.visibleCells();
  ASSERT_FALSE(cells.empty());
  for (const auto& cell : cells) {
    // Zero separator insets and zero layout margins are what let the separator span the row.
    EXPECT_EQ(cell->separatorInset(), ui::EdgeInsets{});
    EXPECT_EQ(cell->layoutMargins(), ui::EdgeInsets{});
  }
}

}  // namespace
