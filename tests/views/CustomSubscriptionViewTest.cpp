/*
 * Exercises the subscription pop-up against a fake router backend. The pop-up loads seller
 * categories, lets the user mark tiles in a paged grid, and sends the marked ids when subscribing
 * or an update without ids when refusing. The Router answers each request by its "method" form
 * value, so a test can change the load or update reply between steps. The app delegate holds the
 * loaded list between pop-ups, so show waits for a load only when that list is absent or empty,
 * and a later pop-up reuses the held list and its marks. Outcomes are read from the toast, the
 * pop-up's superview and a counter raised by the success notification.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "platform/device/Device.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AppDelegate.h"
#include "shell/ShellLibrary.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CollectViewCell.h"
#include "views/CustomSubscriptionView.h"
#include "views/CustomToastView.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

// Both calls go through this one endpoint; the load and the update differ only in the method form
// field.
constexpr const char* kSubscriptionRouterPath = "/forward/api/rest/router";
constexpr const char* kLoad = "tarka.router.elec.fence.rss.seller.get";
constexpr const char* kUpdate = "tarka.router.elec.fence.rss.seller.update";

// A reply the pop-up reads as a success, carrying the given seller list, which is empty by
// default.
Reply routerSuccess(const std::string& sellers = "[]") {
  return Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"sellerInfoList":)" + sellers + "}");
}
// One error entry with zero successes, which the pop-up treats as a failure.
Reply routerFailure() {
  return Reply::json(
      R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E1","errorDes":"忙","pkInfo":""}],)"
      R"("sellerInfoList":[]})");
}
// Categories "1".."n", the given ones subscribed.
std::string categories(int n, const std::vector<int>& subscribed = {}) {
  // For example categories(2, {2}) yields ids "1" and "2" with only the second isRss "1"; every
  // tile gets the same colour.
  std::string list = "[";
  for (int i = 1; i <= n; ++i) {
    const bool on = std::find(subscribed.begin(), subscribed.end(), i) != subscribed.end();
    if (i > 1) list += ",";
    list += R"({"id":")" + std::to_string(i) + R"(","name":"类)" + std::to_string(i) +
            R"(","color":"#FE6600","isRss":")" + (on ? "1" : "0") + R"("})";
  }
  return list + "]";
}

// The router as the pop-up sees it: an answer per method, changeable between calls.
class Router {
 public:
  void answer(const std::string& method, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
  }
  Reply respond(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    // A request without a method field looks up the empty key, which no test answers, so it gets
    // the 404 like any unknown method.
    auto it = replies_.find(request.formValue("method").value_or(""));
    return it == replies_.end() ? Reply::text("no", 404) : it->second;
  }

 private:
  // The lock is needed because respond may run on the backend's side while a test changes the
  // answers.
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
};

class CustomSubscriptionViewTest : public velmo_test::UiTest {
 protected:
  CustomSubscriptionViewTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
    platform::Settings::shared().override("ROUTER_BASE_URL", backend.baseUrl());
    // Every POST to the router path goes to the Router, so the method field picks the reply.
    backend.on("POST", kSubscriptionRouterPath, [this](const RecordedRequest& r) { return router.respond(r); });
    ui::Application::shared().setDelegate(delegate);
    setUpShellLibrary();
    // The token keeps the observer registered for the fixture's life, and each success
    // notification must carry no object.
    received = platform::NotificationCenter::defaultCenter().addObserver(CustomSubscriptionView::kLoadOrderListSucceed,
                                                                         [this](const platform::Notification& n) {
                                                                           ++successes;
                                                                           EXPECT_FALSE(n.hasObject());
                                                                         });
  }
  ~CustomSubscriptionViewTest() override {
    // Stopping the backend first ends request handling; background work still running is then
    // drained before the members it uses are destroyed.
    backend.stop();
    app.process().waitForBackgroundWork();
  }

  std::vector<RecordedRequest> calls(const std::string& method) const {
    std::vector<RecordedRequest> out;
    for (const auto& r : backend.requestsTo(kSubscriptionRouterPath)) {
      if (r.formValue("method") == method) out.push_back(r);
    }
    return out;
  }
  // Makes a pop-up as the detail screen does, shows it and lets its first load, if it asks one, arrive.
  std::shared_ptr<CustomSubscriptionView> show() {
    // Old toasts are cleared so that toast() afterwards reports only this pop-up's load failure,
    // if any.
    CustomToastView::hideAllToastsForView(*window);
    // The pop-up loads only when the delegate holds no list; otherwise it builds its tiles from
    // the held one.
    const bool asks = !delegate->orderListArray() || delegate->orderListArray()->empty();
    const size_t loads = calls(kLoad).size();
    auto pop = CustomSubscriptionView::initWithFrame(window->bounds(), nullptr, 0);
    window->addSubview(pop);
    pop->presentTipView(true);
    if (asks) {
      // Waits first for the load request to be recorded, then for either tiles or a failure toast.
      EXPECT_TRUE(app.runUntil([&] { return calls(kLoad).size() > loads; }));
      EXPECT_TRUE(app.runUntil([&] { return !pop->itemArray().empty() || !toast().empty(); }));
    }
    // A second lets the presentation settle before layout is forced, so the cells can be fetched.
    app.advance(1s);
    pop->layoutIfNeeded();
    pop->mainCollectionView()->layoutIfNeeded();
    return pop;
  }
  void tapTile(CustomSubscriptionView& pop, long k) {
    // Tiles are addressed through the pop-up's mapping from category index to grid position, not
    // by raw item number.
    ASSERT_ACTS(ui::selectItem(*pop.mainCollectionView(), CustomSubscriptionView::indexPathOfCategory(k)));
    app.runUntilIdle();
  }
  // The marked tiles as the records hold them, and as the visible tiles show them.
  static std::string marks(CustomSubscriptionView& pop) {
    std::string out;
    // One character per category in list order, '1' for a chosen record.
    for (const auto& c : pop.itemArray()) out += CustomSubscriptionView::isChosen(c) ? '1' : '0';
    return out;
  }
  static std::string shownMarks(CustomSubscriptionView& pop) {
    std::string out;
    for (long k = 0; k < static_cast<long>(pop.itemArray().size()); ++k) {
      auto cell = std::dynamic_pointer_cast<CollectViewCell>(
          pop.mainCollectionView()->cellForItemAtIndexPath(CustomSubscriptionView::indexPathOfCategory(k)));
      // '?' marks a tile whose cell cannot be fetched.
      out += !cell ? '?' : cell->tapImageView()->isHidden() ? '0' : '1';
    }
    return out;
  }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    // The newest toast's text, or empty when the window has none.
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }
  // Taps a button of the pop-up and lets the router's answer arrive.
  void press(CustomSubscriptionView& pop, const std::shared_ptr<ui::Button>& button, const char* method) {
    CustomToastView::hideAllToastsForView(*window);
    const size_t sent = calls(method).size();
    ASSERT_ACTS(ui::tap(*button));
    // Waits for the request to reach the backend, then for the reply's visible effect: a toast or
    // the pop-up's removal.
    ASSERT_TRUE(app.runUntil([&] { return calls(method).size() > sent; }));
    EXPECT_TRUE(app.runUntil([&] { return !toast().empty() || !pop.superview(); }));
    app.runUntilIdle();
  }

  velmo_test::FakeBackend backend;
  Router router;
  std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
  int successes = 0;
  platform::ObserverToken received;
};

TEST_F(CustomSubscriptionViewTest, TheFirstCategoryStandsForAllAndTheLastMarkCannotBeCleared) {
  struct Case {
    std::string name;
    std::vector<int> subscribed;  // by the server
    std::vector<long> taps;
    std::string marks;
  };
  // Index 0 stands for all sellers. Server ids are 1-based, so subscribed {2, 4} marks indices 1
  // and 3 ("01010"), and tapping index 1 clears it to "00010". With nothing subscribed, index 0
  // alone is marked; with {1} it is marked too, and tapping 3 then 4 gives "00010", then "00011".
  const std::vector<Case> cases = {
      {"none subscribed marks all sellers", {}, {}, "10000"},
      {"another tile replaces all sellers", {}, {2}, "00100"},
      {"the only mark stays", {}, {2, 2}, "00100"},
      {"all sellers tapped while marked", {}, {0}, "10000"},
      {"two marks, one cleared", {2, 4}, {1}, "00010"},
      {"a third mark", {2, 4}, {2}, "01110"},
      {"all sellers clears the rest", {2, 3, 4}, {0}, "10000"},
      {"from all sellers to two", {1}, {3, 4}, "00011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->setOrderListArray(nullptr);
    router.answer(kLoad, routerSuccess(categories(5, c.subscribed)));
    auto pop = show();
    ASSERT_EQ(pop->itemArray().size(), 5u);
    for (long k : c.taps) tapTile(*pop, k);
    EXPECT_EQ(marks(*pop), c.marks);
    EXPECT_EQ(shownMarks(*pop), c.marks);
    // The count the pop-up keeps must match the marks, for example 2 for "00011".
    EXPECT_EQ(pop->selectCount(), std::count(c.marks.begin(), c.marks.end(), '1'));
    pop->removeFromSuperview();
  }
}

TEST_F(CustomSubscriptionViewTest, TheGridPagesNineTilesThreeToARowAndPadsTheLastPageWithBlanks) {
  struct Case {
    int categories;
    long pages;
  };
  // A page holds nine tiles, so 10 categories need two pages and 18 still need two. The grid holds
  // whole pages and pads the rest with blanks.
  const std::vector<Case> cases = {{9, 1}, {10, 2}, {12, 2}, {13, 2}, {16, 2}, {18, 2}, {3, 1}, {1, 1}};
  // The tiles of a page fill its rows across the sheet, top row first; a column's three tiles are spread over
  // the grid's height.
  const std::vector<ui::Rect> page = {{0, 0, 106, 104},   {107, 0, 106, 104},   {214, 0, 106, 104},
                                      {0, 108, 106, 104}, {107, 108, 106, 104}, {214, 108, 106, 104},
                                      {0, 216, 106, 104}, {107, 216, 106, 104}, {214, 216, 106, 104}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.categories);
    delegate->setOrderListArray(nullptr);
    router.answer(kLoad, routerSuccess(categories(c.categories)));
    auto pop = show();
    auto grid = pop->mainCollectionView();
    EXPECT_EQ(pop->pageControl()->numberOfPages(), c.pages);
    EXPECT_EQ(grid->numberOfItemsInSection(0), c.pages * 9) << "whole pages";
    for (long k = 0; k < c.categories; ++k) {
      const ui::Rect frame = grid->frameForItemAtIndexPath(CustomSubscriptionView::indexPathOfCategory(k));
      // Each page is shifted by 321 points. For example category 10 is the second tile of page
      // two, so it is page[1] moved to x 107 + 321 = 428.
      EXPECT_EQ(frame, page[static_cast<size_t>(k % 9)].offsetBy(static_cast<double>(k / 9 * 321), 0)) << k;
      EXPECT_EQ(pop->categoryAt(CustomSubscriptionView::indexPathOfCategory(k)), k);
    }
    // The blanks past the last category show nothing and choose nothing.
    for (long item = 0; item < c.pages * 9; ++item) {
      // Blank items map to a negative category.
      const long k = pop->categoryAt({0, item});
      if (k >= 0) continue;
      auto blank = std::dynamic_pointer_cast<CollectViewCell>(grid->cellForItemAtIndexPath({0, item}));
      if (!blank) continue;
      EXPECT_TRUE(blank->backView()->backgroundColor().isClear());
      EXPECT_EQ(blank->nameLabel()->text(), "");
      const std::string before = marks(*pop);
      ASSERT_ACTS(ui::selectItem(*grid, {0, item}));
      EXPECT_EQ(marks(*pop), before);
    }
    if (c.pages > 1) {
      // A 320-point drag ends on the next page boundary and moves the page control along.
      ASSERT_ACTS(ui::drag(*grid, {320, 0}));
      app.advance(1s);
      EXPECT_EQ(grid->contentOffset().x, 320) << "a whole page";
      EXPECT_EQ(pop->curPage(), 1);
      EXPECT_EQ(pop->pageControl()->currentPage(), 1);
    }
    pop->removeFromSuperview();
  }
}

TEST_F(CustomSubscriptionViewTest, TilesTakeTheirColourAndNameFromTheCategory) {
  // The four colour strings are a valid "#" hex, an empty string, hex without "#" and hex with
  // unreadable digits.
  router.answer(kLoad, routerSuccess(R"([{"id":"1","name":"美食","color":"#FE6600","isRss":"1"},)"
                                     R"({"id":"2","name":"咖啡","color":"","isRss":"0"},)"
                                     R"({"id":"3","name":"运动","color":"3399ff","isRss":"0"},)"
                                     R"({"id":"4","name":"书店","color":"#12zz56","isRss":"0"}])"));
  auto pop = show();
  auto tile = [&](long k) {
    return std::dynamic_pointer_cast<CollectViewCell>(
        pop->mainCollectionView()->cellForItemAtIndexPath(CustomSubscriptionView::indexPathOfCategory(k)));
  };
  ASSERT_TRUE(tile(3));
  // "#FE6600" reads as 254, 102, 0.
  EXPECT_EQ(tile(0)->backView()->backgroundColor(), ui::Color::rgb255(254, 102, 0));
  EXPECT_EQ(tile(1)->backView()->backgroundColor(), ui::Color::greenColor()) << "no colour";
  EXPECT_EQ(tile(2)->backView()->backgroundColor(), ui::Color::rgb255(51, 153, 255));
  // Each two-digit pair is read on its own: "12" is 18, "zz" falls back to 0 and "56" is 86.
  EXPECT_EQ(tile(3)->backView()->backgroundColor(), ui::Color::rgb255(18, 0, 86)) << "a pair that does not read is 0";
  EXPECT_EQ(tile(0)->nameLabel()->text(), "美食");
  EXPECT_EQ(pop->titleLabel()->text(), "试试订阅吧，身旁100米内的优惠哦！");
  // The 430-point container is centred on the 568-point window: (568 − 430) / 2 = 69.
  EXPECT_EQ(pop->containerView()->frame(), ui::Rect(0, (568 - 430) / 2.0, 320, 430));
  EXPECT_EQ(pop->backgroundColor(), ui::Color::blackColor().withAlpha(0.5));
}

TEST_F(CustomSubscriptionViewTest, TheListAndItsMarksOutliveAPopUpClosedWithoutSubscribing) {
  router.answer(kLoad, routerSuccess(categories(4)));
  auto first = show();
  // Marks index 2, which clears the all-sellers tile.
  tapTile(*first, 2);
  // A touch on the backdrop closes the pop-up and asks nothing.
  const size_t sent = backend.requestCount();
  ASSERT_ACTS(ui::tapAt(*first, {10, 20}));
  EXPECT_EQ(first->superview(), nullptr);
  ASSERT_TRUE(delegate->orderListArray());
  EXPECT_EQ(delegate->orderListArray()->size(), 4u);

  router.answer(kUpdate, routerSuccess());
  auto second = show();
  // The load count is still one from the first pop-up; the second reuses the delegate's list with
  // the marks left by the first.
  EXPECT_EQ(calls(kLoad).size(), 1u) << "the held list is not asked again";
  EXPECT_EQ(marks(*second), "0010");
  EXPECT_EQ(shownMarks(*second), "0010");
  EXPECT_EQ(second->selectCount(), 1);
  // The title takes no touches of its own: a tap on it reaches the pop-up.
  ASSERT_ACTS(ui::tap(*second->titleLabel()));
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_EQ(backend.requestCount(), sent);

  // A refusal keeps the marks for the next pop-up too; changes made in one are seen by the next.
  auto third = show();
  tapTile(*third, 3);
  // Refusing after a new mark sends no seller list, yet the marks "0011" still carry into the next
  // pop-up.
  press(*third, third->refuseBtn(), kUpdate);
  EXPECT_EQ(third->superview(), nullptr);
  EXPECT_EQ(calls(kUpdate).back().formValue("sellerList"), std::nullopt) << "a refusal sends an empty body";
  EXPECT_EQ(marks(*show()), "0011");
  // Neither a close nor a refusal posts the success notification.
  EXPECT_EQ(successes, 0);
}

TEST_F(CustomSubscriptionViewTest, SubscribingSendsTheMarkedIdsAndOnlyASuccessClosesThePopUp) {
  router.answer(kLoad, routerSuccess(categories(5, {2, 4})));
  auto pop = show();
  router.answer(kUpdate, routerFailure());
  // The failing update leaves the pop-up open with the server's marks, indices 1 and 3, which were
  // sent as "2,4".
  press(*pop, pop->subscriptBtn(), kUpdate);
  EXPECT_EQ(toast(), "订阅失败");
  EXPECT_EQ(pop->superview(), window) << "stays open";
  EXPECT_EQ(successes, 0);

  // Starting from "01010", tapping 4 marks id 5, tapping 2 marks id 3 and tapping 3 clears id 4.
  // That leaves "01101", which is ids 2, 3 and 5.
  for (long k : {4, 2, 3}) tapTile(*pop, k);
  router.answer(kUpdate, routerSuccess());
  press(*pop, pop->subscriptBtn(), kUpdate);
  auto sent = calls(kUpdate);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].formValue("sellerList"), "2,4");
  EXPECT_EQ(sent[1].formValue("sellerList"), "2,3,5") << "the current marks, each id once, in list order";
  // The pop-up also keeps the ids it sent.
  EXPECT_EQ(pop->orderCountArray(), (std::vector<std::string>{"2", "3", "5"}));
  EXPECT_EQ(toast(), "订阅成功！");
  EXPECT_EQ(pop->superview(), nullptr);
  // Exactly one success notification for the one successful update.
  EXPECT_EQ(successes, 1);
}

TEST_F(CustomSubscriptionViewTest, FailedLoadsAndRefusalsToastAndKeepThePopUp) {
  router.answer(kLoad, routerFailure());
  auto pop = show();
  // A failed load leaves no tiles, no pages and no list in the delegate.
  EXPECT_EQ(toast(), "获取列表失败");
  EXPECT_TRUE(pop->itemArray().empty());
  EXPECT_EQ(pop->pageControl()->numberOfPages(), 0);
  EXPECT_FALSE(delegate->orderListArray()) << "nothing handed over";

  router.answer(kUpdate, routerFailure());
  press(*pop, pop->refuseBtn(), kUpdate);
  EXPECT_EQ(toast(), "操作失败");
  EXPECT_EQ(pop->superview(), window);

  router.answer(kUpdate, routerSuccess());
  press(*pop, pop->subscriptBtn(), kUpdate);
  // With nothing loaded, subscribing sends an empty seller list rather than omitting it.
  EXPECT_EQ(calls(kUpdate).back().formValue("sellerList"), "") << "nothing loaded, nothing chosen";

  // A failed load leaves the next pop-up to ask again.
  router.answer(kLoad, routerSuccess(categories(2)));
  // Since no list was handed over, this pop-up loads again, and with nothing subscribed it marks
  // only the first tile.
  auto next = show();
  EXPECT_EQ(calls(kLoad).size(), 2u);
  EXPECT_EQ(marks(*next), "10");
}

}  // namespace
