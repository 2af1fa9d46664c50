// The followed merchants and their rows, against a fake app server that pages the user's followed merchants.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/session/AppDataService.h"
#include "merchants/AttentionBusinessCell.h"
#include "merchants/AttentionBusinessListViewController.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/PagingGate.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// The rating is in tenths of a star. "45" gives four orange stars and a half, "15" one and a half,
// and "5" a half alone. A remainder other than five tenths gives grey, so "47" shows four orange
// and one grey. "99" caps at five orange. A negative, missing or non-numeric rating shows all
// grey.
TEST(AttentionBusinessCellTest, TheRatingInTenthsGivesWholeHalfAndGreyStars) {
  constexpr const char* O = AttentionBusinessCell::kOrangeStar;
  constexpr const char* H = AttentionBusinessCell::kHalfStar;
  constexpr const char* G = AttentionBusinessCell::kGrayStar;
  const std::pair<std::optional<std::string>, std::array<std::string, 5>> ratings[] = {
      {"45", {O, O, O, O, H}}, {"47", {O, O, O, O, G}},         {"50", {O, O, O, O, O}},
      {"5", {H, G, G, G, G}},  {std::nullopt, {G, G, G, G, G}}, {"99", {O, O, O, O, O}},
      {"-5", {G, G, G, G, G}}, {"15", {O, H, G, G, G}},         {"很好", {G, G, G, G, G}},
  };
  for (const auto& [rating, stars] : ratings) {
    EXPECT_EQ(AttentionBusinessCell::starImages(rating), stars) << rating.value_or("(none)");
  }
}

// The second model sets only the name, so every other field must clear. The type label goes empty,
// the recommendation count shows 0, the stars turn grey, and the logo URL empties while the
// placeholder shows.
TEST(AttentionBusinessCellTest, AReusedRowShowsOnlyTheNewMerchant) {
  velmo_test::TestProcess app;
  AttentionBusinessCell row;
  AttentionBusinessModel first;
  first.BusinessName = "Velmo咖啡";
  first.TradeTypeName = "咖啡";
  first.Recommend = "128";
  first.StoreStar = "45";
  first.LogoUrl = "http://127.0.0.1:1/logo.png";
  row.setBusinessModel(first);
  EXPECT_EQ(row.busineNameLabel()->text(), "Velmo咖啡");
  EXPECT_EQ(row.addressLabel()->text(), "咖啡");
  EXPECT_EQ(row.evaluationLabel()->text(), "128人推荐");
  EXPECT_EQ(row.starImageViewArray()[4]->image()->name(), AttentionBusinessCell::kHalfStar);
  EXPECT_EQ(row.headImageView()->imageURL(), "http://127.0.0.1:1/logo.png");

  AttentionBusinessModel second;
  second.BusinessName = "湘味小馆";
  row.setBusinessModel(second);
  EXPECT_EQ(row.busineNameLabel()->text(), "湘味小馆");
  EXPECT_EQ(row.addressLabel()->text(), "");
  EXPECT_EQ(row.evaluationLabel()->text(), "0人推荐");
  EXPECT_EQ(row.starImageViewArray()[0]->image()->name(), AttentionBusinessCell::kGrayStar);
  EXPECT_EQ(row.headImageView()->imageURL(), "") << "the first merchant's logo is no longer awaited";
  EXPECT_EQ(row.headImageView()->image()->name(), AttentionBusinessCell::kPlaceholderLogo);
}

