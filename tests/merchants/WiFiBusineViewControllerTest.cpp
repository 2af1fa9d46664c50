// Which merchant the WiFi-business tab shows: the router's on one of the service's networks, else the nearest
// store with a hot-chat room, and what the network state changes of that.
#include <gtest/gtest.h>

#include <chrono>

#include "core/network/NetworkStatus.h"
#include "merchants/WiFiBusinessTest.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"

using namespace std::chrono_literals;
using velmo_test::Reply;

namespace {

class WiFiBusineViewControllerTest : public velmo_test::WiFiBusinessTest {
 protected:
  // A view counts as visible only when neither it nor any superview above it is hidden; a null
  // view yields true because the loop body never runs.
  static bool visible(const std::shared_ptr<ui::View>& view) {
    for (const ui::View* v = view.get(); v; v = v->superview().get()) {
      if (v->isHidden()) return false;
    }
    return true;
  }
};

// show() brings the screen on screen, and that alone must clear the first-launch flag set just
// before.
TEST_F(WiFiBusineViewControllerTest, ComingOnScreenEndsTheFirstLaunch) {
  platform::UserDefaults::standard().setBool(true, "isFirstLaunch");
  show();
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("isFirstLaunch"));
}

// The router's MAC is set together with a service network, so the lookup resolves to the router's
// bound merchant rather than a nearby store.
TEST_F(WiFiBusineViewControllerTest, OnTheServicesWifiTheRoutersMerchantIsShown) {
  joinWifi(kServiceWifi, "d4:ee:07:5a:10:01");
  answerLog(kMerchantRoom, logReply({envelope("text/plain", "欢迎光临")}));
  auto screen = show();
  EXPECT_EQ(screen->navigationItem().title(), "维墨");
  EXPECT_TRUE(ui::findByText("即将为您推荐优质商户...")) << "the toast while the merchant is looked up";
  // Waiting for the room's greeting proves the merchant lookup and the log fetch both finished;
  // settle() then lets the load's second lookup land so the request counts below are final.
  ASSERT_TRUE(waitFor([&] { return screen->currentMessageView()->messageLabel()->text() == "欢迎光临"; }));
  settle();

  EXPECT_EQ(screen->storeNameLabel()->text(), "Velmo咖啡");
  const WiFiBusinessManager& manager = *screen->businessManager();
  EXPECT_TRUE(manager.showConnectedBusiness());
  EXPECT_EQ(manager.businessID(), "1001");
  EXPECT_EQ(manager.grouopID(), kMerchantRoom);
  // The load asks twice: once itself, once from its evaluation of the network, which still sees no merchant.
  const auto lookups = backend.requestsTo("/api/business/info");
  // Exactly two lookups, the load's own and the one from its network evaluation, both made before
  // any merchant is known.
  ASSERT_EQ(lookups.size(), 2u);
  // The MAC is sent with its colons removed, so "d4:ee:07:5a:10:01" goes out as "d4ee075a1001".
  for (const auto& lookup : lookups) EXPECT_EQ(lookup.queryValue("RMac"), "d4ee075a1001");
  EXPECT_TRUE(routerRequests(kStoreQuery).empty()) << "the router's merchant needs no nearest store";
  const auto logs = routerRequests(kChatLogQuery);
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs.back().formValue("convId"), kMerchantRoom);
  // The room's log is asked for ten entries.
  EXPECT_EQ(logs.back().formValue("limitNum"), "10");
  // The strip names the joined network only because it is one of the service's.
  EXPECT_EQ(screen->wifiConnectInfoLabel()->text(), "已连接维墨提供的");
  EXPECT_EQ(screen->wifiMessageLabel()->text(), kServiceWifi);
}

