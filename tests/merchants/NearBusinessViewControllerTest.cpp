// The other-shops list: ten stores at a time with the another-batch control that wraps back to the first ten,
// choosing a store, and the way back to the merchant of the location; and the rows that show the stores.
#include <gtest/gtest.h>

#include <chrono>

#include "merchants/NearBusinessCell.h"
#include "merchants/NearBusinessViewController.h"
#include "merchants/WiFiBusinessTest.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::Reply;

namespace {

class NearBusinessViewControllerTest : public velmo_test::WiFiBusinessTest {
 protected:
  // Builds the store at row `number - 1` of a page. Its id is 3000 + number, so store(2) has id
  // "3002", group "g-3002" (unless `room` is given), name "店铺2" and distance "200m". These are the
  // values the choice test expects after selecting row {0, 1}.
  static Json store(int number, const std::string& room = {}) {
    const std::string id = std::to_string(3000 + number);
    return {{"id", id},
            {"groupId", room.empty() ? "g-" + id : room},
            {"groupName", "店铺" + std::to_string(number)},
            {"peopleNum", "8"},
            {"distance", std::to_string(number * 100) + "m"},
            {"giftType", {{"haveCoupon", 1}, {"haveDis", 0}, {"haveGif", 0}}},
            {"businessModel", {{"businessID", id}, {"praise", "3"}, {"attention", "1"}}}};
  }
  // A page of `shown` stores out of `total`.
  static Reply page(int total, int shown) {
    // Stores are numbered from 1, so a page of 3 holds 3001, 3002 and 3003 in that order.
    Json stores = Json::array();
    for (int i = 1; i <= shown; ++i) stores.push_back(store(i));
    // "count" carries `total`, which is separate from how many stores `dtoList` holds. The tests
    // see the footer and the wrap-around follow `total`: 10 of 10 hides the footer, while 25 shows
    // it and turns through three pages.
    return Reply::json(Json({{"successCount", "1"},
                             {"errorCount", "0"},
                             {"errInfoList", Json::array()},
                             {"count", total},
                             {"dtoList", stores}})
                           .dump());
  }
  // The room of the latest chat-log request; empty before any.
  std::string lastLogAskedFor() const {
    // A chat-log request without a "convId" also gives the empty string, so an empty result does
    // not prove that no log was asked for.
    const auto asked = routerRequests(kChatLogQuery);
    return asked.empty() ? std::string() : asked.back().formValue("convId").value_or("");
  }
  // The page numbers the list asked for, in order.
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> pages;
    // Only requests whose "methodId" is "0" count as page requests; other requests to the same
    // query are skipped. A missing "pageNo" is recorded as "?" so that it still breaks the
    // comparison.
    for (const auto& request : routerRequests(kStoreQuery)) {
      if (request.formValue("methodId") == "0") pages.push_back(request.formValue("pageNo").value_or("?"));
    }
    return pages;
  }
  // The list pushed from the WiFi-business screen, shown and loaded.
  std::shared_ptr<NearBusinessViewController> openList() {
    // The count is taken before the tap, so waitForPage waits for exactly one new page request
    // rather than any earlier one.
    const size_t before = pagesAsked().size();
    EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.otherShops")));
    app.advance(1s);
    // The cast gives null if the tap did not push the list. EXPECT_TRUE then fails, and no page is
    // waited for.
    auto list = std::dynamic_pointer_cast<NearBusinessViewController>(topScreen());
    EXPECT_TRUE(list);
    if (list) waitForPage(before + 1);
    return list;
  }
  void waitForPage(size_t asked) {
    // After the count matches, settle() lets the reply reach the table before the test reads rows
    // or the footer.
    EXPECT_TRUE(waitFor([&] { return pagesAsked().size() == asked; }));
    settle();
  }
  void anotherBatch(NearBusinessViewController& list) {
    const size_t before = pagesAsked().size();
    // The control is under the last row.
    auto& table = *list.contentTableView();
    // This scrolls to the bottom so the control below the last row is reachable. std::max keeps
    // the offset at 0 when the content is shorter than the table: content 700 high in bounds 600
    // gives offset 100, and content 400 gives 0.
    table.setContentOffset({0, std::max(0.0, table.contentSize().height - table.bounds().height())});
    EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("nearBusiness.another")));
    // The rotation is checked right after the tap, before the reply is waited for.
    EXPECT_TRUE(list.refreshImageView()->animationForKey("rotationAnimation"));
    waitForPage(before + 1);
  }
};