// The fixture points both server URLs at the backend and logs in with a token. The backend then
// pages through count_ followed merchants, and PagingGate lets a test make a page fail or hold one
// back.
class FollowedMerchantsTest : public velmo_test::UiTest {
 protected:
  FollowedMerchantsTest() {
    setUpMerchantLibrary();
    auto& settings = platform::Settings::shared();
    settings.override("APP_SERVER_BASE_URL", backend.baseUrl());
    settings.override("MERCHANT_SITE_URL", backend.baseUrl());
    auto& account = AppDataService::instance();
    account.setToken("tok");
    account.setIsLogin(true);
    backend.on("GET", "/api/user/attention-business", [this](const RecordedRequest& request) {
      // A missing pageindex or pagesize reads as 0. Page p of size s serves merchants (p-1)*s up
      // to p*s-1, capped at count_. For example, page 3 of 10 with 23 merchants serves 20–22. Page
      // 0 starts at -10 and serves nothing.
      const long index = std::stol(request.queryValue("pageindex").value_or("0"));
      auto lock = paging.enter(index);
      if (paging.failing()) return Reply::json(R"({"Code":500,"Message":"服务器忙","Data":null})");
      // count_ is read while the gate's lock is held; serve writes it under paging.lock().
      const long size = std::stol(request.queryValue("pagesize").value_or("0"));
      Json list = Json::array();
      for (long i = (index - 1) * size; i >= 0 && i < index * size && i < count_; ++i) {
        list.push_back({{"BusinessID", std::to_string(1000 + i)}, {"BusinessName", "店" + std::to_string(i)}});
      }
      return Reply::json(
          Json({{"Code", 200}, {"Message", "成功"}, {"Data", {{"totalCount", count_}, {"Result", list}}}}).dump());
    });
    backend.onPrefix("GET", "/Store/", Reply::text("<html><title>店</title></html>"));
  }
  ~FollowedMerchantsTest() override {
    backend.stop();
    paging.release();
    // AppDataService is a process-wide instance, so the login and token are reset for the tests
    // that follow.
    AppDataService::instance().setIsLogin(false);
    AppDataService::instance().setToken(std::nullopt);
  }

  void serve(long count) {
    auto lock = paging.lock();
    count_ = count;
  }
  // Each entry reads "index/size", for example "1/10".
  std::vector<std::string> asked() const { return velmo_test::pagesAsked(backend, "/api/user/attention-business"); }
  void settle() { velmo_test::settlePages(app); }
  void show() {
    screen = std::make_shared<AttentionBusinessListViewController>();
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    settle();
  }
  std::string lastToast() const {
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? "" : toasts.back()->textLabel()->text();
  }

  velmo_test::PagingGate paging;
  long count_ = 0;
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<AttentionBusinessListViewController> screen;
};

// With 23 merchants, pages of 10 give 10, 20 and then 23 rows. A fourth drag sends no request and
// shows the toast instead.
TEST_F(FollowedMerchantsTest, PagesOfTenUntilTheCountThenAllLoaded) {
  serve(23);
  show();
  EXPECT_EQ(screen->title(), "收藏的店铺");
  auto& table = *screen->listTableView();
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(0), 20);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(0), 23);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(lastToast(), "已全部加载完");
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/10", "2/10", "3/10"}));
  EXPECT_EQ(screen->totalCount(), 23);

  // A pull-down shows page 1 alone again.
  screen->dropRefresh();
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  EXPECT_EQ(screen->pageIndex(), 1);
}

// 20 merchants fill page 2 exactly, so the drag after it asks for no page 3.
TEST_F(FollowedMerchantsTest, ACountThatFillsItsLastPageAsksForNoPageBeyondIt) {
  serve(20);
  show();
  auto& table = *screen->listTableView();
  screen->dragRefresh();
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(0), 20);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(lastToast(), "已全部加载完");
  EXPECT_EQ(table.numberOfRowsInSection(0), 20);
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/10", "2/10"}));
}

