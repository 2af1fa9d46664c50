// The vouchers screen, its rows and the dormant views of the vouchers area, against a fake app server that pages
// the two lists of vouchers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/network/MyVoucherModel.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "merchants/CouponNotifyViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MyTicketCell.h"
#include "merchants/MyVoucherCell.h"
#include "merchants/MyVoucherViewController.h"
#include "merchants/PagingGate.h"
#include "merchants/PromotionItemView.h"
#include "merchants/TicketInfoViewController.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/PrivateMessageCell.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// A failed parse leaves a default-constructed voucher instead of failing the test.
SingleMyVoucherModel voucher(const Json& fields) {
  SingleMyVoucherModel model;
  auto parsed = SingleMyVoucherModel::fromJson(fields);
  if (parsed) model = *parsed;
  return model;
}

// One row filled again and again, as a list reuses it: each voucher shows only what it says itself.
TEST(MyTicketCellTest, EachVoucherShowsItsOwnStampLogoAndNameColourOnAReusedRow) {
  velmo_test::TestProcess app;
  struct Case {
    const char* name;
    Json fields;
    const char* stamp;  // null: none
    bool whiteName;
    bool placeholderLogo;
  };
  // "used and expired" gives IsPast as a number and the others as strings, so both forms must be
  // read. It shows that an expired stamp wins over a used one; with no CStatus at all, the row
  // gets the claimed stamp as for "0".
  const Case cases[] = {
      {"claimed",
       {{"CStatus", "0"}, {"BLogo", "http://127.0.0.1:1/a.png"}, {"vc", {{"IsPast", "0"}}}},
       MyTicketCell::kClaimedStamp,
       false,
       true},
      {"used and expired", {{"CStatus", "1"}, {"vc", {{"IsPast", 1}}}}, MyTicketCell::kExpiredStamp, true, true},
      {"a state without a stamp", {{"CStatus", "2"}, {"vc", {{"IsPast", "0"}}}}, nullptr, false, true},
      {"used", {{"CStatus", "1"}, {"vc", {{"IsPast", "0"}}}}, MyTicketCell::kUsedStamp, false, true},
      {"expired, never used", {{"CStatus", "0"}, {"vc", {{"IsPast", "1"}}}}, MyTicketCell::kExpiredStamp, true, true},
      {"no state, no details", Json::object(), MyTicketCell::kClaimedStamp, false, true},
  };
  // One row serves every case, so setVoucherModel must reset anything a case leaves unset, as a
  // reused table row would need.
  MyTicketCell row;
  // Read before any voucher is set, this is the name colour that the non-expired cases must return
  // to.
  const ui::Color layoutColour = row.detailLabel()->textColor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json fields = c.fields;
    fields["VTitle"] = std::string(c.name);
    fields["BName"] = "店";
    row.setVoucherModel(voucher(fields));
    EXPECT_EQ(row.titleLabel()->text(), c.name);
    ASSERT_EQ(row.typeImageView()->image() != nullptr, c.stamp != nullptr);
    if (c.stamp) {
      EXPECT_EQ(row.typeImageView()->image()->name(), c.stamp);
    }
    EXPECT_EQ(row.detailLabel()->textColor(), c.whiteName ? ui::Color::whiteColor() : layoutColour);
    EXPECT_EQ(row.cardView()->backgroundColor() == ui::Color::whiteColor(), !c.whiteName) << "white on grey only";
    ASSERT_TRUE(row.headImageView()->image());
    // Even the claimed case, which has a BLogo URL, shows the placeholder, since that logo is
    // never fetched here.
    EXPECT_EQ(row.headImageView()->image()->name(), MyTicketCell::kPlaceholderLogo);
  }
  EXPECT_EQ(row.headImageView()->imageURL(), "") << "the logo of the first voucher is no longer awaited";

  row.setVoucherModel(voucher({{"VTitle", "全场8折券"}, {"BName", "Velmo咖啡"}, {"vc", {{"ETime", "2026-12-31"}}}}));
  // std::nullopt leaves the texts set by the previous voucher in place.
  row.setVoucherModel(std::nullopt);
  EXPECT_EQ(row.titleLabel()->text(), "全场8折券") << "no voucher changes nothing";
  EXPECT_EQ(row.detailLabel()->text(), "Velmo咖啡");
  // The validity text is the fixed prefix followed by vc.ETime as given.
  EXPECT_EQ(row.vaildLabel()->text(), "有效期至2026-12-31");
}

