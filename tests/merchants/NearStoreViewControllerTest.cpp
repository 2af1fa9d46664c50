// The nearby stores list and its row against a fake app server that answers the store configuration and the
// store list: the first request's ten values, the choices of the three filter cells, the configuration that
// fails or names no sort target, empty and overtaken replies, the pull-down and the store page.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantListTest.h"
#include "merchants/NearStoreCell.h"
#include "merchants/NearStoreViewController.h"
#include "merchants/NearbySearchController.h"
#include "merchants/PagingGate.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// --- The row ------------------------------------------------------------------------------------------------------

NearStoreModel nearStoreRecord(const std::string& name) {
  // Every record has sid "1001" and the given name; all other fields keep their defaults.
  NearStoreModel store;
  store.sid = "1001";
  store.sname = name;
  return store;
}

// In the table, 45 gives four full stars and a half, 37 gives three full with no half, and 5 gives
// only a half. 90 is capped at five full stars. Negative, empty and missing scores give five grey
// stars.
TEST(NearStoreCellTest, TheServiceScoreGivesOrangeHalfAndGreyStars) {
  constexpr const char* O = NearStoreCell::kFullStar;
  constexpr const char* H = NearStoreCell::kHalfStar;
  constexpr const char* G = NearStoreCell::kEmptyStar;
  const std::pair<std::optional<std::string>, std::array<std::string, 5>> scores[] = {
      {"45", {O, O, O, O, H}}, {"40", {O, O, O, O, G}}, {"50", {O, O, O, O, O}},         {"5", {H, G, G, G, G}},
      {"0", {G, G, G, G, G}},  {"", {G, G, G, G, G}},   {std::nullopt, {G, G, G, G, G}}, {"37", {O, O, O, G, G}},
      {"-5", {G, G, G, G, G}}, {"90", {O, O, O, O, O}},
  };
  for (const auto& [score, stars] : scores) {
    // The failure message shows the score, or "(none)" for a missing one.
    EXPECT_EQ(NearStoreCell::starImages(score), stars) << score.value_or("(none)");
  }
  velmo_test::TestProcess app;
  NearStoreCell row;
  NearStoreModel store = nearStoreRecord("湘味小馆");
  store.servicestar = "35";
  // The row applies the same mapping to its five image views: "35" gives full, full, full, half,
  // grey.
  row.setStoreModel(store);
  EXPECT_EQ(row.starImageViewArray()[2]->image()->name(), O);
  EXPECT_EQ(row.starImageViewArray()[3]->image()->name(), H);
  EXPECT_EQ(row.starImageViewArray()[4]->image()->name(), G);
}

// Longer than ten characters is cut to ten plus "...", and exactly ten is kept. Promotions "0",
// empty or missing read "暂无优惠券", while "3" and "2张" give the count. The distance has two decimals
// plus "m", so 1234.567 shows "1234.57m". A recommend of -1 is shown as "-1人推荐".
TEST(NearStoreCellTest, TheRowShowsNameCountsDistanceAndCouponText) {
  struct Case {
    std::string name;
    std::optional<std::string> promotion;
    float distance;
    int32_t recommend;
    std::string shownName;
    std::string tickets;
    std::string distanceText;
  };
  const Case cases[] = {
      {"一二三四五六七八九十十", "3", 350.5f, 12, "一二三四五六七八九十...", "共3张优惠券", "350.50m"},
      {"一二三四五六七八九十", "0", 0, 0, "一二三四五六七八九十", "暂无优惠券", "0.00m"},
      {"Velmo", std::nullopt, 1234.567f, 128, "Velmo", "暂无优惠券", "1234.57m"},
      {"Velmo", "", 3.4e38f, -1, "Velmo", "暂无优惠券", ""},
      {"Velmo", "2张", 1, 5, "Velmo", "共2张优惠券", "1.00m"},
  };
  velmo_test::TestProcess app;
  NearStoreCell row;
  // One row is reused for every case, so each case also checks that a new model overwrites the one
  // before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NearStoreModel store = nearStoreRecord(c.name);
    store.promotion = c.promotion;
    store.distance = c.distance;
    store.recommend = c.recommend;
    store.categlory = "咖啡";
    row.setStoreModel(store);
    EXPECT_EQ(row.nameLabel()->text(), c.shownName);
    EXPECT_EQ(row.nameLabel()->frame().x(), NearStoreCell::kNameX);
    EXPECT_EQ(row.nameLabel()->frame().width(),
              NearStoreCell::widthWithString(c.shownName, ui::Font::systemFont(NearStoreCell::kNameFontSize)));
    EXPECT_EQ(row.ticketLabel()->text(), c.tickets);
    // An empty expected distance means that case does not check the distance text (the 3.4e38
    // case).
    if (!c.distanceText.empty()) {
      EXPECT_EQ(row.distanceLabel()->text(), c.distanceText);
    }
    EXPECT_EQ(row.praiseLabel()->text(), std::to_string(c.recommend) + "人推荐");
    EXPECT_EQ(row.typeLabel()->text(), "咖啡");
  }
}