// With 20 rows loaded, coming back from a merchant page refetches the whole loaded range in one
// page: page 1 of 20, which is 2 pages times 10. pageIndex stays 2 and the new total is 29. With
// nothing loaded, the refetch asks for page 1 of 10 rather than a page of size 0.
TEST_F(FollowedMerchantsTest, AClosedMerchantPageRefetchesTheLoadedRangeAndNeverLessThanAPage) {
  serve(30);
  show();
  screen->dragRefresh();
  settle();
  ASSERT_EQ(screen->businessArray().size(), 20u);
  // The merchant of row 5 is unfollowed on its page.
  auto& table = *screen->listTableView();
  EXPECT_ACTS(ui::selectRow(table, {0, 5}));
  settle();
  auto page = std::dynamic_pointer_cast<BusinessInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  // Row 5 holds BusinessID 1005 (1000 + 5), which the store page's address carries as bid.
  EXPECT_EQ(page->baseUrlString(), backend.baseUrl() + "/Store/Detail2?bid=1005");
  serve(29);
  // Clearing the recorded requests leaves asked() showing only the refetch.
  backend.clear();
  navigation->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/20"}));
  EXPECT_EQ(screen->businessArray().size(), 20u);
  EXPECT_EQ(screen->totalCount(), 29);
  EXPECT_EQ(screen->pageIndex(), 2);

  // With nothing loaded the refetch still asks for a first page.
  serve(0);
  screen->dropRefresh();
  settle();
  EXPECT_TRUE(screen->businessArray().empty());
  EXPECT_EQ(table.backgroundView(), screen->noResultView()) << "the empty list shows its notice";
  serve(4);
  backend.clear();
  platform::NotificationCenter::defaultCenter().post(BusinessInfoViewController::kBusinessShouldRefreshNotification);
  settle();
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/10"}));
  EXPECT_EQ(screen->businessArray().size(), 4u);
  EXPECT_FALSE(table.backgroundView());
}

// A failed page 2 shows the server's message, leaves pageIndex at 1 and keeps the 10 rows, so the
// next drag asks for page 2 again. Once logged out, a pull-down sends nothing, shows the login
// toast, and keeps the rows and pageIndex.
TEST_F(FollowedMerchantsTest, AFailedPageIsAskedForAgainAndAGuestIsToldToLogIn) {
  serve(30);
  show();
  paging.fail(true);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(lastToast(), "服务器忙");
  EXPECT_EQ(screen->pageIndex(), 1) << "the page that did not arrive is not counted";
  EXPECT_EQ(screen->businessArray().size(), 10u);
  paging.fail(false);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/10", "2/10", "2/10"}));
  EXPECT_EQ(screen->businessArray().size(), 20u);

  AppDataService::instance().setIsLogin(false);
  backend.clear();
  screen->dropRefresh();
  settle();
  EXPECT_EQ(lastToast(), "当前未登录");
  EXPECT_EQ(asked(), std::vector<std::string>{});
  EXPECT_EQ(screen->businessArray().size(), 20u);
  EXPECT_EQ(screen->pageIndex(), 2);
}

// hold(2) keeps the page-2 reply back, and a second drag while it is pending sends nothing. The
// refetch with a count of 12 lands first. The held page 2, built from the list before, is dropped,
// leaving 10 rows at pageIndex 1. The next drag then gets page 2 with the remaining 2.
TEST_F(FollowedMerchantsTest, ARefreshOvertakesANextPageThatIsStillOnItsWay) {
  serve(30);
  show();
  paging.hold(2);
  screen->dragRefresh();
  ASSERT_TRUE(paging.waitForHeld());
  screen->dragRefresh();
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/10", "2/10"})) << "one next page at a time";
  // A merchant page closes meanwhile: the refetch comes back with a count of its own and lands first.
  serve(12);
  platform::NotificationCenter::defaultCenter().post(BusinessInfoViewController::kBusinessShouldRefreshNotification);
  // The refetch has to land while page 2 is still held; only then is the gate released.
  ASSERT_TRUE(app.runUntil([&] { return screen->totalCount() == 12; }));
  paging.release();
  settle();
  EXPECT_EQ(screen->businessArray().size(), 10u) << "page 2 of the list before does not land";
  EXPECT_EQ(screen->pageIndex(), 1);
  screen->dragRefresh();
  settle();
  EXPECT_EQ(screen->businessArray().size(), 12u);
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/10", "2/10", "1/10", "2/10"}));
}

}  // namespace