// 25 stores at 10 a page make three pages. The first load asks for page 1, and the three batches
// ask for 2, 3 and then 1 again instead of a fourth page.
TEST_F(NearBusinessViewControllerTest, TwentyFiveStoresTurnThroughThreePagesAndWrapToTheFirst) {
  answerStores(page(25, 10));
  showRoutersMerchant();
  auto list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->title(), "逛逛其它店");
  EXPECT_EQ(list->contentTableView()->numberOfRowsInSection(0), 10);
  EXPECT_FALSE(list->refreshView()->isHidden());
  for (int i = 0; i < 3; ++i) anotherBatch(*list);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2", "3", "1"}));
  EXPECT_EQ(list->pageNo(), 1);
  EXPECT_FALSE(list->refreshView()->isHidden()) << "the footer stays once shown";
}

// With 10 of 10 the list is one page and hides the footer. After the 502, the rows and the total
// drop to 0 but the footer stays. The next batch then asks for page 1 rather than page 3, which
// gives the sequence 1, 1, 2, 1.
TEST_F(NearBusinessViewControllerTest, TenStoresAreOnePageWithoutTheFooterAndAFailureStartsOverAtPageOne) {
  answerStores(page(10, 10));
  showRoutersMerchant();
  auto list = openList();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->refreshView()->isHidden());
  EXPECT_EQ(list->totalCount(), 10);

  answerStores(page(25, 10));
  list->getHotChat();  // another appearance: page 1 again, since 10 stores were all
  waitForPage(2);
  EXPECT_FALSE(list->refreshView()->isHidden());
  answerStores(Reply::text("Bad Gateway", 502));
  anotherBatch(*list);
  EXPECT_EQ(list->contentTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(list->totalCount(), 0);
  EXPECT_FALSE(list->refreshView()->isHidden());
  answerStores(page(25, 10));
  anotherBatch(*list);
  EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "1", "2", "1"}));
}

// The location header is only set while the phone is on the service WiFi. A controller built after
// joining kOtherWifi hides the location view and has no table header.
TEST_F(NearBusinessViewControllerTest, TheCurrentMerchantsRowShowsOnlyOnTheServicesWifi) {
  answerStores(page(3, 3));
  showRoutersMerchant();
  auto list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->contentTableView()->tableHeaderView(), list->locationView());
  EXPECT_EQ(list->currentBusinessLabel()->text(), "Velmo咖啡");

  joinWifi(kOtherWifi);
  // Made directly and loaded with view() rather than pushed, so only its own setup on the other
  // WiFi is checked.
  auto offTheService = std::make_shared<NearBusinessViewController>();
  offTheService->view();
  EXPECT_TRUE(offTheService->locationView()->isHidden());
  EXPECT_EQ(offTheService->contentTableView()->tableHeaderView(), nullptr);
}