// Only the value 1 shows a mark; 0, 2 and -1 hide it. The shown marks keep coupon, discount, gift
// order: the first starts 8 after the name's right edge and each next one is 24 further, all 16 by
// 16 at y 13.
TEST(NearStoreCellTest, OfferMarksFollowTheNameInOrderAndOnlyOneShowsAMark) {
  struct Case {
    int32_t coupon, discount, gift;
    std::array<std::optional<double>, 3> offsets;  // after the name's right edge; none for a hidden mark
  };
  const Case cases[] = {
      {1, 1, 1, {8, 32, 56}},
      {0, 1, 1, {std::nullopt, 8, 32}},
      {1, 0, 1, {8, std::nullopt, 32}},
      {0, 0, 0, {std::nullopt, std::nullopt, std::nullopt}},
      {2, -1, 1, {std::nullopt, std::nullopt, 8}},
  };
  velmo_test::TestProcess app;
  NearStoreCell row;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.coupon) + std::to_string(c.discount) + std::to_string(c.gift));
    NearStoreModel store = nearStoreRecord("湘味小馆");
    store.haveCoupon = c.coupon;
    store.haveDis = c.discount;
    store.haveGif = c.gift;
    row.setStoreModel(store);
    // Read after setStoreModel, because the name label's width follows the shown name.
    const double nameEnd = row.nameLabel()->frame().maxX();
    const std::array<std::shared_ptr<ui::ImageView>, 3> marks = {row.quanImageView(), row.zheImageView(),
                                                                 row.zengImageView()};
    for (size_t i = 0; i < marks.size(); ++i) {
      EXPECT_EQ(marks[i]->isHidden(), !c.offsets[i]) << i;
      if (!c.offsets[i]) continue;
      EXPECT_EQ(marks[i]->frame(), ui::Rect(nameEnd + *c.offsets[i], 13, 16, 16)) << i;
    }
  }
}

// --- The list -----------------------------------------------------------------------------------------------------

