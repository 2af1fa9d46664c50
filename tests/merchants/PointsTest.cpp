// The points history (and, through it, the session's points total) against a fake app server that pages a
// history of records.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "merchants/IntegralDetailViewController.h"
#include "merchants/IntegralViewController.h"
#include "merchants/MerchantLibrary.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

class PointsTest : public velmo_test::UiTest {
 protected:
  PointsTest() {
    setUpMerchantLibrary();
    platform::Settings::shared().override("APP_SERVER_BASE_URL", backend.baseUrl());
    NetworkStatus::set(NetworkStatus::kWiFi);
    auto& account = AppDataService::instance();
    account.setToken("tok");
    account.setIsLogin(true);
    account.setTotalIntegral(std::string("3"));
    backend.on("POST", "/app/api/integrallist", [this](const RecordedRequest& request) {
      std::unique_lock lock(mutex_);
      const long page = std::stol(request.queryValue("pageindex").value_or("0"));
      if (page == heldPage_) {
        ++waiting_;
        changed_.notify_all();
        // Bounded only so that a broken test cannot hang the run; the test lets the page go.
        changed_.wait_for(lock, 20s, [this] { return heldPage_ == 0; });
        --waiting_;
      }
      if (failing_) return Reply::json(R"({"msg":"忙"})", 500);
      Json list = Json::array();
      for (long i = (page - 1) * 10; i < page * 10 && i < records_; ++i) {
        list.push_back({{"ID", std::to_string(i)},
                        {"Remark", "记录" + std::to_string(i)},
                        {"Value", "+1"},
                        {"TotalValue", std::to_string(total_ - i)},
                        {"Created", "2026-12-12"}});
      }
      return Reply::json(Json({{"list", list}, {"totalCount", count_}}).dump());
    });
  }
  ~PointsTest() override {
    release();
    AppDataService::instance().setIsLogin(false);
    AppDataService::instance().setTotalIntegral(std::nullopt);
  }

  // Lets the pull-to-refresh views run their actions, then the requests on their way come back and land.
  void settle() {
    app.advance(1s);
    app.runUntilIdle();
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
    app.advance(1s);
  }
  void serve(long records, std::string count, long total = 500) {
    std::lock_guard lock(mutex_);
    records_ = records;
    count_ = std::move(count);
    total_ = total;
  }
  // Holds the replies to one page until release().
  void hold(long page) {
    std::lock_guard lock(mutex_);
    heldPage_ = page;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      heldPage_ = 0;
    }
    changed_.notify_all();
  }
  bool waitForHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [this] { return waiting_ > 0; });
  }
  void fail(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> pages;
    for (const auto& request : backend.requestsTo("/app/api/integrallist")) {
      pages.push_back(request.queryValue("pageindex").value_or("-") + "/" +
                      request.queryValue("pagesize").value_or("-"));
    }
    return pages;
  }
  std::shared_ptr<IntegralDetailViewController> show() {
    auto screen = std::make_shared<IntegralDetailViewController>();
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    settle();
    return screen;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  long heldPage_ = 0;
  int waiting_ = 0;
  long records_ = 0;
  std::string count_ = "0";
  long total_ = 500;
  bool failing_ = false;
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(PointsTest, TheHistoryPagesByTenUntilTheCountAndKeepsTheTotalOfTheNewestRecord) {
  serve(25, "25", 120);
  auto screen = show();
  EXPECT_EQ(screen->title(), "墨币明细");
  auto& table = *screen->mainTable();
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "120");
  EXPECT_FALSE(pull_kit::isFooterHidden(table));
  auto row = std::dynamic_pointer_cast<IntegraDetailCell>(table.cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->timeLabel()->text(), "2026-12-12");
  EXPECT_EQ(row->remarkLabel()->text(), "记录1");
  EXPECT_EQ(row->paymentLabel()->text(), "+1");
  EXPECT_EQ(row->integraLabel()->text(), "119");

  screen->footerRereshing();
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(0), 20);
  EXPECT_FALSE(pull_kit::isFooterHidden(table));
  screen->footerRereshing();
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(0), 25);
  EXPECT_TRUE(pull_kit::isFooterHidden(table));
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1/10", "2/10", "3/10"}));
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "120") << "later pages keep the newest record's total";

  // A pull-down after paging shows page 1 alone, with the total it brings.
  serve(25, "25", 130);
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->pageIndex(), 1);
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "130");
}

TEST_F(PointsTest, CountsAndEmptyPagesDecideTheFooterAndThePageAskedNext) {
  struct Case {
    long records;
    const char* count;
    bool footerHidden;
  };
  for (const Case& c : {Case{10, "10", true}, Case{10, "25", false}, Case{3, "", true}, Case{0, "0", true}}) {
    SCOPED_TRACE(c.count);
    serve(c.records, c.count);
    auto screen = show();
    EXPECT_EQ(pull_kit::isFooterHidden(*screen->mainTable()), c.footerHidden);
  }
  // An empty first page empties the list and leaves the total as it was.
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "500");
  serve(0, "0");
  AppDataService::instance().setTotalIntegral(std::string("77"));
  auto screen = show();
  EXPECT_EQ(screen->mainTable()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "77");

  // Page 2 comes back empty: the next pull-up asks for page 2 again.
  serve(10, "30");
  backend.clear();
  screen->headerRereshing();
  settle();
  screen->footerRereshing();
  settle();
  screen->footerRereshing();
  settle();
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1/10", "2/10", "2/10"}));
}

