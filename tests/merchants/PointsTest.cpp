// The points history (and, through it, the session's points total) against a fake app server that pages a
// history of records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "merchants/IntegralCell.h"
#include "merchants/IntegralDetailViewController.h"
#include "merchants/IntegralViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/PagingGate.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"
#include "views/CustomPopView.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// Fixture with a logged-in session holding token "tok" and a total of "3", and a fake integrallist
// route that serves records_ records ten per page through the paging gate. Record i carries the
// total total_ - i, so serve(25, "25", 120) gives page 1 records 0 to 9 with totals 120 down to
// 111.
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
      const long page = std::stol(request.queryValue("pageindex").value_or("0"));
      // Keeping the gate's lock until the return stops serve() on the test thread from changing
      // records_, count_ or total_ while this reply is built.
      auto lock = paging.enter(page);
      if (paging.failing()) return Reply::json(R"({"msg":"忙"})", 500);
      Json list = Json::array();
      // Page p lists records (p - 1) * 10 up to p * 10 - 1, cut at records_; page 3 of 25 gives
      // records 20 to 24.
      for (long i = (page - 1) * 10; i < page * 10 && i < records_; ++i) {
        list.push_back({{"ID", std::to_string(i)},
                        {"Remark", "记录" + std::to_string(i)},
                        {"Value", "+1"},
                        {"TotalValue", std::to_string(total_ - i)},
                        {"Created", "2026-12-12"}});
      }
      // totalCount is sent as the string given to serve, so a case can send an empty one.
      return Reply::json(Json({{"list", list}, {"totalCount", count_}}).dump());
    });
  }
  ~PointsTest() override {
    backend.stop();
    paging.release();
    // The session store outlives each test, so the login and total are reset for the next.
    AppDataService::instance().setIsLogin(false);
    AppDataService::instance().setTotalIntegral(std::nullopt);
  }

  void settle() { velmo_test::settlePages(app); }
  void serve(long records, std::string count, long total = 500) {
    // Takes the gate's lock so that a reply being built on the server thread never sees the three
    // values half changed.
    auto lock = paging.lock();
    records_ = records;
    count_ = std::move(count);
    total_ = total;
  }
  std::vector<std::string> pagesAsked() const { return velmo_test::pagesAsked(backend, "/app/api/integrallist"); }
  // Each call makes a fresh screen and navigation that replace the window's root; settle lets the
  // first page load land before returning.
  std::shared_ptr<IntegralDetailViewController> show() {
    auto screen = std::make_shared<IntegralDetailViewController>();
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    settle();
    return screen;
  }

  std::shared_ptr<IntegralViewController> showShop() {
    auto screen = std::make_shared<IntegralViewController>();
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    settle();
    return screen;
  }
  // The screen pushed over another, as the points screen pushes it: laid out under the bars.
  template <typename Screen>
  std::shared_ptr<Screen> showPushed() {
    auto screen = std::make_shared<Screen>();
    // A plain root screen sits under the pushed one; the push is unanimated so the layout below
    // places the screen at once.
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    settle();
    return screen;
  }

  size_t shopRequests() const { return backend.requestsTo("/app/api/integralcommoditylist").size(); }
  std::string lastToast() const {
    auto toasts = CustomToastView::toastForView(*window);
    // The newest toast on the window; with none, an empty string.
    return toasts.empty() ? "" : toasts.back()->textLabel()->text();
  }

  velmo_test::PagingGate paging;
  long records_ = 0;
  std::string count_ = "0";
  long total_ = 500;
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(PointsTest, TheHistoryPagesByTenUntilTheCountAndKeepsTheTotalOfTheNewestRecord) {
  serve(25, "25", 120);
  // 25 records at ten a page: pages 1 and 2 are full and keep the footer, page 3 brings five and
  // reaches the count of 25, which hides it.
  auto screen = show();
  EXPECT_EQ(screen->title(), "墨币明细");
  auto& table = *screen->mainTable();
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  // The total comes from record 0 of page 1: 120 - 0.
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "120");
  EXPECT_FALSE(pull_kit::isFooterHidden(table));
  auto row = std::dynamic_pointer_cast<IntegraDetailCell>(table.cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->timeLabel()->text(), "2026-12-12");
  EXPECT_EQ(row->remarkLabel()->text(), "记录1");
  EXPECT_EQ(row->paymentLabel()->text(), "+1");
  // Row 1 is record 1, whose total is 120 - 1 = 119.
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
  // Ten records of a count of ten fill the list; ten of 25 leave more to ask for; three records
  // with an empty count, and none with a count of 0, both hide the footer.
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
  // clear empties the recorded requests so that only the ones made below are compared.
  backend.clear();
  screen->headerRereshing();
  settle();
  // With records_ at 10, page 2 covers records 10 to 19 and stops at once, so it comes back empty
  // and the next pull-up asks for page 2 again.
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
  // From here each history reply is a 500 with a message.
  paging.fail(true);
  screen->footerRereshing();
  settle();
  EXPECT_TRUE(table.isHidden()) << "page 1 hides with the failed page 2";
  EXPECT_FALSE(screen->promptView()->isHidden());
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "加载异常，请重试");
  EXPECT_EQ(screen->promptView()->highlightedText(), "重试");
  EXPECT_EQ(screen->pageIndex(), 1) << "the page that did not arrive is asked for again";

  NetworkStatus::set(NetworkStatus::kNone);
  // The placeholder tells a missing network apart from a failed reply.
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "无网络，请重试");
  NetworkStatus::set(NetworkStatus::kWiFi);

  paging.fail(false);
  backend.clear();
  // Replies succeed again, and the retry must ask for page 1 alone, with record 0's total 90 - 0.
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
  // hold(2) stops only page 2's reply; the pull-down's page 1 passes through the gate.
  paging.hold(2);
  screen->footerRereshing();
  // Waits until the server thread is parked in enter, so the pull-up's request is known to be out
  // before the pull-down starts.
  ASSERT_TRUE(paging.waitForHeld());
  serve(25, "25", 130);
  screen->headerRereshing();
  app.advance(1s);
  // Page 1 of the new list lands, with its total 130, while page 2 of the old list is still held,
  // so page 2 comes back after it.
  ASSERT_TRUE(app.runUntil([&] { return AppDataService::instance().totalIntegral() == "130"; }));
  // Releasing lets the stale page 2 come back; the screen must drop it and keep its ten rows and
  // page index 1.
  paging.release();
  settle();
  EXPECT_EQ(screen->mainTable()->numberOfRowsInSection(0), 10) << "page 2 of the list before does not land";
  EXPECT_EQ(screen->pageIndex(), 1);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "130");
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1/10", "2/10", "1/10"}));
}