class NearStoreListTest : public velmo_test::MerchantListTest<NearStoreViewController> {
 protected:
  // The store handler returns count_ stores, three unless a test serves another number, which the
  // first test's three rows confirm. The position is set before any screen asks, and the first
  // request sends it as "longitude,latitude": 113.9432,22.5405.
  NearStoreListTest() : MerchantListTest(configReply(standardResult()), 3) {
    BaiduLocationManager::instance().takeCityFromLookup("深圳市");
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.latitude = 22.5405;
    place.longitude = 113.9432;
    serveConfiguration("GET", "/api/store/config");
    backend.on("GET", "/api/store/list", [this](const RecordedRequest& request) {
      const std::string ctype = request.queryValue("ctype").value_or("");
      // The gate can hold the reply for one category, so a later choice's reply arrives first. It
      // can also make every reply fail with 503.
      auto lock = gate.enter(ctype);
      if (gate.failing()) return Reply::text("busy", 503);
      // The stores are named after the category they were asked for, so a test can tell which reply it shows.
      Json stores = Json::array();
      for (long i = 0; i < count_; ++i) {
        // The first store's sid holds a slash, so the page test can check that it is escaped in
        // the store URL. The rest are 1000 + i, so row 2 is 1002. Names are "c<ctype>/<i>", which
        // shows which request filled the list.
        stores.push_back({{"sid", i == 0 ? "a/1" : std::to_string(1000 + i)},
                          {"sname", "c" + ctype + "/" + std::to_string(i)},
                          {"servicestar", "45"},
                          {"distance", 100 * i},
                          {"recommend", 3},
                          {"haveGif", 0},
                          {"haveDis", 1},
                          {"haveCoupon", 1}});
      }
      return Reply::json(Json({{"Code", 200}, {"Message", "成功"}, {"Data", {{"Result", stores}}}}).dump());
    });
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~NearStoreListTest() override { backend.stop(); }

  static Reply configReply(const Json& result) {
    return Reply::json(
        Json({{"Code", 200}, {"Message", "成功"}, {"Data", {{"Total_page", 1}, {"Result", result}}}}).dump());
  }
  // The distance targets come in several shapes: quoted numbers, the bare number 5000 and the text
  // "2000米", which the choice test expects sent as range 2000. "全部" (target "0") is third here,
  // but the screen lists it first.
  static Json standardResult() {
    return Json::parse(R"({
      "nears": [{"text": "500米", "target": "500"}, {"text": "3千米", "target": "3000"},
                {"text": "5千米", "target": 5000}, {"text": "约2千米", "target": "2000米"}],
      "sorts": [{"text": "距离最近", "target": "distance"}, {"text": "人气最高", "target": "popular"}],
      "category": [{"text": "美食", "target": "1"}, {"text": "咖啡", "target": "2"}, {"text": "全部", "target": "0"},
                   {"text": "运动", "target": "3"}]})");
  }
  void settle() { velmo_test::settleRequests(app); }
  void show() {
    push("NearStoreViewController");
    settle();
  }
  // The ten values of every store request so far, "key=value" joined by blanks.
  std::vector<std::string> asked() const {
    std::vector<std::string> requests;
    for (const auto& r : backend.requestsTo("/api/store/list")) {
      std::string line;
      for (const char* key :
           {"city", "ctype", "district", "geo", "brandid", "sortby", "range", "page_index", "search", "Distance"}) {
        if (!line.empty()) line += " ";
        line += std::string(key) + "=" + r.queryValue(key).value_or("(none)");
      }
      requests.push_back(line);
    }
    return requests;
  }
  // The filter values of the last store request: ctype, district, sortby and range.
  std::string lastFilters() const {
    const auto all = backend.requestsTo("/api/store/list");
    if (all.empty()) return "(none)";
    const auto& r = all.back();
    return r.queryValue("ctype").value_or("-") + " '" + r.queryValue("district").value_or("-") + "' " +
           r.queryValue("sortby").value_or("-") + " " + r.queryValue("range").value_or("-");
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> names;
    for (const auto& store : screen->storeListArray()) names.push_back(store.sname.value_or(""));
    return names;
  }
};

// The first request carries range 1000, which is none of the configured targets. District, brandid
// and search are empty and Distance is 0.
TEST_F(NearStoreListTest, TheFirstRequestCarriesAllTenValuesWithTheFirstSortAndAllCategoriesFirst) {
  show();
  EXPECT_EQ(screen->title(), "附近商家");
  EXPECT_EQ(barTitle(0), "全城");
  EXPECT_EQ(barTitle(1), "全部");
  EXPECT_EQ(barTitle(2), "距离最近");
  EXPECT_EQ(screen->storeTypeArray(), (std::vector<std::string>{"全部", "美食", "咖啡", "运动"}));
  EXPECT_EQ(screen->sortsArray(), (std::vector<std::string>{"距离最近", "人气最高"}));
  // Texts go as they are; "range", "page_index" and "Distance" are numbers, written as whole numbers.
  EXPECT_EQ(asked(), std::vector<std::string>{"city=深圳市 ctype=0 district= geo=113.9432,22.5405 brandid= "
                                              "sortby=distance range=1000 page_index=1 search= Distance=0"});
  EXPECT_EQ(rows(), (std::vector<std::string>{"c0/0", "c0/1", "c0/2"}));
  EXPECT_EQ(screen->mainTableView()->numberOfRowsInSection(0), 3);
  EXPECT_FALSE(screen->mainTableView()->backgroundView());
  EXPECT_FALSE(screen->rightButton()) << "the search has no button here";
}

