/*
 * Drives the development server's merchant routes through the app's own request code and checks
 * each reply. It covers recommend and follow marks and the per-user mark list, coupon lists,
 * claims and the coupon web page, the nearby ticket list and its store categories, an image route,
 * the paged followed-merchant list, and the store lists that the map, the category list and the
 * nearby-stores view ask for. Most tests go through the fixture's send, whose reply envelope the
 * assertions read by Code and Data. The store-list tests instead call
 * InterfaceManager::getNearbyMerchantsMessage and run the app loop until the callback has filled a
 * result. Tests that need a user call logIn first, and expected counts depend on marks and claims
 * made earlier in the same test, so the order of steps inside each test matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/WebView.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

// The development server's marks, coupons, claims and coupon pages, as the WiFi-business tab asks for them.
class MerchantRoutesTest : public velmo_test::DevServerRoutesTest {
 protected:
  // Reads one field of the envelope's Data object, or gives an empty string when Data is missing
  // or not an object, so an error reply compares equal to an empty expected count.
  static std::string text(const Json& envelope, const char* field) {
    const Json& data = envelope.value("Data", Json());
    return data.is_object() ? data.value(field, "") : "";
  }
};

TEST_F(MerchantRoutesTest, EachUsersMarksChangeTheCountOnceAndAreListedForThatUser) {
  EXPECT_EQ(send(kRequestTypePraiseBusiness, {{"BusinessID", "1001"}})["Code"], 401) << "no token";
  logIn();
  struct Step {
    const char* name;
    std::string_view type;
    const char* merchant;
    int code;
    const char* count;
  };
  // The steps run in order and each count depends on the steps before it. Recommending twice
  // leaves 129 and withdrawing twice leaves 128, so a repeated mark by the same user never moves
  // the count. Follow counts are kept per merchant: 57 for 1001 and 21 for 1002.
  const Step steps[] = {
      {"recommend", kRequestTypePraiseBusiness, "1001", 200, "129"},
      {"recommend again", kRequestTypePraiseBusiness, "1001", 200, "129"},
      {"follow", kRequestTypeAttentionBusiness, "1001", 200, "57"},
      {"follow a store's merchant", kRequestTypeAttentionBusiness, "1002", 200, "21"},
      {"withdraw the recommendation", kRequestTypeCancelPraiseBusiness, "1001", 200, "128"},
      {"withdraw it again", kRequestTypeCancelPraiseBusiness, "1001", 200, "128"},
      {"an unknown merchant", kRequestTypePraiseBusiness, "9999", 404, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // For the unknown merchant the expected count is empty, because text yields an empty string
    // when the 404 reply carries no Data num.
    const Json reply = send(step.type, {{"BusinessID", step.merchant}, {"nosign", "1"}});
    EXPECT_EQ(reply["Code"], step.code);
    EXPECT_EQ(text(reply, "num"), step.count);
  }
  // The recommendation was withdrawn, so Zan is empty; both follows remain and are listed as 1001
  // then 1002.
  const Json marks = send(kRequestTypeGetPraiseAttentionInfo, {{"nosign", "1"}});
  ASSERT_EQ(marks["Code"], 200);
  EXPECT_EQ(marks["Data"]["Zan"], Json::array());
  EXPECT_EQ(marks["Data"]["GuanZhu"], Json::array({"1001", "1002"}));
}

TEST_F(MerchantRoutesTest, CouponsAreListedPerMerchantAndClaimedOncePerUser) {
  // Listing coupons needs no login. Merchant 1001 has three coupons, the first claimed 23 times
  // before this test, and an unknown merchant yields an empty Result.
  const Json coupons = send(kRequestTypeGetBusinessTicketList, {{"BID", "1001"}});
  ASSERT_EQ(coupons["Code"], 200);
  ASSERT_EQ(coupons["Data"]["Result"].size(), 3u);
  EXPECT_EQ(coupons["Data"]["Result"][0]["PickedNum"], "23");
  EXPECT_EQ(send(kRequestTypeGetBusinessTicketList, {{"BID", "9999"}})["Data"]["Result"], Json::array());

  EXPECT_EQ(send(kRequestTypeRequestTicket, {{"bid", "1001"}})["Code"], 401) << "no token";
  logIn();
  // The first claim after login succeeds and a second claim for the same merchant gets 409 with a
  // message, so a user claims once per merchant. 1003 has no coupons and answers 404. The single
  // successful claim raises PickedNum from 23 to 24.
  EXPECT_EQ(send(kRequestTypeRequestTicket, {{"bid", "1001"}})["Code"], 200);
  const Json again = send(kRequestTypeRequestTicket, {{"bid", "1001"}});
  EXPECT_EQ(again["Code"], 409);
  EXPECT_EQ(again["Message"], "您已领取过该商户的礼券");
  EXPECT_EQ(send(kRequestTypeRequestTicket, {{"bid", "1003"}})["Code"], 404) << "a merchant without coupons";
  EXPECT_EQ(send(kRequestTypeGetBusinessTicketList, {{"BID", "1001"}})["Data"]["Result"][0]["PickedNum"], "24");

  // The coupon's page shows the count as it stands.
  auto page = std::make_shared<ui::WebView>();
  // Opens coupon t1's page with a position and a URL-encoded city in the query; the page is
  // expected to show the city decoded and the count of 24 left by the claim above.
  page->loadRequest({server.baseUrl() + "/Vouchers/Coupon/0/t1?lat=22.54&lng=113.94&city=%E6%B7%B1%E5%9C%B3%E5%B8%82"});
  // Loading is asynchronous, so the app loop runs until the view has stopped loading; the ASSERT
  // stops the test if runUntil reports false.
  ASSERT_TRUE(app.runUntil([&] { return !page->isLoading(); }));
  EXPECT_EQ(page->pageTitle(), "全场8折券");
  EXPECT_NE(page->pageText().find("24人已领取"), std::string::npos) << page->pageText();
  EXPECT_NE(page->pageText().find("深圳市"), std::string::npos) << page->pageText();
}

// The nearby tickets of the Discover tab: each store's coupons with its distance from the asker, nearest or most
// claimed first, one category or all, a bounded page; and the categories the tickets are filtered by.
TEST_F(MerchantRoutesTest, NearbyTicketsBySortAndCategoryAndTheStoreCategories) {
  // Collects each ticket's Id in reply order, using an empty string for a ticket without one, so
  // comparisons also check the sorting.
  auto ids = [](const Json& envelope) {
    std::vector<std::string> all;
    for (const Json& ticket : envelope["Data"]["Result"]) all.push_back(ticket.value("Id", ""));
    return all;
  };
  // The default request uses the demo position, BusinessCategory -1 for every category, OrderField
  // 1 (nearest first, as the cases show), and the first page of 10. Each case's fields replace
  // these by name.
  auto ask = [&](Json fields) {
    Json request = {{"Longitude", "113.9432"}, {"Latitude", "22.5405"}, {"BusinessCategory", -1}, {"OrderField", 1},
                    {"OrderType", 1},          {"PageIndex", 1},        {"PageSize", 10}};
    for (auto& [name, value] : fields.items()) request[name] = value;
    return send(kRequestTypeGetNearTicketList, request);
  };
  const Json nearest = ask(Json::object());
  ASSERT_EQ(nearest["Code"], 200) << nearest.dump();
  EXPECT_EQ(ids(nearest), (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5"}));
  const Json& first = nearest["Data"]["Result"][0];
  EXPECT_EQ(first.value("BName", ""), "Velmo咖啡(科技园店)");
  // t1's store lies at the default position itself, so its distance is 0.000. Distances come as
  // strings with three decimals; the fifth and farthest store is at 2.716.
  EXPECT_EQ(first.value("Distance", ""), "0.000");
  EXPECT_EQ(first.value("H5Url", ""), server.baseUrl() + "/Vouchers/Coupon/0/t1");
  EXPECT_EQ(nearest["Data"]["Result"][4].value("Distance", ""), "2.716") << "书香阁, some way off";

  struct Case {
    const char* name;
    Json fields;
    std::vector<std::string> expected;
  };
  // Paging: size 2 with index 2 gives the third and fourth tickets, an index past the end gives
  // none, and a size of 1e9 falls back to the usual page of all five. A position that does not
  // parse, that overflows as 1e999, that is 0,0, or that lacks one coordinate falls back to the
  // demo position and its order.
  const Case cases[] = {
      {"most claimed first", {{"OrderField", 2}}, {"t5", "t3", "t1", "t2", "t4"}},
      {"one category", {{"BusinessCategory", 1}}, {"t4"}},
      {"a category without tickets", {{"BusinessCategory", 3}}, {}},
      {"a short page", {{"PageSize", 2}, {"PageIndex", 2}}, {"t3", "t4"}},
      {"a page past the end", {{"PageIndex", 9}}, {}},
      {"a page size out of bounds is the usual page", {{"PageSize", 1000000000}}, {"t1", "t2", "t3", "t4", "t5"}},
      {"from 书香阁, it comes first",
       {{"Longitude", "113.9360"}, {"Latitude", "22.5170"}},
       {"t5", "t4", "t1", "t2", "t3"}},
      {"a position that is no number is the demo position",
       {{"Latitude", "north"}, {"Longitude", "1e999"}},
       {"t1", "t2", "t3", "t4", "t5"}},
      {"no fix yet (0,0) is the demo position",
       {{"Latitude", "0"}, {"Longitude", "0"}},
       {"t1", "t2", "t3", "t4", "t5"}},
      {"half a position is none", {{"Longitude", "113.9360"}, {"Latitude", ""}}, {"t1", "t2", "t3", "t4", "t5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(ask(c.fields)), c.expected);
  }

  // The store config lists five categories by their text in this order, and two sort options.
  const Json config = send(kRequestTypeGetNearStoreConfig, Json::object());
  ASSERT_EQ(config["Code"], 200) << config.dump();
  std::vector<std::string> categories;
  for (const Json& entry : config["Data"]["Result"]["category"]) categories.push_back(entry.value("text", ""));
  EXPECT_EQ(categories, (std::vector<std::string>{"美食", "咖啡", "全部", "运动", "休闲"}));
  EXPECT_EQ(config["Data"]["Result"]["sorts"].size(), 2u);
  // The widest distance is the lists' own default range, which the demo merchants need.
  std::vector<std::string> nears;
  for (const Json& entry : config["Data"]["Result"]["nears"]) nears.push_back(entry.value("target", ""));
  EXPECT_EQ(nears, (std::vector<std::string>{"500", "1000", "3000", "10000"}));
}

TEST_F(MerchantRoutesTest, TheDemoWorldsPicturesArePictures) {
  platform::net::HttpClient client;
  std::optional<std::string> body;
  // A failed request still stores a body, an empty one, so the wait below ends in either case and
  // the decode check decides the result.
  client.send(platform::net::HttpRequest(platform::net::HttpMethod::Get, server.baseUrl() + "/img/merchant-1001.png"),
              [&body](platform::net::HttpResult result) { body = result ? result.reply().body : std::string(); });
  ASSERT_TRUE(app.runUntil([&] { return body.has_value(); }));
  EXPECT_TRUE(ui::decodeImage(*body));
}

// The followed merchants: the user's own follow marks, as merchant records with their trade, rating and counts, in
// pages of the size asked for, in either order of their ids.
TEST_F(MerchantRoutesTest, FollowedMerchantsArePagedFromTheUsersOwnFollowMarks) {
  // Asks for one page ordered by BusinessID; the cases show isAsc 1 gives ascending ids and 0
  // descending.
  auto page = [this](int index, int size, int ascending = 1) {
    return send(kRequestTypeGetUserAttentionBusiness,
                {{"pageindex", index}, {"pagesize", size}, {"orderby", "BusinessID"}, {"isAsc", ascending}});
  };
  EXPECT_EQ(page(1, 10)["Code"], 401) << "no token";
  logIn();
  // A logged-in user with no follows gets totalCount 0 and an empty Result rather than an error
  // code.
  EXPECT_EQ(page(1, 10)["Data"], Json({{"totalCount", 0}, {"Result", Json::array()}}));
  // Follows are made out of id order and 1003 is then unfollowed, so the list has to come from the
  // current marks sorted by id, not from the order in which they were made.
  for (const char* merchant : {"1003", "1001", "1002"}) {
    ASSERT_EQ(send(kRequestTypeAttentionBusiness, {{"BusinessID", merchant}, {"nosign", "1"}})["Code"], 200);
  }
  ASSERT_EQ(send(kRequestTypeCancelAttentionBusiness, {{"BusinessID", "1003"}, {"nosign", "1"}})["Code"], 200);

  const Json first = page(1, 10)["Data"];
  EXPECT_EQ(first["totalCount"], 2);
  ASSERT_EQ(first["Result"].size(), 2u);
  const Json& cafe = first["Result"][0];
  EXPECT_EQ(cafe["BusinessID"], "1001");
  EXPECT_EQ(cafe["BusinessName"], "Velmo咖啡(科技园店)");
  EXPECT_EQ(cafe["TradeTypeName"], "咖啡");
  EXPECT_EQ(cafe["StoreStar"], "45");
  EXPECT_EQ(cafe["Recommend"], "128");
  EXPECT_EQ(cafe["FavCount"], "57") << "the follow just made counts";
  EXPECT_NE(cafe["LogoUrl"].get<std::string>().find("/img/merchant-1001.png"), std::string::npos);
  EXPECT_EQ(first["Result"][1]["BusinessName"], "湘味小馆");
  EXPECT_EQ(first["Result"][1]["Recommend"], "64");

  struct Case {
    int index;
    int size;
    int ascending;
    std::vector<std::string> ids;
  };
  // totalCount stays 2 on every page. Index 3 with size 1 is past the end, size 0 gives an empty
  // page, index 0 is read as the first page, and size 100000 still returns both merchants.
  const Case cases[] = {
      {1, 1, 1, {"1001"}},
      {2, 1, 1, {"1002"}},
      {3, 1, 1, {}},
      {1, 1, 0, {"1002"}},
      {1, 0, 1, {}},
      {0, 5, 1, {"1001", "1002"}},
      {1, 100000, 1, {"1001", "1002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.size) + "/" + std::to_string(c.ascending));
    const Json data = page(c.index, c.size, c.ascending)["Data"];
    EXPECT_EQ(data["totalCount"], 2);
    std::vector<std::string> ids;
    for (const Json& merchant : data["Result"]) ids.push_back(merchant["BusinessID"]);
    EXPECT_EQ(ids, c.ids);
  }
}

}  // namespace

namespace {

// The store list as the all-shops map asks for it: the stores within the range of the point, nearest first.
TEST_F(MerchantRoutesTest, TheStoreListHoldsTheStoresWithinTheRangeAroundThePointNearestFirst) {
  struct Case {
    const char* geo;
    const char* range;
    std::vector<std::string> ids;
  };
  // With the point fixed, 500 keeps 1001 and 1002, 3000 adds 1003 and 1004, and 10000 adds 1007,
  // 1009 and 1008 in distance order. A range that is no number acts like 10000. Here 0,0 is kept
  // as a real point and finds nothing, unlike the ticket list, which treats 0,0 as the demo
  // position. A longitude that is no number means no point, so every store is listed.
  const std::vector<Case> cases = {
      {"113.9432,22.5405", "10000", {"1001", "1002", "1003", "1004", "1007", "1009", "1008"}},
      {"113.9432,22.5405", "3000", {"1001", "1002", "1003", "1004"}},
      {"113.9432,22.5405", "500", {"1001", "1002"}},
      {"113.9432,22.5405", "much", {"1001", "1002", "1003", "1004", "1007", "1009", "1008"}},
      // Latitude first puts the point off the earth: no point, so every store.
      {"22.5405,113.9432", "10000", {"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009"}},
      {"0,0", "10000", {}},
      {"114.0579,22.5431", "10000", {"1005", "1006"}},
      {"114.0600,22.5385", "100", {"1006"}},
      {"north,22.5", "10000", {"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009"}},
  };
  for (const auto& c : cases) {
    std::optional<std::vector<std::string>> ids;
    // The callback emplaces ids before checking ok, so the wait below ends even on failure. A
    // failed request leaves an empty list, and a store without sid is listed as an empty string.
    InterfaceManager::getNearbyMerchantsMessage({{"geo", c.geo}, {"range", c.range}},
                                                [&](bool ok, const auto&, const ReplyObject& reply) {
                                                  ids.emplace();
                                                  if (!ok) return;
                                                  for (const auto& store : reply.as<NearbyMerchantsListModel>()->data)
                                                    ids->push_back(store.sid.value_or(""));
                                                });
    ASSERT_TRUE(app.runUntil([&] { return ids.has_value(); }));
    EXPECT_EQ(*ids, c.ids) << c.geo << " within " << c.range;
  }
}

}  // namespace

namespace {

// The store list as the category list asks for it: pages of three of the food stores (the list behind the home's
// "美食" tile asks without a category), an area in place of the distance, the best rated first on request; a
// category or a search given keeps its own stores.
TEST_F(MerchantRoutesTest, TheStoreListPagesAndFiltersByAreaSortAndCategory) {
  struct Case {
    Json parameters;
    std::vector<std::string> ids;
  };
  const Json near = {{"geo", "113.9432,22.5405"}, {"range", "10000"}};
  const auto with = [&near](Json more) {
    Json parameters = near;
    for (const auto& [key, value] : more.items()) parameters[key] = value;
    return parameters;
  };
  // Pages hold three stores: the default list is 1002, 1007, 1009, 1008, so page 1 has three
  // stores and page 2 has one. A page index that is no number means page one. A district with an
  // empty range selects by area, while an empty district with range 500 selects by range. popular
  // puts 1009 first, ctype 0 widens to all seven stores in range, a search narrows by name, and a
  // request without page_index returns the whole list unpaged.
  const std::vector<Case> cases = {
      {with({{"page_index", 1}}), {"1002", "1007", "1009"}},
      {with({{"page_index", 2}}), {"1008"}},
      {with({{"page_index", 3}}), {}},
      {with({{"page_index", "first"}}), {"1002", "1007", "1009"}},
      {with({{"page_index", 1}, {"district", "南山区"}, {"range", ""}}), {"1002", "1007", "1009"}},
      {with({{"page_index", 1}, {"district", "福田区"}, {"range", ""}}), {"1006"}},
      {with({{"page_index", 1}, {"district", "罗湖区"}, {"range", ""}}), {}},
      {with({{"page_index", 1}, {"district", ""}, {"range", "500"}}), {"1002"}},
      {with({{"page_index", 1}, {"sortby", "popular"}}), {"1009", "1002", "1007"}},
      {with({{"page_index", 2}, {"sortby", "popular"}}), {"1008"}},
      {with({{"page_index", 1}, {"sortby", "distance"}}), {"1002", "1007", "1009"}},
      {with({{"page_index", 1}, {"ctype", "0"}}), {"1001", "1002", "1003"}},
      {with({{"page_index", 2}, {"ctype", "0"}}), {"1004", "1007", "1009"}},
      {with({{"page_index", 1}, {"search", "Velmo"}}), {"1001"}},
      {with({{"page_index", 1}, {"search", ""}}), {"1001", "1002", "1003"}},
      {with({{"ctype", "1"}}), {"1002", "1007", "1009", "1008"}},
      {with({{"ctype", "0"}}), {"1001", "1002", "1003", "1004", "1007", "1009", "1008"}},
  };
  for (const auto& c : cases) {
    std::optional<std::vector<std::string>> ids;
    InterfaceManager::getNearbyMerchantsMessage(c.parameters, [&](bool ok, const auto&, const ReplyObject& reply) {
      ids.emplace();
      if (!ok) return;
      for (const auto& store : reply.as<NearbyMerchantsListModel>()->data) ids->push_back(store.sid.value_or(""));
    });
    ASSERT_TRUE(app.runUntil([&] { return ids.has_value(); }));
    EXPECT_EQ(*ids, c.ids) << c.parameters.dump();
  }
}

}  // namespace

namespace {

// The nearby stores list's store request: filters by category, brand, name, area or range, ordered by
// distance or rating, each store with its distance, recommendations, coupon count and offer marks.
TEST_F(MerchantRoutesTest, TheNearbyStoresRequestFiltersAndDescribesEachStore) {
  // Mirrors the nearby-stores view's request: ctype 0, range 1000 sent as a number, page 1, empty
  // filters, distance ordering.
  const Json base = {{"city", "深圳市"}, {"ctype", "0"},         {"district", ""}, {"geo", "113.9432,22.5405"},
                     {"brandid", ""},    {"sortby", "distance"}, {"range", 1000},  {"page_index", 1},
                     {"search", ""},     {"Distance", 0}};
  const auto with = [&base](const Json& more) {
    Json parameters = base;
    for (const auto& [key, value] : more.items()) parameters[key] = value;
    return parameters;
  };
  struct Case {
    Json parameters;
    std::vector<std::string> ids;
  };
  // Range 0 gives the same three stores as 1000. ctype 2 and a search for 咖啡 over range 100000
  // both find 1001 and 1005, and brandid b1 keeps only 1001. Popular ordering within 3000 moves
  // 1004 ahead of 1003. Page 2 of a three-store result is empty, and 0,0 falls back to the default
  // point.
  const std::vector<Case> cases = {
      {base, {"1001", "1002", "1003"}},
      {with({{"range", 3000}}), {"1001", "1002", "1003", "1004"}},
      {with({{"range", 0}}), {"1001", "1002", "1003"}},
      {with({{"district", "福田区"}}), {"1005", "1006"}},
      {with({{"ctype", "2"}, {"range", 100000}}), {"1001", "1005"}},
      {with({{"search", "咖啡"}, {"range", 100000}}), {"1001", "1005"}},
      {with({{"search", "无此店"}, {"range", 100000}}), {}},
      {with({{"brandid", "b1"}, {"range", 100000}}), {"1001"}},
      {with({{"sortby", "popular"}, {"range", 3000}}), {"1001", "1002", "1004", "1003"}},
      {with({{"page_index", 2}}), {}},
      // No usable point: the device is at the router's merchant.
      {with({{"geo", "0,0"}}), {"1001", "1002", "1003"}},
  };
  for (const auto& c : cases) {
    const Json reply = send(kRequestTypeGetStoreList, c.parameters);
    ASSERT_EQ(reply["Code"], 200) << reply.dump();
    std::vector<std::string> ids;
    for (const Json& store : reply["Data"]["Result"]) ids.push_back(store.value("sid", ""));
    EXPECT_EQ(ids, c.ids) << c.parameters.dump();
  }
  // The nearest store sits at the request point, under 1 away. It has three coupons, reported as
  // the string promotion, and all three offer flags are set. Here recommend is the number 128,
  // while the followed-merchant list reports its count as a string.
  const Json first = send(kRequestTypeGetStoreList, base)["Data"]["Result"][0];
  EXPECT_EQ(first["sname"], "Velmo咖啡(科技园店)");
  EXPECT_EQ(first["promotion"], "3") << "its coupons";
  EXPECT_EQ(first["haveCoupon"], 1);
  EXPECT_EQ(first["haveDis"], 1);
  EXPECT_EQ(first["haveGif"], 1);
  EXPECT_EQ(first["recommend"], 128);
  ASSERT_TRUE(first["distance"].is_number());
  EXPECT_LT(first["distance"].get<double>(), 1);
  // The third store has no coupons and lies about 650 away, within a tolerance of 50.
  const Json third = send(kRequestTypeGetStoreList, base)["Data"]["Result"][2];
  EXPECT_EQ(third["promotion"], "0");
  EXPECT_EQ(third["haveCoupon"], 0);
  EXPECT_NEAR(third["distance"].get<double>(), 650, 50);

  // The merchant search's text in the category list's request.
  std::optional<std::vector<std::string>> ids;
  // Sends the same search text through the category list's request and expects the same two stores
  // as the store request above.
  InterfaceManager::getNearbyMerchantsMessage({{"geo", "113.9432,22.5405"}, {"range", "100000"}, {"search", "咖啡"}},
                                              [&](bool ok, const auto&, const ReplyObject& reply) {
                                                ids.emplace();
                                                if (!ok) return;
                                                for (const auto& store : reply.as<NearbyMerchantsListModel>()->data)
                                                  ids->push_back(store.sid.value_or(""));
                                              });
  ASSERT_TRUE(app.runUntil([&] { return ids.has_value(); }));
  EXPECT_EQ(*ids, (std::vector<std::string>{"1001", "1005"}));
}

}  // namespace