TEST(PointsScreenTest, TheTotalIsColouredAtItsLastOccurrenceAndTheGuideColoursReadStrictly) {
  // pointsText gives the text and the byte offset where the coloured figure starts, npos when
  // nothing is coloured, as for a guest or an empty total.
  EXPECT_EQ(IntegralViewController::pointsText(false, "10"),
            std::make_pair(std::string("登录账户"), std::string::npos));
  EXPECT_EQ(IntegralViewController::pointsText(true, ""), std::make_pair(std::string("当前墨币："), std::string::npos));
  // With the figure itself a colon, the offset must be that of the last colon, so the figure and
  // not the label's own colon is coloured.
  const auto [text, at] = IntegralViewController::pointsText(true, "：");
  EXPECT_EQ(text.substr(at), "：") << "the figure, not the colon before it";
  // The offset counts bytes of std::string, so the figure starts right after the label's UTF-8
  // bytes.
  EXPECT_EQ(IntegralViewController::pointsText(true, "10").second, std::string("当前墨币：").size());

  // Only "#" followed by six hex digits reads as a colour, and the empty string gives green; a
  // missing "#", too few digits, non-hex digits or eight digits give none.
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
  // Registers a plain screen under the login's name so that opening the login pushes something the
  // navigation can count.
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
  // The highlighted 登录 in the guest's placeholder acts through retryFetchingData and pushes the
  // login.
  screen->retryFetchingData();
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the highlighted 登录 opens the login screen";
  navigation->popToRootViewControllerAnimated(false);
  settle();
  // As a guest, selecting the row also pushes the login rather than the history.
  EXPECT_ACTS(ui::selectRow(table, {0, 0}));
  settle();
  EXPECT_FALSE(std::dynamic_pointer_cast<IntegralDetailViewController>(navigation->topViewController()));
  EXPECT_EQ(navigation->viewControllers().size(), 2u);

  // Back from the login, logged in: the row and the placeholder turn. The row shows the total the session store
  // holds while the server does not give the account's own, and opens the history, whose first record's total the
  // screen shows when it appears again, as it asks the server at each appearance.
  AppDataService::instance().setIsLogin(true);
  // With the history failing, the screen cannot learn the account's total and shows the store's 3.
  paging.fail(true);
  navigation->popToRootViewControllerAnimated(false);
  settle();
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel()->text(), "当前墨币：3");
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "暂无兑换商品");
  EXPECT_EQ(screen->promptView()->highlightedText(), "");
  paging.fail(false);
  EXPECT_ACTS(ui::selectRow(table, {0, 0}));
  settle();
  ASSERT_TRUE(std::dynamic_pointer_cast<IntegralDetailViewController>(navigation->topViewController()));
  window->layoutIfNeeded();
  settle();
  navigation->popToRootViewControllerAnimated(false);
  settle();
  auto row = table.cellForRowAtIndexPath({0, 0});
  // The history's first record carried 42 - 0, which the store now holds and the row shows.
  EXPECT_EQ(row->textLabel()->text(), "当前墨币：42");
  ASSERT_TRUE(row->textLabel()->attributedText());

  // The footer link opens the guide, one page per entry of the resource list.
  auto link = ui::findByAccessibilityId("points.guide");
  ASSERT_TRUE(link);
  EXPECT_EQ(link, screen->guideButton());
  EXPECT_EQ(screen->guideButton()->titleLabel()->font().pointSize, 13);
  // The guide button's frame and font are fixed values the footer layout is checked against.
  EXPECT_EQ(screen->guideButton()->frame(), ui::Rect(0, 0, 108, 40));
  EXPECT_ACTS(ui::tap(*link));
  settle();
  auto guide = std::dynamic_pointer_cast<IntegralDescriptionViewController>(navigation->topViewController());
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->title(), "赚取墨币");
  ASSERT_EQ(guide->descriptionArray().size(), 2u);
  const auto& pages = guide->descriptionScrollerView()->subviews();
  // The scroller holds one screen-wide page per guide entry, two here.
  EXPECT_EQ(guide->descriptionScrollerView()->contentSize().width, 2 * ui::Screen::mainBounds().width());
  EXPECT_GE(pages.size(), 2u);
}

