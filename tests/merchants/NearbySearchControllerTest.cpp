// The merchant search against a fake app server that finds merchants by the searched text: the refused texts,
// the parameters of each search and filter choice, the empty result, overtaken replies, and the search field's
// life in the navigation bar.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Utils/UserDefaultsUtils.h"
#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "merchants/FilterOptions.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantListTest.h"
#include "merchants/NearbySearchController.h"
#include "merchants/PagingGate.h"
#include "merchants/StroesListController.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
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

TEST(NearbySearchParametersTest, AbsentValuesAreLeftOutAndThePageComesFirstAsText) {
  // This plain test has its own TestProcess, since it only calls the parameter builders and never
  // shows the screen.
  velmo_test::TestProcess app;
  auto screen = std::make_shared<NearbySearchController>();
  // Null filters leave their keys out altogether, while empty strings are sent as empty values.
  // The search key is present in both calls, empty here.
  EXPECT_EQ(screen->paramatersWithDistance(std::nullopt, std::nullopt, std::nullopt), Json({{"search", ""}}));
  EXPECT_EQ(screen->paramatersWithDistance("", "", "popular"),
            Json({{"district", ""}, {"sortby", "popular"}, {"range", ""}, {"search", ""}}));
  // Comparing the dumped text checks that page_index is the string "1", not a number, and that it
  // comes before the other keys.
  const Json merged =
      NearbySearchController::appendingDictionaryWithPage(1, Json({{"range", "3000"}, {"search", "茶"}}));
  EXPECT_EQ(merged.dump(), R"({"page_index":"1","range":"3000","search":"茶"})");
}