// The choices run in order on one screen, and each expected filter string includes every earlier
// choice. For example, picking an area keeps range 3000, and then a distance from the left list's
// first row clears the district.
TEST_F(NearStoreListTest, EachChoiceAsksAgainWithItsValue) {
  show();
  ASSERT_TRUE(screen->areaSelectView());
  const std::string area = screen->areaArray().at(1)["regionName"];
  struct Choice {
    const char* name;
    long cell;
    std::function<ui::ActionResult()> choose;
    std::string title;
    std::string filters;  // ctype 'district' sortby range
  };
  const Choice choices[] = {
      {"a distance", 0,
       [&] {
         return ui::selectRow(*screen->areaSelectView()->rightTableView(), {0, 1});
       },
       "3千米", "0 '' distance 3000"},
      {"an area keeps the range", 0,
       [&] {
         return ui::selectRow(*screen->areaSelectView()->leftTableView(), {0, 2});
       },
       area, "0 '" + area + "' distance 3000"},
      {"a category", 1,
       [&] {
         return ui::selectRow(*screen->storeTypeTable()->filterTableView(), {0, 2});
       },
       "咖啡", "2 '" + area + "' distance 3000"},
      {"a sort", 2,
       [&] {
         return ui::selectRow(*screen->sortTable()->filterTableView(), {0, 1});
       },
       "人气最高", "2 '" + area + "' popular 3000"},
      {"a distance given as a number clears the area", 0,
       [&] {
         const auto picked = ui::selectRow(*screen->areaSelectView()->leftTableView(), {0, 0});
         return picked.ok ? ui::selectRow(*screen->areaSelectView()->rightTableView(), {0, 2}) : picked;
       },
       "5千米", "2 '' popular 5000"},
      {"a distance target read as a whole number", 0,
       [&] {
         return ui::selectRow(*screen->areaSelectView()->rightTableView(), {0, 3});
       },
       "约2千米", "2 '' popular 2000"},
      {"all categories", 1,
       [&] {
         return ui::selectRow(*screen->storeTypeTable()->filterTableView(), {0, 0});
       },
       "全部", "0 '' popular 2000"},
  };
  // Each choice must add exactly one store request, counted from whatever the screen asked for
  // while opening.
  size_t sent = backend.requestsTo("/api/store/list").size();
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.name);
    tapBar(choice.cell);
    EXPECT_EQ(screen->customFilterBar()->currentIndex(), choice.cell);
    for (const auto& dropDown : {std::static_pointer_cast<ui::View>(screen->areaSelectView()),
                                 std::static_pointer_cast<ui::View>(screen->storeTypeTable()),
                                 std::static_pointer_cast<ui::View>(screen->sortTable())}) {
      // Only the drop-down of the tapped bar cell is visible; the other two are hidden.
      EXPECT_EQ(dropDown->isHidden(), dropDown != screen->customFilterBar()->extendedView());
    }
    EXPECT_ACTS(choice.choose());
    settle();
    EXPECT_EQ(barTitle(choice.cell), choice.title);
    EXPECT_EQ(backend.requestsTo("/api/store/list").size(), ++sent) << "one request per choice";
    EXPECT_EQ(lastFilters(), choice.filters);
    // Every new choice starts again at page 1.
    EXPECT_EQ(backend.requestsTo("/api/store/list").back().queryValue("page_index"), "1");
  }
}

// A sort without "target", a null target, and no "sorts" key at all each send sortby as the empty
// text.
TEST_F(NearStoreListTest, ASortWithoutTargetOrNoSortAtAllSendsTheEmptyText) {
  const char* results[] = {
      R"({"nears": [], "sorts": [{"text": "默认"}], "category": []})",
      R"({"nears": [], "sorts": [{"text": "默认", "target": null}], "category": []})",
      R"({"nears": [], "category": []})",
  };
  for (const char* result : results) {
    SCOPED_TRACE(result);
    // Requests are cleared each round so that requestsTo counts only what this show() asked for.
    backend.clear();
    configure(configReply(Json::parse(result)));
    show();
    ASSERT_EQ(backend.requestsTo("/api/store/list").size(), 1u);
    EXPECT_EQ(backend.requestsTo("/api/store/list")[0].queryValue("sortby"), "");
  }
}