// The history's headings, each over its column as the column aligns its values: "明细" starts where the record's
// time starts, "墨币" is centred over the points, "余额" ends where the total ends.
TEST_F(PointsTest, EachHeadingOfTheHistoryStandsOverItsColumn) {
  serve(3, "3", 120);
  auto screen = showPushed<IntegralDetailViewController>();
  auto row = std::dynamic_pointer_cast<IntegraDetailCell>(screen->mainTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row);
  // Rendered at scale 2; each view's bounds are turned into window coordinates with convertRect to
  // nullptr before its ink is looked up in the picture.
  const auto picture = ui::render(*window, 2);
  ASSERT_TRUE(picture);
  const auto ink = velmo_test::darkerThan(0.85);
  const auto inkOf = [&](ui::View& view) {
    return velmo_test::inkBounds(*picture, view.convertRect(view.bounds(), nullptr), ink);
  };
  auto& head = *screen->headView();
  // Each run is a pair of left and right ink edges, as the checks below read first and second.
  const auto headings = velmo_test::inkRuns(*picture, head.convertRect(head.bounds(), nullptr), ink, 8);
  ASSERT_EQ(headings.size(), 3u) << "three headings";
  const auto time = inkOf(*row->timeLabel());
  const auto points = inkOf(*row->paymentLabel());
  const auto total = inkOf(*row->integraLabel());
  ASSERT_TRUE(time && points && total);
  // Allowed drift is 2 points for the left and right edges and 3 for the centre.
  EXPECT_NEAR(headings[0].first, time->minX(), 2) << "明细";
  EXPECT_NEAR((headings[1].first + headings[1].second) / 2, points->center().x, 3) << "墨币";
  EXPECT_NEAR(headings[2].second, total->maxX(), 2) << "余额";
}