// A user location and city are set and the filter configuration is served before any screen
// exists. Searches therefore start with the distances that configuration stores.
class NearbySearchTest : public velmo_test::MerchantListTest<NearbySearchController> {
 protected:
  NearbySearchTest() : MerchantListTest(velmo_test::nearbyFilterConfiguration()) {
    BaiduLocationManager::instance().didUpdateUserLocation({{22.5405, 113.9432}, {}});
    BaiduLocationManager::instance().takeCityFromLookup("深圳市");
    serveConfiguration("POST", "/api/category/config");
    // The store list handler runs on the backend's threads. gate.enter waits while the text is
    // held by hold(), and once fail(true) is set every reply is a 500.
    backend.on("POST", "/api/storelist", [this](const RecordedRequest& request) {
      const std::string search = request.formValue("search").value_or("");
      auto lock = gate.enter(search);
      if (gate.failing()) return Reply::json(R"({"msg":"服务忙"})", 500);
      // The merchants are named after the text they were searched by; "无" finds nothing.
      Json list = Json::array();
      for (long i = 0; search != "无" && i < 3; ++i) {
        // Sids run from 4000 to 4002, and each target points at a store page on the fake backend.
        list.push_back({{"sid", std::to_string(4000 + i)},
                        {"sname", search + "/" + std::to_string(i)},
                        {"servicestar", "40"},
                        {"target", backend.baseUrl() + "/Store/Detail2/" + std::to_string(4000 + i)}});
      }
      // totalCount is the list's size as a string, "0" for "无".
      return Reply::json(Json({{"data", list}, {"totalCount", std::to_string(list.size())}}).dump());
    });
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~NearbySearchTest() override { backend.stop(); }

  void settle() { velmo_test::settleRequests(app, 2s); }
  void show() {
    // Pushes the screen by its registry name, and settling lets whatever it requests on showing be
    // answered.
    push("NearbySearchController");
    settle();
  }
  // Types the text into the emptied search field and presses its search key.
  void search(const std::string& text) {
    auto field = screen->searchBar()->textField();
    // Emptying the field first keeps earlier text from being put in front of the new one.
    field->setText("");
    EXPECT_ACTS(ui::type(*field, text));
    EXPECT_ACTS(ui::pressReturn(*field));
  }
  // The filters of every merchant request, "page range district sortby search" ("-" for one not sent).
  std::vector<std::string> asked() const {
    // An empty value reads as '' and a field that was not sent as "-". A value keeps its own
    // spaces, so " 咖啡 " leaves a double space before it.
    return velmo_test::formFieldsAsked(backend, "/api/storelist",
                                       {"page_index", "range", "district", "sortby", "search"});
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> names;
    // A merchant without sname reads as an empty string.
    for (const auto& merchant : screen->appArray()) names.push_back(merchant.sname.value_or(""));
    return names;
  }
  std::shared_ptr<CustomToastView> lastToast() const {
    // Returns the newest toast on the window, or null when there is none.
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? nullptr : toasts.back();
  }
};

TEST_F(NearbySearchTest, BlankTextsAndEmojiAreRefusedWithoutARequest) {
  show();
  struct Case {
    const char* text;
    const char* toast;
    bool atTheTop;  // style 1 drops under the bars, style 0 shows near the bottom
  };
  // The second case includes U+3000, the ideographic space, so that space counts as blank too. The
  // last case is the emoji one.
  const Case cases[] = {
      {"", "请输入搜索内容", true},
      {"  \u3000 ", "请输入搜索内容", true},
      {"咖啡\xF0\x9F\x98\x80", "输入内容不合法", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    search(c.text);
    app.runUntilIdle();
    auto toast = lastToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->textLabel()->text(), c.toast);
    // A top toast is placed at x = 15, which tells the two styles apart.
    EXPECT_EQ(toast->frame().x() == 15, c.atTheTop);
    EXPECT_FALSE(screen->searchBar()->textField()->isFirstResponder());
    // Five seconds let each toast go before the next case looks for the newest one.
    app.advance(5s);
    app.runUntilIdle();
  }
  settle();
  EXPECT_TRUE(backend.requestsTo("/api/storelist").empty());
  // Since no search ran, the filter bar stays 44 points above the view and no page was asked for.
  EXPECT_EQ(screen->customFilterBar()->frame().y(), -44) << "the filter bar stays out of sight";
  EXPECT_EQ(screen->pageIndex(), 0);
}

TEST_F(NearbySearchTest, TheFirstSearchAsksForPageOneWithTheWidestStoredDistance) {
  show();
  search(" 咖啡 ");
  settle();
  // The text goes as typed; neither area nor sort was chosen.
  EXPECT_EQ(asked(), std::vector<std::string>{"1 3000 - -  咖啡 "});
  EXPECT_EQ(rows(), (std::vector<std::string>{" 咖啡 /0", " 咖啡 /1", " 咖啡 /2"}));
  // After a result the filter bar comes down to y 0, full width and 44 high.
  EXPECT_EQ(screen->customFilterBar()->frame(), ui::Rect(0, 0, screen->view()->frame().width(), 44));
  EXPECT_TRUE(screen->tipsLabel()->isHidden());
  // appModel holds the data of the last reply, here the three merchants.
  EXPECT_EQ(screen->appModel()->data.size(), 3u);
  ASSERT_TRUE(screen->customFilterBar());
}

TEST_F(NearbySearchTest, WithoutAStoredDistanceTheSearchAsksWithinTenKilometres) {
  // The configuration request fails, so the distances come only from what each pass stores under
  // "distanceArray": nothing, one option without a target, and one with an empty target. All three
  // fall back to 10000.
  configure(Reply::text("busy", 503));
  const char* stored[] = {nullptr, R"([{"text":"全城"}])", R"([{"text":"1千米","target":""}])"};
  for (const char* options : stored) {
    SCOPED_TRACE(options ? options : "(none)");
    // Resetting the backend keeps each pass's asked() to its own request.
    backend.clear();
    if (options) {
      user_defaults_utils::setObject(filter_options::toPlist(filter_options::fromJson(Json::parse(options))),
                                     "distanceArray");
    }
    show();
    search("茶");
    settle();
    EXPECT_EQ(asked(), std::vector<std::string>{"1 10000 - - 茶"});
  }
}

TEST_F(NearbySearchTest, AreaAndDistanceExcludeEachOtherAndANewSearchKeepsTheAreaAtTheWidestDistance) {
  show();
  search("茶");
  settle();
  // Bar 0 opens the area and distance panel as the filter bar's extended view.
  tapBar(0);
  ASSERT_TRUE(screen->customItemView());
  EXPECT_EQ(screen->customFilterBar()->extendedView(), screen->customItemView());
  const std::string area = screen->areaArray().at(0)["regionName"];
  // Choosing an area sends it as district with range empty; the district sent is the first
  // region's name.
  EXPECT_ACTS(ui::selectRow(*screen->customItemView()->leftTableView(), {0, 1}));
  settle();
  // Each later choice swaps one filter for the other: a distance sends range 500 with district
  // empty, and an area clears range again.
  chooseDistance(0);
  settle();
  chooseArea(1);
  settle();
  // Bar 1 hides the area panel, and its row 1 sends sortby "popular" with the area kept.
  tapBar(1);
  EXPECT_TRUE(screen->customItemView()->isHidden());
  EXPECT_ACTS(ui::selectRow(*screen->customFilterTable()->filterTableView(), {0, 1}));
  settle();
  // A new search keeps the area and the sort but goes back to range 3000 and page 1.
  search("面");
  settle();
  EXPECT_EQ(asked(), (std::vector<std::string>{"1 3000 - - 茶", "1 '' " + area + " - 茶", "1 500 '' - 茶",
                                               "1 '' " + area + " - 茶", "1 '' " + area + " popular 茶",
                                               "1 3000 " + area + " popular 面"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"面/0", "面/1", "面/2"})) << "each reply replaces the list";
  EXPECT_EQ(screen->pageIndex(), 1);
}

TEST_F(NearbySearchTest, NoMatchShowsTheTipUntilTheNextSearchAndAFailureEmptiesTheList) {
  show();
  search("无");
  settle();
  EXPECT_TRUE(screen->appArray().empty());
  EXPECT_FALSE(screen->tipsLabel()->isHidden());
  EXPECT_EQ(screen->tipsLabel()->text(), "未搜索到相关商户\n换个名字重新搜索试试");
  search("茶");
  EXPECT_TRUE(screen->tipsLabel()->isHidden()) << "hidden before the reply comes";
  settle();
  EXPECT_EQ(rows().size(), 3u);

  // From here on, the handler answers 500.
  fail(true);
  search("面");
  // The failure's toast shows for 2.5 s from the moment the reply lands, which may be before or after settle()
  // first moves the clock: it is read as the reply lands.
  ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
  app.runUntilIdle();
  ASSERT_TRUE(lastToast());
  EXPECT_EQ(lastToast()->textLabel()->text(), "获取周边商户失败");
  settle();
  // After the failure the list on screen is empty and the tip is back.
  EXPECT_TRUE(screen->appArray().empty());
  EXPECT_FALSE(screen->tipsLabel()->isHidden());
  EXPECT_EQ(screen->appModel()->data.size(), 3u) << "the last successful reply stays";
}

TEST_F(NearbySearchTest, AReplyOvertakenByALaterSearchIsDropped) {
  show();
  // hold keeps the reply to "茶" waiting in the handler. waitForHeld makes sure that request has
  // arrived before "面" is searched.
  hold("茶");
  search("茶");
  ASSERT_TRUE(waitForHeld());
  search("面");
  // The list fills from "面" while "茶" is still held.
  ASSERT_TRUE(app.runUntil([this] { return !rows().empty(); }));
  // Releasing lets the older reply land, and the list must still start with "面/0".
  release();
  settle();
  EXPECT_EQ(rows().front(), "面/0");
  EXPECT_TRUE(ui::findAll<ui::ProgressHUD>(screen->view().get()).empty()) << "the loading indicator went with it";
}

TEST_F(NearbySearchTest, TheFieldLivesInTheNavigationBarWhileTheScreenShows) {
  show();
  auto& bar = navigation->navigationBar();
  auto container = screen->searchBarView();
  EXPECT_EQ(container->superview().get(), &bar);
  // The field's container sits in the navigation bar 42 points in, 320 wide and 44 high.
  EXPECT_EQ(container->frame(), ui::Rect(42, 0, 320, 44));
  EXPECT_FALSE(container->isHidden());
  EXPECT_EQ(screen->searchBar()->placeholder(), " 请输入商户名称");
  EXPECT_FALSE(screen->searchBar()->showsCancelButton());
  EXPECT_EQ(ui::Keyboard::shared().firstResponder(), screen->searchBar()->textField()) << "the keyboard at once";

  search("茶");
  settle();
  // Row 1 of section 0 opens a merchant's store page.
  EXPECT_ACTS(ui::selectRow(*screen->mainTableView(), {0, 1}));
  settle();
  auto page = std::dynamic_pointer_cast<StroesListController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_TRUE(container->isHidden()) << "kept in the bar, hidden, under the store page";
  EXPECT_EQ(container->superview().get(), &bar);
  EXPECT_FALSE(ui::Keyboard::shared().firstResponder());

  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_FALSE(container->isHidden());
  EXPECT_EQ(ui::Keyboard::shared().firstResponder(), screen->searchBar()->textField());
  EXPECT_EQ(rows().size(), 3u) << "the results stay";

  ASSERT_TRUE(screen->backButton());
  // Leaving by the screen's own back button takes the container out of the bar.
  EXPECT_ACTS(ui::tap(*screen->backButton()));
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_FALSE(container->superview()) << "the bar belongs to the stack";
}

}  // namespace