// Choosing row {0, 1} picks store 3002. The manager then stops showing the connected business, and
// the coupon and chat-log requests follow the chosen store. The location row undoes all of this.
TEST_F(NearBusinessViewControllerTest, AChosenStoreBecomesTheTabsMerchantAndTheLocationRowBringsTheRoutersBack) {
  answerStores(page(3, 3));
  auto screen = showRoutersMerchant();
  auto list = openList();
  ASSERT_TRUE(list);

  // Tickets requests are counted from here: one more after choosing a store and two more after
  // returning to the location's merchant.
  const size_t tickets = backend.requestsTo(kTicketsPath).size();
  EXPECT_ACTS(ui::selectRow(*list->contentTableView(), {0, 1}));
  app.advance(1s);
  EXPECT_EQ(topScreen(), screen);
  const WiFiBusinessManager& manager = *screen->businessManager();
  EXPECT_FALSE(manager.showConnectedBusiness());
  EXPECT_EQ(manager.businessID(), "3002");
  ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kTicketsPath).size() == tickets + 1; }));
  EXPECT_EQ(screen->storeNameLabel()->text(), "店铺2");
  EXPECT_EQ(fieldOf(backend.requestsTo(kTicketsPath).back(), "BID"), "3002");
  // The room's log is asked for beside the coupons, over another connection.
  EXPECT_TRUE(waitFor([&] { return lastLogAskedFor() == "g-3002"; }));

  // Back to the merchant of the location: the header, messages and coupons follow it too.
  list = openList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->currentBusinessLabel()->text(), "店铺2");
  // The location row brings back the merchant of the location. The next checks expect the
  // manager's current store to equal its location store again.
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("nearBusiness.location")));
  app.advance(1s);
  EXPECT_EQ(topScreen(), screen);
  EXPECT_TRUE(manager.showConnectedBusiness());
  EXPECT_EQ(manager.currentStore(), manager.locationStore());
  ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kTicketsPath).size() == tickets + 2; }));
  EXPECT_EQ(screen->storeNameLabel()->text(), "Velmo咖啡");
  // After returning, the tickets request carries "1001" again instead of the chosen "3002".
  EXPECT_EQ(fieldOf(backend.requestsTo(kTicketsPath).back(), "BID"), "1001");
  EXPECT_TRUE(waitFor([&] { return lastLogAskedFor() == kMerchantRoom; }));
}

// The name has 11 characters, so it is cut to its first 10 plus "...". haveCoupon 0 hides the
// coupon mark, while haveDis given as the string "1" still shows the discount mark. The first
// shown mark sits 8 after the name's right edge and the next 24 further on.
TEST_F(NearBusinessViewControllerTest, ARowShowsTheStoreWithItsOfferMarksAfterTheNameAndResetsWhenReused) {
  NearBusinessCell cell;
  ChatGroupSayData store;
  store.groupName = "湘味小馆湘味小馆湘味小";  // 11 characters
  store.peopleNum = "12";
  store.distance = "350m";
  store.giftType = Json{{"haveCoupon", 0}, {"haveDis", "1"}, {"haveGif", 1}};
  cell.setGroupData(store);
  EXPECT_EQ(cell.nameLabel()->text(), "湘味小馆湘味小馆湘味...");
  const ui::Rect name = cell.nameLabel()->frame();
  EXPECT_EQ(name.origin.x, 12);
  EXPECT_EQ(name.origin.y, 11);
  EXPECT_EQ(name.height(), 21);
  // The label is exactly as wide as its text in the 16-point system font, so the marks move with
  // the name.
  EXPECT_DOUBLE_EQ(name.width(),
                   NearBusinessCell::widthWithString("湘味小馆湘味小馆湘味...", ui::Font::systemFont(16)));
  EXPECT_EQ(cell.countLabel()->text(), "成员:12人");
  EXPECT_EQ(cell.distanceLabel()->text(), "350m");
  EXPECT_TRUE(cell.quanImageView()->isHidden());
  ASSERT_FALSE(cell.zheImageView()->isHidden());
  ASSERT_FALSE(cell.zengImageView()->isHidden());
  EXPECT_DOUBLE_EQ(cell.zheImageView()->frame().origin.x, 12 + name.width() + 8);
  EXPECT_DOUBLE_EQ(cell.zengImageView()->frame().origin.x, cell.zheImageView()->frame().origin.x + 24);
  EXPECT_EQ(cell.zengImageView()->frame().origin.y, 14);

  // A store with only a name, set on the same cell, must clear what the previous store left: the
  // count becomes "成员:人", the distance is empty and every mark is hidden.
  ChatGroupSayData plain;
  plain.groupName = "书香阁";
  cell.setGroupData(plain);
  EXPECT_EQ(cell.nameLabel()->text(), "书香阁");
  EXPECT_LT(cell.nameLabel()->frame().width(), name.width()) << "the label narrows with a shorter name";
  EXPECT_EQ(cell.countLabel()->text(), "成员:人");
  EXPECT_EQ(cell.distanceLabel()->text(), "");
  for (const auto& mark : {cell.quanImageView(), cell.zheImageView(), cell.zengImageView()}) {
    EXPECT_TRUE(mark->isHidden()) << "a mark of the previous store";
  }
}

}  // namespace