// The guide's pages spell their titles whole: "SHARE" in five letters evenly spaced, "READ" in four, in white
// across the top of each page's picture.
TEST_F(PointsTest, TheGuidesPagesSpellTheirTitlesWhole) {
  auto guide = showPushed<IntegralDescriptionViewController>();
  auto& pages = *guide->descriptionScrollerView();
  const struct {
    size_t page;
    size_t letters;
  } cases[] = {{0, 5}, {1, 4}};
  for (const auto& c : cases) {
    // Scrolls by whole page widths so that page c.page fills the scroller.
    pages.setContentOffset({pages.bounds().width() * static_cast<double>(c.page), 0});
    window->layoutIfNeeded();
    const ui::Rect shown = pages.convertRect(pages.bounds(), nullptr);
    const auto picture = ui::render(*window, 2);
    ASSERT_TRUE(picture);
    // The title lies 60 to 88 points down the page.
    const auto letters =
        velmo_test::inkRuns(*picture, ui::Rect(0, shown.y() + 55, shown.width(), 38), velmo_test::lighterThan(0.9), 3);
    ASSERT_EQ(letters.size(), c.letters) << "page " << c.page;
    // The gaps run from one letter's right edge to the next one's left; evenly spaced letters keep
    // them within 2 points of each other, and a missing letter leaves a double gap.
    double narrowest = 1e9, widest = 0;
    for (size_t i = 1; i < letters.size(); ++i) {
      narrowest = std::min(narrowest, letters[i].first - letters[i - 1].second);
      widest = std::max(widest, letters[i].first - letters[i - 1].second);
    }
    EXPECT_LT(widest - narrowest, 2) << "page " << c.page << ": a letter is missing from the title";
  }
}

TEST(IntegralCellTest, AReusedRowShowsOnlyTheNewCommodity) {
  velmo_test::TestProcess app;
  IntegralCell row;
  EXPECT_EQ(row.selectionStyle(), ui::TableViewCellSelectionStyle::None);
  IntegralcommodityModel mug;
  // A closed local port, so the picture does not arrive and the placeholder stays.
  mug.imgurl = "http://127.0.0.1:1/mug.png";
  mug.title = "300墨币兑换";
  mug.name = "马克杯";
  row.setCommodity(mug);
  EXPECT_EQ(row.integralImageView()->imageURL(), "http://127.0.0.1:1/mug.png");
  EXPECT_EQ(row.integralImageView()->image()->name(), IntegralCell::kPlaceholderImage) << "until the picture comes";
  EXPECT_EQ(row.integralNumLabel()->text(), "300墨币兑换");
  EXPECT_EQ(row.redeemLabel()->text(), "马克杯");

  // An empty model stands for a reused row: every label and the awaited URL must clear.
  row.setCommodity(IntegralcommodityModel{});
  EXPECT_EQ(row.integralImageView()->imageURL(), "") << "the mug's picture is no longer awaited";
  EXPECT_EQ(row.integralImageView()->image()->name(), IntegralCell::kPlaceholderImage);
  EXPECT_EQ(row.integralNumLabel()->text(), "");
  EXPECT_EQ(row.redeemLabel()->text(), "");
  // Without a delegate that hears it, the button does nothing.
  row.btnClicked();
}