TEST_F(PointsTest, AFailedPageHidesTheWholeListUntilTheRetryReloadsPageOne) {
  serve(25, "25", 90);
  auto screen = show();
  auto& table = *screen->mainTable();
  fail(true);
  screen->footerRereshing();
  settle();
  EXPECT_TRUE(table.isHidden()) << "page 1 hides with the failed page 2";
  EXPECT_FALSE(screen->promptView()->isHidden());
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "加载异常，请重试");
  EXPECT_EQ(screen->promptView()->highlightedText(), "重试");
  EXPECT_EQ(screen->pageIndex(), 1) << "the page that did not arrive is asked for again";

  NetworkStatus::set(NetworkStatus::kNone);
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "无网络，请重试");
  NetworkStatus::set(NetworkStatus::kWiFi);

  fail(false);
  backend.clear();
  screen->retryFetchingData();
  settle();
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1/10"}));
  EXPECT_FALSE(table.isHidden());
  EXPECT_TRUE(screen->promptView()->isHidden());
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "90");
}

TEST_F(PointsTest, APageOvertakenByAPullDownIsDropped) {
  serve(25, "25", 120);
  auto screen = show();
  hold(2);
  screen->footerRereshing();
  ASSERT_TRUE(waitForHeld());
  serve(25, "25", 130);
  screen->headerRereshing();
  app.advance(1s);
  ASSERT_TRUE(app.runUntil([&] { return AppDataService::instance().totalIntegral() == "130"; }));
  release();
  settle();
  EXPECT_EQ(screen->mainTable()->numberOfRowsInSection(0), 10) << "page 2 of the list before does not land";
  EXPECT_EQ(screen->pageIndex(), 1);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "130");
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1/10", "2/10", "1/10"}));
}

TEST(PointsScreenTest, TheTotalIsColouredAtItsLastOccurrenceAndTheGuideColoursReadStrictly) {
  EXPECT_EQ(IntegralViewController::pointsText(false, "10"),
            std::make_pair(std::string("登录账户"), std::string::npos));
  EXPECT_EQ(IntegralViewController::pointsText(true, ""), std::make_pair(std::string("当前墨币："), std::string::npos));
  const auto [text, at] = IntegralViewController::pointsText(true, "：");
  EXPECT_EQ(text.substr(at), "：") << "the figure, not the colon before it";
  EXPECT_EQ(IntegralViewController::pointsText(true, "10").second, std::string("当前墨币：").size());

  const std::pair<const char*, std::optional<ui::Color>> colours[] = {
      {"#EF9649", ui::Color::rgb255(239, 150, 73)},
      {"", ui::Color::rgb255(0, 255, 0)},
      {"EF9649", std::nullopt},
      {"#EF96", std::nullopt},
      {"#GG0000", std::nullopt},
      {"#ef9649ff", std::nullopt},
  };
  for (const auto& [written, colour] : colours) {
    EXPECT_EQ(IntegralDescriptionViewController::pageColor(written), colour) << written;
  }
}

TEST_F(PointsTest, ThePointsScreenShowsTheTotalOrTheLoginAndOpensTheHistoryTheLoginOrTheGuide) {
  ScreenRegistry::shared().add("LoginViewController", [] { return std::make_shared<BaseViewController>(); });
  serve(3, "3", 42);
  AppDataService::instance().setIsLogin(false);
  auto screen = std::make_shared<IntegralViewController>();
  navigation = std::make_shared<ui::NavigationController>(screen);
  window->setRootViewController(navigation);
  window->layoutIfNeeded();
  settle();
  EXPECT_EQ(screen->title(), "商城");
  auto& table = *screen->integralTableView();
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel()->text(), "登录账户");
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "您尚未登录，请先登录");
  screen->retryFetchingData();
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the highlighted 登录 opens the login screen";
  navigation->popToRootViewControllerAnimated(false);
  settle();
  EXPECT_ACTS(ui::selectRow(table, {0, 0}));
  settle();
  EXPECT_FALSE(std::dynamic_pointer_cast<IntegralDetailViewController>(navigation->topViewController()));
  EXPECT_EQ(navigation->viewControllers().size(), 2u);

  // Back from the login, logged in: the row and the placeholder turn, and the row opens the history, whose
  // first record's total the screen shows when it appears again.
  AppDataService::instance().setIsLogin(true);
  navigation->popToRootViewControllerAnimated(false);
  settle();
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel()->text(), "当前墨币：3");
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "暂无兑换商品");
  EXPECT_EQ(screen->promptView()->highlightedText(), "");
  EXPECT_ACTS(ui::selectRow(table, {0, 0}));
  settle();
  ASSERT_TRUE(std::dynamic_pointer_cast<IntegralDetailViewController>(navigation->topViewController()));
  window->layoutIfNeeded();
  settle();
  navigation->popToRootViewControllerAnimated(false);
  settle();
  auto row = table.cellForRowAtIndexPath({0, 0});
  EXPECT_EQ(row->textLabel()->text(), "当前墨币：42");
  ASSERT_TRUE(row->textLabel()->attributedText());

  // The footer link opens the guide, one page per entry of the resource list.
  auto link = ui::findByAccessibilityId("points.guide");
  ASSERT_TRUE(link);
  EXPECT_EQ(link, screen->guideButton());
  EXPECT_ACTS(ui::tap(*link));
  settle();
  auto guide = std::dynamic_pointer_cast<IntegralDescriptionViewController>(navigation->topViewController());
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->title(), "赚取墨币");
  ASSERT_EQ(guide->descriptionArray().size(), 2u);
  const auto& pages = guide->descriptionScrollerView()->subviews();
  EXPECT_EQ(guide->descriptionScrollerView()->contentSize().width, 2 * ui::Screen::mainBounds().width());
  EXPECT_GE(pages.size(), 2u);
}

}  // namespace