TEST_F(WiFiBusineViewControllerTest, OnlyARouterWithoutAMerchantFallsBackToTheNearestStore) {
  joinWifi(kServiceWifi);
  locate(22.54, 113.94);
  struct Case {
    const char* name;
    Reply lookup;
    bool fallsBack;
  };
  // A 404, or a 200 whose Data is null or a plain string, means no merchant is bound and falls
  // back; a 500 with or without a message, or a 502 that is not JSON, is a failure and shows
  // nothing.
  const Case cases[] = {
      {"no merchant bound", Reply::json(R"({"Code":404,"Message":"没有绑定商户","Data":null})"), true},
      {"the words after others", Reply::json(R"({"Code":404,"Message":"该路由器没有绑定商户，请联系商家"})"), true},
      {"success with no merchant", Reply::json(R"({"Code":200,"Message":"成功","Data":null})"), true},
      {"success with a text for a merchant", Reply::json(R"({"Code":200,"Message":"成功","Data":"none"})"), true},
      {"a server fault", Reply::json(R"({"Code":500,"Message":"服务器繁忙","Data":null})"), false},
      {"a failure without a message", Reply::json(R"({"Code":500})"), false},
      {"no reply the app can read", Reply::text("Bad Gateway", 502), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the shared manager and the recorded requests, so earlier cases' merchants
    // and counts cannot leak in.
    forgetMerchants();
    backend.clear();
    answerMerchant(c.lookup);
    auto screen = show();
    if (c.fallsBack) {
      EXPECT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "湘味小馆"; }));
      EXPECT_FALSE(screen->businessManager()->showConnectedBusiness());
      // Both of the load's lookups fall back, and each shown store fetches its room's log.
      EXPECT_TRUE(waitFor([&] { return routerRequests(kChatLogQuery).size() == 2; }));
    } else {
      // Both lookups must be answered before checking that no store query followed either of them.
      ASSERT_TRUE(waitFor([&] { return merchantLookups() == 2; }));
      settle();
      EXPECT_TRUE(routerRequests(kStoreQuery).empty());
      // The store label stays empty on failure: neither a merchant nor a store is shown.
      EXPECT_EQ(screen->storeNameLabel()->text(), "");
      EXPECT_FALSE(ui::findByText("Bad Gateway")) << "the transport's own failure is never shown";
    }
    // The load's second lookup may still be on its way; it belongs to this case.
    settle();
  }
}

TEST_F(WiFiBusineViewControllerTest, TheNearestStoreWaitsForAPositionThenShowsTheFirstStore) {
  answerStores(storesReply({{"湘味小馆", kStoreRoom}, {"书香阁", "g-3003"}}));
  answerLog(kStoreRoom, logReply({envelope("text/plain", "今天有新品")}));
  auto screen = show();
  // Three seconds give any position retries time to run, and none of them may send a store query
  // without a fix.
  app.advance(3s);
  settle();
  EXPECT_TRUE(screen->isWaitingForPosition());
  EXPECT_TRUE(routerRequests(kStoreQuery).empty()) << "nothing is asked without a position";
  // No router lookup is made, because the network in use is not one of the service's.
  EXPECT_EQ(merchantLookups(), 0u) << kOtherWifi << " is not one of the service's networks";

  // A fix ends the wait, and the store query follows from it.
  locate(22.5405, 113.9432);
  ASSERT_TRUE(waitFor([&] { return screen->currentMessageView()->messageLabel()->text() == "今天有新品"; }));
  EXPECT_EQ(screen->storeNameLabel()->text(), "湘味小馆") << "the first store only";
  EXPECT_FALSE(screen->isWaitingForPosition());
  const auto queries = routerRequests(kStoreQuery);
  ASSERT_EQ(queries.size(), 1u);
  // The position goes out with six decimals, so 113.9432 is sent as "113.943200"; the query is
  // method 1, page 1.
  EXPECT_EQ(queries[0].formValue("methodId"), "1");
  EXPECT_EQ(queries[0].formValue("longitude"), "113.943200");
  EXPECT_EQ(queries[0].formValue("latitude"), "22.540500");
  EXPECT_EQ(queries[0].formValue("pageNo"), "1");
  const WiFiBusinessManager& manager = *screen->businessManager();
  ASSERT_TRUE(manager.currentStore());
  // The manager's current store is the same object as its location store, not a copy.
  EXPECT_EQ(manager.currentStore(), manager.locationStore()) << "the shown store is the store of the location";
  EXPECT_EQ(manager.grouopID(), kStoreRoom);
  EXPECT_EQ(manager.businessID(), "2001");
  EXPECT_FALSE(manager.showConnectedBusiness());
  EXPECT_EQ(routerRequests(kChatLogQuery).back().formValue("convId"), kStoreRoom);
}