TEST_F(PointsTest, TheCommodityListIsNeverAskedForByTheScreenAndOnceLoadedItsRowsAnswerNotEnough) {
  ScreenRegistry::shared().add("LoginViewController", [] { return std::make_shared<BaseViewController>(); });
  backend.on("POST", "/app/api/integralcommoditylist",
             Reply::json(R"({"scorecommoditylist":[{"imgurl":"http://127.0.0.1:1/mug.png","name":"马克杯",)"
                         R"("title":"300墨币兑换","score":"300"},{"name":"咖啡券","title":"120墨币兑换"}]})"));
  auto screen = showShop();
  // Appearing again must not ask for the commodity list either.
  screen->viewWillAppear(false);
  settle();
  auto& table = *screen->integralTableView();
  EXPECT_EQ(shopRequests(), 0u);
  EXPECT_EQ(table.numberOfSections(), 1);
  EXPECT_FALSE(table.isScrollEnabled());
  EXPECT_EQ(screen->promptView()->tipLabel()->text(), "暂无兑换商品");

  // Loading adds a second section of commodities, and scrolling turns on with it.
  screen->loadCommodityList();
  settle();
  EXPECT_TRUE(screen->isLoaded());
  ASSERT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(table.numberOfRowsInSection(1), 2);
  EXPECT_EQ(table.rectForRowAtIndexPath({1, 0}).height(), IntegralCell::kRowHeight);
  EXPECT_TRUE(table.isScrollEnabled());
  EXPECT_TRUE(screen->promptView()->isHidden()) << "no 'nothing to redeem' over the commodities";
  auto row = std::dynamic_pointer_cast<IntegralCell>(table.cellForRowAtIndexPath({1, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->integralNumLabel()->text(), "120墨币兑换");
  EXPECT_EQ(row->redeemLabel()->text(), "咖啡券");
  EXPECT_EQ(row->delegate(), std::static_pointer_cast<IntegralCellDelegate>(screen));
  // Checked through the request count: once loaded, the screen does not ask again.
  screen->loadCommodityList();
  settle();
  EXPECT_EQ(shopRequests(), 1u) << "a loaded list is not asked for again";

  // Redeeming tells a logged-in user that the points are not enough, in one pop-up made once.
  EXPECT_ACTS(ui::tap(*row->redeemButton()));
  // The pop-up is put on the window, not on the screen's view, and is made once and kept by the
  // screen.
  auto pop = screen->customPopView();
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->superview(), window);
  EXPECT_EQ(pop->messageLabel()->text(), "抱歉，您的墨币不够");
  EXPECT_FALSE(pop->titleLabel()) << "the notice has no title";
  EXPECT_EQ(pop->bgImageView()->image()->name(), "photo_integral_02");
  app.advance(400ms);  // risen into its place
  EXPECT_ACTS(ui::tap(*pop->confirmButton()));
  app.advance(1s);
  // Confirming removes it once its animation ends; the next tap shows the same object again.
  EXPECT_FALSE(pop->superview());
  EXPECT_ACTS(ui::tap(*row->redeemButton()));
  EXPECT_EQ(screen->customPopView(), pop);
  EXPECT_EQ(pop->superview(), window);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  app.advance(400ms);
  EXPECT_ACTS(ui::tap(*pop->confirmButton()));
  app.advance(1s);

  // A guest is sent to the login instead.
  AppDataService::instance().setIsLogin(false);
  // With the session logged out, the same tap pushes the registered login screen.
  EXPECT_ACTS(ui::tap(*row->redeemButton()));
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(PointsTest, AFailedCommodityListSaysSoAndOffersARetry) {
  // Each commodity request fails with a 500.
  backend.on("POST", "/app/api/integralcommoditylist", Reply::json(R"({"msg":"忙"})", 500));
  auto screen = showShop();
  screen->loadCommodityList();
  settle();
  auto& prompt = *screen->promptView();
  EXPECT_EQ(lastToast(), IntegralViewController::kListFailedText);
  EXPECT_FALSE(screen->isLoaded());
  EXPECT_FALSE(prompt.isHidden());
  EXPECT_EQ(prompt.imageView()->image()->name(), "cloud");
  EXPECT_EQ(prompt.tipLabel()->text(), "加载异常，请重试");
  EXPECT_EQ(prompt.highlightedText(), "重试");
  EXPECT_EQ(screen->integralTableView()->numberOfSections(), 1);

  // Without a network the call is refused at once and the placeholder says so.
  NetworkStatus::set(NetworkStatus::kNone);
  screen->retryFetchingData();
  settle();
  // Still one request: the retry without a network sent nothing.
  EXPECT_EQ(shopRequests(), 1u);
  EXPECT_EQ(prompt.imageView()->image()->name(), "no_network");
  EXPECT_EQ(prompt.tipLabel()->text(), "无网络，请重试");
  EXPECT_EQ(prompt.highlightedText(), "重试");

  // The retry loads the list once it can; an empty one leaves the placeholder of the logged-in user.
  NetworkStatus::set(NetworkStatus::kWiFi);
  // Replaces the failing route with one that answers an empty list.
  backend.on("POST", "/app/api/integralcommoditylist", Reply::json(R"({"scorecommoditylist":[]})"));
  screen->retryFetchingData();
  settle();
  EXPECT_EQ(shopRequests(), 2u);
  EXPECT_TRUE(screen->isLoaded());
  EXPECT_FALSE(prompt.isHidden());
  EXPECT_EQ(prompt.tipLabel()->text(), "暂无兑换商品");
  EXPECT_EQ(prompt.highlightedText(), "");
  EXPECT_EQ(screen->integralTableView()->numberOfSections(), 1);

  // A reply that is not the list is a failure too, and a guest asks for nothing.
  auto again = showShop();
  // An object where the list is expected.
  backend.on("POST", "/app/api/integralcommoditylist", Reply::json(R"({"scorecommoditylist":{}})"));
  again->loadCommodityList();
  settle();
  EXPECT_EQ(again->promptView()->tipLabel()->text(), "加载异常，请重试");
  AppDataService::instance().setIsLogin(false);
  // Clearing the recorded requests shows that the guest's load sends none.
  backend.clear();
  again->loadCommodityList();
  settle();
  EXPECT_EQ(shopRequests(), 0u);
}

}  // namespace