TEST_F(NearStoreListTest, AFailedConfigurationAsksForNoStoresAndLeavesEmptyDropDowns) {
  // A 503, a Code of 500, and a success with an empty Result all count as a failed configuration.
  // No store request is sent, yet the three drop-downs still exist with no rows.
  for (Reply failure : {Reply::text("busy", 503), Reply::json(R"({"Code":500,"Message":"忙","Data":null})"),
                        Reply::json(R"({"Code":200,"Message":"成功","Data":{"Total_page":1,"Result":[]}})")}) {
    backend.clear();
    configure(failure);
    show();
    EXPECT_TRUE(backend.requestsTo("/api/store/list").empty());
    EXPECT_TRUE(screen->storeListArray().empty());
    ASSERT_TRUE(screen->sortTable());
    ASSERT_TRUE(screen->storeTypeTable());
    ASSERT_TRUE(screen->areaSelectView());
    tapBar(2);
    EXPECT_EQ(screen->customFilterBar()->extendedView(), screen->sortTable());
    EXPECT_EQ(screen->sortTable()->filterTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->areaSelectView()->rightTableView()->numberOfRowsInSection(0), 0);
  }
}

// With no stores, the table's background is the no-result view; with two stores it has none. A
// failing reply afterwards leaves the two rows from the sort choice ("c0/…") and stops the
// pull-down header.
TEST_F(NearStoreListTest, TheNoResultViewFollowsTheRowsAndAFailureKeepsTheList) {
  serve(0);
  show();
  EXPECT_TRUE(screen->storeListArray().empty());
  EXPECT_EQ(screen->mainTableView()->backgroundView(), screen->mainTableView()->noResultView());
  serve(2);
  tapBar(2);
  EXPECT_ACTS(ui::selectRow(*screen->sortTable()->filterTableView(), {0, 1}));
  settle();
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_FALSE(screen->mainTableView()->backgroundView());
  fail(true);
  tapBar(1);
  EXPECT_ACTS(ui::selectRow(*screen->storeTypeTable()->filterTableView(), {0, 3}));
  settle();
  EXPECT_EQ(rows(), (std::vector<std::string>{"c0/0", "c0/1"}));
  EXPECT_FALSE(pull_kit::header(*screen->mainTableView())->isRefreshing());
}

// The reply for category "2" is held while category "3" is chosen and shown. When the held reply
// is released later, it must not replace the newer rows or the bar title "运动".
TEST_F(NearStoreListTest, AReplyOvertakenByALaterChoiceIsDropped) {
  show();
  hold("2");
  tapBar(1);
  EXPECT_ACTS(ui::selectRow(*screen->storeTypeTable()->filterTableView(), {0, 2}));
  ASSERT_TRUE(waitForHeld());
  tapBar(1);
  EXPECT_ACTS(ui::selectRow(*screen->storeTypeTable()->filterTableView(), {0, 3}));
  ASSERT_TRUE(app.runUntil([this] { return !rows().empty() && rows().front() == "c3/0"; }));
  release();
  settle();
  EXPECT_EQ(rows().front(), "c3/0") << "the category chosen last";
  EXPECT_EQ(barTitle(1), "运动");
}

// The pull-down ends its refresh without a new store request. Row 0, with sid "a/1", opens a path
// with the slash escaped as "%2F".
TEST_F(NearStoreListTest, ThePullDownAsksForNothingAndARowOpensItsStorePage) {
  show();
  const size_t sent = backend.requestsTo("/api/store/list").size();
  pull_kit::headerBeginRefreshing(*screen->mainTableView());
  settle();
  EXPECT_FALSE(pull_kit::header(*screen->mainTableView())->isRefreshing());
  EXPECT_EQ(backend.requestsTo("/api/store/list").size(), sent);

  EXPECT_ACTS(ui::selectRow(*screen->mainTableView(), {0, 0}));
  settle();
  auto page = std::dynamic_pointer_cast<BusinessInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  // The store id is one piece of the path, whatever it holds.
  EXPECT_EQ(page->baseUrlString(), backend.baseUrl() + "/Store/Detail2/a%2F1");
  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_ACTS(ui::selectRow(*screen->mainTableView(), {0, 2}));
  settle();
  page = std::dynamic_pointer_cast<BusinessInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->baseUrlString(), backend.baseUrl() + "/Store/Detail2/1002");

  // The search the screen leads to, though it shows no button for it.
  navigation->popViewControllerAnimated(false);
  settle();
  // Calling the handler directly still pushes the nearby search, even though the first test shows
  // that rightButton() is empty.
  screen->onTapRightButton();
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<NearbySearchController>(navigation->topViewController()));
}

}  // namespace