// Without a position the lookup checks a few times, then only listens for the location service's notice: a fix
// whose place could not be named still has its position.
TEST_F(WiFiBusineViewControllerTest, ThePositionWaitIsBoundedAndEndsWithTheLocationNotice) {
  auto screen = show();
  // Stepping one second at a time, twenty steps past the retry limit, uses up every retry; the
  // empty loop afterwards shows that no timer keeps checking.
  for (int second = 0; second < WiFiBusineViewController::kPositionRetryLimit + 20; ++second) app.advance(1s);
  settle();
  EXPECT_TRUE(routerRequests(kStoreQuery).empty());
  EXPECT_TRUE(screen->isWaitingForPosition());
  EXPECT_EQ(app.loop().pendingCount(), 0u) << "no check left running for the life of the app";

  // A fix whose place is Unknown still carries coordinates, and the location notice alone must
  // start the store query.
  locate(22.5405, 113.9432, Place::Unknown);
  ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "湘味小馆"; }));
  settle();
  EXPECT_EQ(routerRequests(kStoreQuery).size(), 1u);
}

TEST_F(WiFiBusineViewControllerTest, AStoreQueryWithoutAStoreChangesNothingAndIsNotRepeated) {
  locate(22.54, 113.94);
  struct Case {
    const char* name;
    Reply stores;
  };
  // An empty store list, an error reply and a non-JSON 503 must all leave the screen without a
  // store.
  const Case cases[] = {
      {"no store near", storesReply({})},
      {"a failure", Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorDes":"x"}]})")},
      {"a page that is not JSON", Reply::text("<html>busy</html>", 503)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetMerchants();
    backend.clear();
    answerStores(c.stores);
    auto screen = show();
    // The query is sent once; five more seconds follow to show that it is never repeated.
    ASSERT_TRUE(waitFor([&] { return routerRequests(kStoreQuery).size() == 1; }));
    settle();
    app.advance(5s);
    settle();
    EXPECT_EQ(routerRequests(kStoreQuery).size(), 1u);
    EXPECT_FALSE(screen->businessManager()->currentStore());
    EXPECT_EQ(screen->storeNameLabel()->text(), "");
    // No store means no room, so no chat log is fetched.
    EXPECT_TRUE(routerRequests(kChatLogQuery).empty());
  }
}

TEST_F(WiFiBusineViewControllerTest, TheNetworkStateShowsAndDecidesLookups) {
  locate(22.54, 113.94);
  auto screen = show();
  ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "湘味小馆"; }));
  struct Case {
    const char* name;
    int status;
    const char* wifi;  // joined before the notice; none: as before
    // strip is whether the WiFi connect strip shows; table is whether the content table shows, and
    // the no-net view is expected to show exactly when the table does not.
    bool strip, table;
    const char* info;
    const char* message;
    size_t lookups;  // sent by this change
  };
  // Status 2 is WiFi and 1 is cellular; 0 and the unknown 7 both show the no-net view. Only the
  // first case looks up a merchant, because the later service network already has its merchant
  // shown. The lowercase name gets the plain wording, so the network-name match is case-sensitive.
  const Case cases[] = {
      {"joining one of the service's networks", 2, kServiceWifi, true, true, "已连接维墨提供的", kServiceWifi, 1},
      {"another of them, its merchant shown", 2, "Velmo-Hall", true, true, "已连接维墨提供的", "Velmo-Hall", 0},
      {"the name in small letters", 2, "velmo-free", true, true, "已连接", "velmo-free", 0},
      {"cellular", 1, nullptr, false, true, "已连接", "当前使用数据流量", 0},
      {"no network", 0, nullptr, false, false, "已连接", "当前使用数据流量", 0},
      {"a status nobody knows", 7, nullptr, false, false, "已连接", "当前使用数据流量", 0},
      {"back on WiFi", 2, kOtherWifi, true, true, "已连接", kOtherWifi, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = merchantLookups();
    // A null wifi keeps the network from the previous case.
    if (c.wifi) joinWifi(c.wifi);
    announceReachability(c.status);
    if (c.lookups > 0) {
      ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "Velmo咖啡"; }));
    }
    settle();
    // Only the lookups sent since this case began are counted.
    EXPECT_EQ(merchantLookups() - before, c.lookups);
    EXPECT_EQ(visible(screen->wifiConnectView()), c.strip);
    EXPECT_EQ(visible(screen->contentTableView()), c.table);
    EXPECT_EQ(visible(screen->noNetView()), !c.table);
    EXPECT_EQ(screen->wifiConnectInfoLabel()->text(), c.info);
    EXPECT_EQ(screen->wifiMessageLabel()->text(), c.message);
  }
  // Neither cellular nor no network clears the router's merchant found earlier.
  EXPECT_EQ(screen->storeNameLabel()->text(), "Velmo咖啡") << "leaving the network keeps the merchant it found";
  EXPECT_TRUE(screen->businessManager()->showConnectedBusiness());
}