TEST(MyVoucherCellTest, BothFormsFollowTheVoucherStateAndTheValueIsCentred) {
  velmo_test::TestProcess app;
  MyVoucherCell row;
  const Json details = {
      {"Title", "全场8折券"}, {"Denomination", "20"}, {"UseTime", "2026-12-05"}, {"Remark", "限一张"}};
  struct Case {
    const char* name;
    const char* status;
    int isPast;
    const char* currentTitle;
    bool touchable;
    const char* historyTitle;
    const char* description;  // in the history form
  };
  // In the current form, expiry wins over status, and only status 0 that is not past can be
  // tapped. In the history form, only status 0 when expired shows the grey picture and "已过期";
  // every other case counts as used.
  const Case cases[] = {
      {"expired", "0", 1, "已过期", false, "已过期", "bg_roll_gray"},
      {"usable", "0", 0, "立即使用", true, "已使用", "bg_roll_orange"},
      {"in use", "1", 0, "正在使用", false, "已使用", "bg_roll_orange"},
      {"used and expired", "1", 1, "已过期", false, "已使用", "bg_roll_orange"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json fields = {{"CStatus", c.status}, {"vc", details}};
    // IsPast is set as an integer after the object is built, overwriting nothing else in vc.
    fields["vc"]["IsPast"] = c.isPast;
    row.voucherCurrentCellData(voucher(fields));
    EXPECT_EQ(row.useStateButton()->titleForState(ui::ControlState::Normal), c.currentTitle);
    EXPECT_EQ(row.useStateButton()->isUserInteractionEnabled(), c.touchable);
    EXPECT_EQ(row.nameLabel()->text(), "全场8折券");
    EXPECT_EQ(row.remarkLabel()->text(), "限一张");
    row.voucherHistoryCellData(voucher(fields));
    EXPECT_EQ(row.usedButton()->titleForState(ui::ControlState::Normal), c.historyTitle);
    EXPECT_EQ(row.descriptionImageView()->image()->name(), c.description);
  }
  row.layoutSubviews();
  const ui::Rect value = row.valueLabel()->frame();
  // x*2 + width equal to 2*inset + area places the label's centre at inset + area/2 for any width.
  // For example, an inset of 10 and an area of 60 centre it at 40.
  EXPECT_NEAR(value.x() * 2 + value.width(), 2 * MyVoucherCell::kValueInset + MyVoucherCell::kValueArea, 1e-9);
  EXPECT_GT(value.width(), 0);
  // The currency symbol sits exactly kSymbolGap to the left of the value label, so it moves with
  // the centred value.
  EXPECT_EQ(row.symbolLabel()->frame().x(), value.x() - MyVoucherCell::kSymbolGap);
}

TEST(DormantVoucherViewsTest, PromotionCardsAndTheMessageBoxStayAsTheyAreMade) {
  velmo_test::TestProcess app;
  // With no image and no source type, the message stays empty even though a message text is
  // passed.
  auto plain = PromotionItemView::promotionItemViewWithImage(nullptr, std::nullopt, std::string("不写"));
  EXPECT_EQ(plain->promotionMsgLabel()->text(), "") << "no source, no message";
  EXPECT_FALSE(plain->promotionImageView()->image());
  auto card = PromotionItemView::promotionItemViewWithImage(ui::Image::named("icon_busine_head"), std::string("商户"),
                                                            std::string("周末买一送一"));
  EXPECT_EQ(card->sourceTypeLabel()->text(), "商户");
  EXPECT_EQ(card->promotionMsgLabel()->text(), "周末买一送一");
  EXPECT_EQ(card->promotionImageView()->image()->name(), "icon_busine_head");
}

// One fake backend serves as both the app server and the merchant site. Paged list replies go
// through a PagingGate, which the tests can use to hold or fail pages.
class VouchersTest : public velmo_test::UiTest {
 protected:
  VouchersTest() {
    setUpMerchantLibrary();
    auto& settings = platform::Settings::shared();
    settings.override("APP_SERVER_BASE_URL", backend.baseUrl());
    settings.override("MERCHANT_SITE_URL", backend.baseUrl());
    NetworkStatus::set(NetworkStatus::kWiFi);
    AppDataService::instance().setToken("tok");
    for (int status : {0, 1}) {
      // POST /vouchers/0 serves the current list and /vouchers/1 the history; both are built by
      // page().
      backend.on("POST", "/vouchers/" + std::to_string(status),
                 [this, status](const RecordedRequest& request) { return page(status, request); });
    }
    backend.on("POST", "/vouchers/using", [this](const RecordedRequest&) {
      // useFails_ is read under the same lock the test takes when setting it.
      auto lock = paging.lock();
      return useFails_ ? Reply::json(R"({"msg":"忙"})", 500) : Reply::json(R"({"data":[],"totalcount":"0"})");
    });
    backend.onPrefix("GET", "/Store/Coupon/", Reply::text("<html><title>券</title></html>"));
  }
  ~VouchersTest() override {
    // The server stops before held pages are released and the token is cleared.
    backend.stop();
    paging.release();
    AppDataService::instance().setToken(std::nullopt);
  }

  Reply page(int status, const RecordedRequest& request) {
    // A missing pageindex counts as 0, which yields an empty list.
    const long index = std::stol(request.formValue("pageindex").value_or("0"));
    auto lock = paging.enter(index, status);
    if (paging.failing()) return Reply::json(R"({"msg":"忙"})", 500);
    const long size = std::stol(request.formValue("pagesize").value_or("0"));
    Json list = Json::array();
    // Page n of size s holds ids (n-1)*s to n*s-1, clipped to the served count. For example, page
    // 3 of 20 with a count of 45 gives ids 40 to 44, five rows. Page 0 or size 0 gives none.
    for (long i = (index - 1) * size; i >= 0 && i < index * size && i < count_[status]; ++i) {
      list.push_back({{"Id", std::to_string(i)},
                      {"VId", std::to_string(i)},
                      {"CodeID", "c" + std::to_string(i)},
                      {"VTitle", (status == 0 ? "当前" : "历史") + std::to_string(i)},
                      {"CStatus", "0"},
                      {"vc", {{"vUrl", "http://127.0.0.1:1/v/"}, {"IsPast", status}}}});
    }
    Json reply = {{"data", list}};
    // totalcount is sent only when a total was set for this status, and always as a string.
    if (total_[status]) reply["totalcount"] = *total_[status];
    return Reply::json(reply.dump());
  }
  // Sets, under the gate's lock, how many vouchers a status serves and the total reported, which
  // may be none.
  void serve(int status, long count, std::optional<std::string> total) {
    auto lock = paging.lock();
    count_[status] = count;
    total_[status] = std::move(total);
  }
  // "page/status/size" of each list request so far.
  std::vector<std::string> asked() const {
    std::vector<std::string> pages;
    for (const auto& request : backend.requests()) {
      if (request.path != "/vouchers/0" && request.path != "/vouchers/1") continue;
      // "/vouchers/" is ten characters long, so substr(10) is the status digit; page 2 of the
      // current list at size 20 reads "2/0/20".
      pages.push_back(request.formValue("pageindex").value_or("-") + "/" + request.path.substr(10) + "/" +
                      request.formValue("pagesize").value_or("-"));
    }
    return pages;
  }
  void settle() { velmo_test::settlePages(app); }
  std::shared_ptr<MyVoucherViewController> show() {
    screen = std::make_shared<MyVoucherViewController>();
    // A BaseViewController sits below the vouchers screen so that going back has somewhere to
    // land.
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
    window->setRootViewController(navigation);
    navigation->pushViewController(screen, false);
    window->layoutIfNeeded();
    settle();
    return screen;
  }
  std::string lastToast() const {
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? "" : toasts.back()->textLabel()->text();
  }
  void switchTo(long index) {
    // Filter buttons are tagged kFirstButtonTag plus their index, so index 1 is the history tab.
    auto button = std::dynamic_pointer_cast<ui::Button>(
        screen->customFilterBar()->viewWithTag(CustomFilterBar::kFirstButtonTag + index));
    ASSERT_TRUE(button);
    EXPECT_ACTS(ui::tap(*button));
  }

  velmo_test::PagingGate paging;
  // Indexed by status: 0 for the current list, 1 for the history.
  long count_[2] = {0, 0};
  std::optional<std::string> total_[2];
  bool useFails_ = false;
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<MyVoucherViewController> screen;
};

TEST_F(VouchersTest, EachTabPagesByTwentyUntilTheServersCount) {
  serve(0, 45, "45");
  show();
  EXPECT_EQ(screen->title(), "我的礼券");
  auto& current = *screen->currentTableView();
  // A count of 45 pages as 20, 40 and then 45 rows; the footer hides once the rows reach the
  // reported count.
  EXPECT_EQ(current.numberOfRowsInSection(0), 20);
  EXPECT_FALSE(pull_kit::isFooterHidden(current));
  screen->footerRereshing();
  settle();
  EXPECT_EQ(current.numberOfRowsInSection(0), 40);
  EXPECT_FALSE(pull_kit::isFooterHidden(current));
  screen->footerRereshing();
  settle();
  EXPECT_EQ(current.numberOfRowsInSection(0), 45);
  EXPECT_TRUE(pull_kit::isFooterHidden(current));
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/0/20", "2/0/20", "3/0/20"}));
  EXPECT_TRUE(screen->historyTableView()->isHidden());

  // A count the server does not send hides the footer after the first page; the empty tab shows the notice,
  // fading in.
  serve(1, 3, std::nullopt);
  switchTo(1);
  settle();
  EXPECT_TRUE(screen->isFirstLoad());
  EXPECT_EQ(screen->historyArray().size(), 3u);
  // With no totalcount in the reply, the footer hides after three rows.
  EXPECT_TRUE(pull_kit::isFooterHidden(*screen->historyTableView()));
  EXPECT_TRUE(screen->customPromptView()->isHidden());
  serve(1, 0, "0");
  screen->headerRereshing();
  settle();
  EXPECT_TRUE(screen->historyArray().empty());
  EXPECT_FALSE(screen->customPromptView()->isHidden());
  EXPECT_EQ(screen->customPromptView()->tipLabel()->text(), "您目前没有礼券哦！");
  // The empty-list notice ends fully opaque once its fade-in has finished.
  EXPECT_EQ(screen->customPromptView()->alpha(), 1);
}

TEST_F(VouchersTest, AFailedPageIsAskedForAgainAndKeepsTheRows) {
  serve(0, 45, "45");
  show();
  auto& current = *screen->currentTableView();
  paging.fail(true);
  screen->footerRereshing();
  settle();
  EXPECT_EQ(lastToast(), "未获取到礼券信息");
  EXPECT_EQ(screen->currentArray().size(), 20u);
  // The failed page 2 leaves the page index at 1, so the next footer pull asks for page 2 again.
  EXPECT_EQ(screen->current_pageIndex(), 1) << "the page that did not arrive is not counted";
  EXPECT_FALSE(pull_kit::isFooterHidden(current)) << "and can be asked for again";

  // A failed pull-down keeps the three pages shown, and paging goes on after them.
  paging.fail(false);
  screen->footerRereshing();
  settle();
  paging.fail(true);
  screen->headerRereshing();
  settle();
  EXPECT_EQ(screen->currentArray().size(), 40u);
  EXPECT_EQ(screen->current_pageIndex(), 2);
  paging.fail(false);
  screen->footerRereshing();
  settle();
  EXPECT_EQ(screen->currentArray().size(), 45u);
  // The sequence is the opening page 1, the failed page 2, the retried page 2, the failed
  // pull-down for page 1, then page 3.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/0/20", "2/0/20", "2/0/20", "1/0/20", "3/0/20"}));

  // A first page that fails on an empty tab shows the notice and leaves nothing to page after.
  serve(0, 0, "0");
  screen->headerRereshing();
  settle();
  paging.fail(true);
  screen->headerRereshing();
  settle();
  EXPECT_FALSE(screen->customPromptView()->isHidden());
  // A failed first page over an empty list hides the footer, so there is nothing to page after.
  EXPECT_TRUE(pull_kit::isFooterHidden(current));
}

TEST_F(VouchersTest, ARepliesLandsOnTheTabItWasAskedForWhateverTabShows) {
  serve(0, 5, "5");
  serve(1, 2, "2");
  // Holds every status-0 page, so the current list's first page stays pending while the history
  // loads.
  paging.hold(velmo_test::PagingGate::kEveryPage, 0);
  screen = std::make_shared<MyVoucherViewController>();
  navigation = std::make_shared<ui::NavigationController>(screen);
  window->setRootViewController(navigation);
  window->layoutIfNeeded();
  // Advancing a second lets the screen send its first request, which the gate must then be
  // holding.
  app.advance(1s);
  ASSERT_TRUE(paging.waitForHeld(1));

  // The history opens and loads while the current page is still on its way.
  switchTo(1);
  app.advance(1s);
  ASSERT_TRUE(app.runUntil([&] { return screen->historyArray().size() == 2; }));
  paging.release();
  ASSERT_TRUE(app.runUntil([&] { return screen->currentArray().size() == 5; }));
  app.runUntilIdle();
  EXPECT_EQ(screen->historyArray().size(), 2u) << "the current page does not land in the history";
  EXPECT_EQ(screen->historyTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(screen->currentArray().front().VTitle, "当前0");
  EXPECT_EQ(screen->historyArray().front().VTitle, "历史0");

  // Tabs already loaded are shown as they are.
  switchTo(0);
  switchTo(1);
  switchTo(0);
  settle();
  // Going back to tabs that are already loaded sends no more requests; each list was asked only
  // for its first page.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/0/20", "1/1/20"}));
  EXPECT_FALSE(screen->currentTableView()->isHidden());
  EXPECT_TRUE(screen->historyTableView()->isHidden());
}

TEST_F(VouchersTest, APullDownOvertakesANextPageThatIsStillOnItsWay) {
  serve(0, 45, "45");
  show();
  // Holds page 2 of status 0, the footer request about to be sent.
  paging.hold(2, 0);
  screen->footerRereshing();
  ASSERT_TRUE(paging.waitForHeld(1));
  // The new first page comes with a count that it already reaches, which hides the footer once it has landed.
  serve(0, 45, "20");
  screen->headerRereshing();
  ASSERT_TRUE(app.runUntil([&] { return pull_kit::isFooterHidden(*screen->currentTableView()); }));
  serve(0, 45, "45");
  paging.release();
  settle();
  // The stale page 2 is dropped on arrival: 20 rows remain and the page index stays at 1.
  EXPECT_EQ(screen->currentArray().size(), 20u) << "page 2 of the list before does not land after the new page 1";
  EXPECT_EQ(screen->current_pageIndex(), 1);
  screen->footerRereshing();
  settle();
  EXPECT_EQ(screen->currentArray().size(), 40u);
  // After the stale page is dropped, the footer asks for page 2 again; its total of 45 was set
  // back before the release.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/0/20", "2/0/20", "1/0/20", "2/0/20"}));
}

TEST_F(VouchersTest, AVoucherOpensItsPageAndTheUseDialogReloadsAfterASuccess) {
  serve(0, 1, "1");
  show();
  auto& current = *screen->currentTableView();
  EXPECT_ACTS(ui::selectRow(current, {0, 0}));
  settle();
  auto page = std::dynamic_pointer_cast<TicketInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  // The page address is the voucher's vUrl followed by its CodeID, c0, a slash and 0.
  EXPECT_EQ(page->baseUrlString(), "http://127.0.0.1:1/v/c0/0");
  navigation->popViewControllerAnimated(false);
  settle();

  // The use button of a row in the current list: the dialog asks, sends, says so and reloads the list.
  auto row = current.cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(row);
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, 10, 10));
  // Placing the button inside row 0's content view is what ties the use request to that row's
  // voucher.
  row->contentView()->addSubview(button);
  screen->usedVoucher(*button);
  app.advance(1s);
  auto pop = screen->customPopView();
  EXPECT_EQ(pop->titleLabel()->text(), "请确认，使用本代金券");
  EXPECT_ACTS(ui::tap(*pop->confirmButton()));
  EXPECT_EQ(pop->titleLabel()->text(), "代金券提交中...");
  settle();
  EXPECT_EQ(pop->titleLabel()->text(), "已成功！");
  EXPECT_EQ(screen->popStyle(), 2);
  ASSERT_EQ(backend.requestsTo("/vouchers/using").size(), 1u);
  // The use request carries the row's voucher id, "0".
  EXPECT_EQ(backend.requestsTo("/vouchers/using")[0].formValue("vid"), "0");
  // Clearing the recorded requests leaves only the reload for asked() to see.
  backend.clear();
  EXPECT_ACTS(ui::tap(*pop->confirmButton()));
  settle();
  // Confirming the success dialog reloads just page 1 of the current list and removes the dialog.
  EXPECT_EQ(asked(), (std::vector<std::string>{"1/0/20"}));
  EXPECT_FALSE(pop->superview());

  // A refused use says so and reloads nothing.
  {
    // useFails_ is set under the gate's lock, the same lock its reader takes.
    auto lock = paging.lock();
    useFails_ = true;
  }
  backend.clear();
  // The reload gave the row a cell of its own again.
  row = current.cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(row);
  row->contentView()->addSubview(button);
  screen->usedVoucher(*button);
  app.advance(1s);
  EXPECT_ACTS(ui::tap(*pop->confirmButton()));
  settle();
  EXPECT_EQ(pop->titleLabel()->text(), "请求失败，请重新操作");
  EXPECT_EQ(screen->popStyle(), 3);
  EXPECT_ACTS(ui::tap(*pop->cancelButton()));
  settle();
  // Cancelling the failure dialog sends no list request.
  EXPECT_EQ(asked(), std::vector<std::string>{});

  // Back leaves for the root of the stack.
  screen->onTapLeftButton();
  settle();
  // Back pops the vouchers screen, leaving only the root on the stack.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(VouchersTest, TheMessageBoxShowsTenRowsThatASwipeDoesNotDelete) {
  auto box = std::make_shared<CouponNotifyViewController>();
  navigation = std::make_shared<ui::NavigationController>(box);
  window->setRootViewController(navigation);
  window->layoutIfNeeded();
  EXPECT_EQ(box->title(), "消息盒子");
  auto& table = *box->tableView();
  // The message box starts with ten rows, and their name and message texts are empty.
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}).height(), 84);
  auto row = std::dynamic_pointer_cast<PrivateMessageCell>(table.cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row) << "a conversation row";
  EXPECT_EQ(row->nameLabel()->text(), "");
  EXPECT_EQ(row->msgLabel()->text(), "");
  ASSERT_ACTS(ui::swipeToDelete(table, {0, 0}));
  // The swipe-to-delete gesture leaves all ten rows in place.
  EXPECT_EQ(table.numberOfRowsInSection(0), 10);
}

}  // namespace