// The tab bar loads the screen before network monitoring writes the first status, without a notice.
TEST_F(WiFiBusineViewControllerTest, AStatusWrittenAfterTheLoadShowsWhenTheScreenComesOnScreen) {
  joinWifi(kServiceWifi);
  // The status is written before the load, with no reachability notice posted.
  NetworkStatus::set(NetworkStatus::kNone);
  auto screen = std::make_shared<WiFiBusineViewController>();
  // view() loads the screen without bringing it on screen, so only the status read at load time
  // shows.
  screen->view();
  EXPECT_FALSE(screen->noNetView()->isHidden());

  // The status changes with no notice; only coming on screen can pick it up.
  NetworkStatus::set(NetworkStatus::kWiFi);
  window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
  // Running the loop lets the appearance callbacks run after the screen is installed as the root.
  app.runUntilIdle();
  EXPECT_TRUE(screen->noNetView()->isHidden());
  EXPECT_FALSE(screen->wifiConnectView()->isHidden());
  EXPECT_EQ(screen->wifiConnectInfoLabel()->text(), "已连接维墨提供的");
  EXPECT_EQ(screen->wifiMessageLabel()->text(), kServiceWifi);
  ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "Velmo咖啡"; }));
  settle();
  // The single lookup is the load's own.
  EXPECT_EQ(merchantLookups(), 1u) << "coming on screen shows the state and asks nothing";
}

// A store picked from the list of other stores shows on return; a later notice on one of the service's networks
// asks the router again, and its merchant takes the store's place.
TEST_F(WiFiBusineViewControllerTest, APickedStoreShowsUntilTheRoutersMerchantIsFoundAgain) {
  joinWifi(kServiceWifi);
  answerLog("g-7007", logReply({envelope("text/plain", "新店开张")}));
  auto screen = show();
  // Both of the load's lookups must be answered first; otherwise a late one could bring the
  // router's merchant back over the pick.
  ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "Velmo咖啡" && merchantLookups() == 2; }));
  settle();
  auto stack = screen->navigationController();
  // Pushing another screen takes this one off screen, so the pop below makes it appear again.
  stack->pushViewController(std::make_shared<ui::ViewController>(), false);
  app.runUntilIdle();

  auto picked = std::make_shared<ChatGroupSayData>();
  picked->groupName = "轻氧健身";
  picked->groupId = "g-7007";
  auto& manager = *screen->businessManager();
  // These three calls make the pick: the chosen store, the router's merchant turned off, and a
  // change flag that the return consumes.
  manager.setCurrentStore(picked);
  manager.setShowConnectedBusiness(false);
  manager.setDidChangeBusiness(true);
  stack->popViewControllerAnimated(false);
  app.runUntilIdle();
  EXPECT_EQ(screen->storeNameLabel()->text(), "轻氧健身");
  // The flag is cleared once the pick is shown, so a later appearance does not apply it again.
  EXPECT_FALSE(manager.didChangeBusiness());
  ASSERT_TRUE(waitFor([&] { return screen->currentMessageView()->messageLabel()->text() == "新店开张"; }));

  const size_t before = merchantLookups();
  // A WiFi notice on a service network asks the router once more.
  announceReachability(NetworkStatus::kWiFi);
  ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "Velmo咖啡"; }));
  EXPECT_EQ(merchantLookups(), before + 1);
  EXPECT_TRUE(manager.showConnectedBusiness());
}

// A name is cut to ten characters with "..." after it, and one of exactly ten is kept whole. Each
// emoji counts as one character: eleven emoji become ten plus "...". "Velmo咖啡(科技园)" has twelve, so
// it keeps "Velmo咖啡(科技".
TEST_F(WiFiBusineViewControllerTest, LongNamesAreShortenedToTenCharacters) {
  joinWifi(kServiceWifi);
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Velmo咖啡(科技园)", "Velmo咖啡(科技..."},
      {"一二三四五六七八九十", "一二三四五六七八九十"},
      {"😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgetMerchants();
    answerMerchant(merchantReply(c.name));
    auto screen = show();
    EXPECT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == c.shown; }));
  }
}

}  // namespace
