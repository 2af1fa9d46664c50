// The Discover tab, the nearby-tickets list and the ticket row, against a fake app server that answers the
// nearby tickets and the store-list configuration.
#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/network/NetworkStatus.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "merchants/FindHomeViewController.h"
#include "merchants/MerchantLibrary.h"
#include "merchants/MerchantReplyModels.h"
#include "merchants/MerchantSite.h"
#include "merchants/NearStoreViewController.h"
#include "merchants/NearTicketListViewController.h"
#include "merchants/TicketCell.h"
#include "merchants/TicketInfoViewController.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ScreenRegistry.h"
#include "views/ScrollViewPullKit.h"

using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// Each pair maps a kilometre string to the label the row shows. Values below 1 km show whole
// metres: "0.999" gives 999m and "0.0004" gives 0m. From 1 km up they show one decimal: "12.34"
// gives 12.3km. An absent, non-numeric or "nan" value shows 0m. A negative value keeps its sign,
// so "-0.5" gives -500m.
TEST(TicketCellTest, TheRowShowsTheTicketWithItsDistanceInSinglePrecisionMetres) {
  const std::pair<std::optional<std::string>, const char*> distances[] = {
      {"0.999", "999m"},    {"1", "1.0km"},  {"0.0004", "0m"},  {"12.34", "12.3km"},
      {std::nullopt, "0m"}, {"north", "0m"}, {"-0.5", "-500m"}, {"nan", "0m"},
  };
  for (const auto& [kilometres, shown] : distances) {
    // The streamed value names the failing case in the output; an absent distance prints as
    // "(none)".
    EXPECT_EQ(TicketCell::distanceText(kilometres), shown) << kilometres.value_or("(none)");
  }
  // Out of the range of whole metres: the nearest that fits, never an undefined conversion.
  EXPECT_EQ(TicketCell::distanceText("1e30").substr(0, 7), "2147483");
  // "-1e30" must come out as the smallest 32-bit int, -2147483648, in metres. The positive case
  // above checks only its first seven digits, the start of 2147483647.
  EXPECT_EQ(TicketCell::distanceText("-1e30"), "-2147483648m");
}

// Before each test the fixture registers the merchant reply models, points the merchant calls at
// the fake backend, places the user at 22.54/113.94, and loads two tickets and five categories.
// The replies sit in tickets_ and config_ under mutex_, so a test can change what the backend
// answers between requests.
class DiscoverTest : public velmo_test::UiTest {
 protected:
  DiscoverTest() {
    registerMerchantReplyModels();
    velmo_test::serveMerchantsFrom(backend);
    // The location model is a shared instance. Its coordinates are what the ticket request sends,
    // checked in the first test as Latitude "22.54" and Longitude "113.94".
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.latitude = 22.54;
    place.longitude = 113.94;
    answerTickets(ticketsReply({{"t1", "Velmo咖啡", "0.2"}, {"t2", "湘味小馆", "1.5"}}));
    // The five categories come in server order with "全部" second, plus one entry with an empty
    // target and one with no target. The list test expects "全部" moved to the front and both
    // target-less entries to send BusinessCategory -1.
    answerConfig(configReply({{{"text", "美食"}, {"target", "1"}},
                              {{"text", "全部"}, {"target", "0"}},
                              {{"text", "运动"}, {"target", "3"}},
                              {{"text", "空码"}, {"target", ""}},
                              {{"text", "无码"}}}));
    // The handlers run on the backend's threads and copy the current reply under the lock.
    // answerTickets and answerConfig may replace that reply from the test thread at any time.
    backend.on("GET", "/api/ticket/near", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return tickets_;
    });
    backend.on("GET", "/api/store/config", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      return config_;
    });
    // Every ticket's H5Url points under /Vouchers/ on this backend, so opening a coupon page loads
    // this small HTML page.
    backend.onPrefix("GET", "/Vouchers/", Reply::text("<html><title>券</title></html>"));
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~DiscoverTest() override { backend.stop(); }

  struct Ticket {
    const char* id;
    const char* merchant;
    const char* distance;
  };
  // Builds a Code 200 reply whose Data.Result lists the tickets. Each title is "券" plus the ticket
  // id and PickedNum is always 7, so the row for t2 reads "券t2" and "7人已领".
  Reply ticketsReply(const std::vector<Ticket>& tickets) {
    Json list = Json::array();
    for (const Ticket& t : tickets) {
      list.push_back({{"Id", t.id},
                      {"BName", t.merchant},
                      {"Title", std::string("券") + t.id},
                      {"Distance", t.distance},
                      {"PickedNum", "7"},
                      {"H5Url", backend.baseUrl() + "/Vouchers/Coupon/0/" + t.id}});
    }
    return Reply::json(Json({{"Code", 200}, {"Message", "成功"}, {"Data", {{"Result", list}}}}).dump());
  }
  // Puts the categories under Data.Result.category with one page in total. It is static because,
  // unlike ticketsReply, it needs no backend address.
  static Reply configReply(const Json& categories) {
    return Reply::json(
        Json(
            {{"Code", 200}, {"Message", "成功"}, {"Data", {{"Total_page", 1}, {"Result", {{"category", categories}}}}}})
            .dump());
  }
  // A Code 500 reply with null Data; the tests use it to make either endpoint's load fail.
  static Reply failure() { return Reply::json(R"({"Code":500,"Message":"忙","Data":null})"); }
  void answerTickets(Reply reply) {
    std::lock_guard lock(mutex_);
    tickets_ = std::move(reply);
  }
  void answerConfig(Reply reply) {
    std::lock_guard lock(mutex_);
    config_ = std::move(reply);
  }

  // Runs until the requests on their way have been answered and their replies handled.
  void settle() {
    // The first idle run lets screens send their requests. Waiting for zero transfers in flight
    // lets the replies arrive, and the last idle run handles the callbacks those replies queued. A
    // failed ASSERT here leaves only settle, not the calling test.
    app.runUntilIdle();
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
  }
  // Returns one query field from every near-ticket request, with "-" where the field is missing;
  // the tests read .back() as the field of the latest request.
  std::vector<std::string> ticketRequestField(const char* name) const {
    std::vector<std::string> values;
    for (const auto& request : backend.requestsTo("/api/ticket/near")) {
      values.push_back(request.queryValue(name).value_or("-"));
    }
    return values;
  }
  template <class Screen>
  std::shared_ptr<Screen> show() {
    // The screen goes into a new navigation controller that replaces the window's root. settle
    // lets its first loads finish before the test looks at it.
    auto screen = std::make_shared<Screen>();
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    settle();
    return screen;
  }

  std::mutex mutex_;
  Reply tickets_;
  Reply config_;
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(DiscoverTest, TheDiscoverTabListsTheNearestTicketsAndOpensEachEntryAndTicket) {
  // The hot-chat entry pushes its screen by this name, so registering a plain BaseViewController
  // lets the push be checked.
  ScreenRegistry::shared().add("NearHotChatViewController", [] { return std::make_shared<BaseViewController>(); });
  auto tab = show<FindHomeViewController>();
  EXPECT_EQ(tab->title(), "发现");
  ASSERT_EQ(backend.requestsTo("/api/ticket/near").size(), 1u);
  const RecordedRequest asked = backend.requestsTo("/api/ticket/near")[0];
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{{"BusinessCategory", "-1"},
                                                                                    {"OrderField", "1"},
                                                                                    {"OrderType", "1"},
                                                                                    {"PageIndex", "1"},
                                                                                    {"PageSize", "10"},
                                                                                    {"Latitude", "22.54"},
                                                                                    {"Longitude", "113.94"}}) {
    EXPECT_EQ(asked.queryValue(name), value) << name;
  }
  auto& table = *tab->mainTableView();
  // Section 1 holds one row per ticket, so the two tickets give 2; section 0 holds a single row.
  ASSERT_EQ(table.numberOfRowsInSection(1), 2);
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);
  // {1, 1} is section 1, row 1: the second ticket, t2.
  auto row = std::dynamic_pointer_cast<TicketCell>(table.cellForRowAtIndexPath({1, 1}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->titleLabel()->text(), "湘味小馆");
  EXPECT_EQ(row->detailLabel()->text(), "券t2");
  EXPECT_EQ(row->distanceLabel()->text(), "1.5km");
  EXPECT_EQ(row->peopleCountLabel()->text(), "7人已领");

  // The entries push their screens by name; a ticket its coupon page.
  struct Entry {
    std::shared_ptr<DYButton> button;
    const char* className;
  };
  // Every entry must push exactly one screen. For the hot-chat entry only the stack size is
  // checked, because its class was registered above as a BaseViewController.
  for (const Entry& entry : {Entry{tab->nearStoreButton(), "NearStoreViewController"},
                             Entry{tab->nearChatButton(), "NearHotChatViewController"},
                             Entry{tab->nearTicketButton(), "NearTicketListViewController"}}) {
    SCOPED_TRACE(entry.className);
    EXPECT_ACTS(ui::tap(*entry.button));
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    if (std::string(entry.className) == "NearStoreViewController") {
      EXPECT_TRUE(std::dynamic_pointer_cast<NearStoreViewController>(navigation->topViewController()));
    } else if (std::string(entry.className) == "NearTicketListViewController") {
      EXPECT_TRUE(std::dynamic_pointer_cast<NearTicketListViewController>(navigation->topViewController()));
    }
    // Popping back to the root between entries keeps the stack at one screen, so the next size
    // check of 2 holds.
    navigation->popToRootViewControllerAnimated(false);
    settle();
  }
  // Row 0 of section 1 is t1, so the coupon page that opens must carry t1's H5Url.
  EXPECT_ACTS(ui::selectRow(table, {1, 0}));
  settle();
  auto page = std::dynamic_pointer_cast<TicketInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->baseUrlString(), backend.baseUrl() + "/Vouchers/Coupon/0/t1");

  // Leaving the coupon page reloads the tickets; a failed reload keeps the rows.
  const size_t before = backend.requestsTo("/api/ticket/near").size();
  answerTickets(failure());
  navigation->popToRootViewControllerAnimated(false);
  settle();
  // The request count only needs to grow. The reload that leaving the page triggers gets the 500
  // reply, and the two rows stay.
  EXPECT_GT(backend.requestsTo("/api/ticket/near").size(), before);
  EXPECT_EQ(table.numberOfRowsInSection(1), 2);
  answerTickets(ticketsReply({{"t9", "书香阁", "2.7"}}));
  // Posting the notification directly also reloads the list. This time the one-ticket reply
  // replaces the rows, so 2 becomes 1.
  platform::NotificationCenter::defaultCenter().post(TicketInfoViewController::kTicketListShouldRefreshNotification);
  settle();
  EXPECT_EQ(table.numberOfRowsInSection(1), 1);
}

TEST_F(DiscoverTest, TheListPutsAllCategoriesFirstAndSendsTheChosenFilters) {
  auto list = show<NearTicketListViewController>();
  EXPECT_EQ(list->title(), "附近礼券");
  // "全部" moves to the front and the rest keep server order, including the two entries without a
  // target.
  EXPECT_EQ(list->storeTypeArray(), (std::vector<std::string>{"全部", "美食", "运动", "空码", "无码"}));
  EXPECT_EQ(list->mainTableView()->numberOfRowsInSection(0), 2);
  // The header must have stopped refreshing once the first reply was handled.
  EXPECT_FALSE(pull_kit::header(*list->mainTableView())->isRefreshing()) << "the reply ended the refreshing";

  auto bar = list->customFilterBar();
  // Cell 0 is the category button and cell 1 the sort button, found by tag offset from
  // kFirstButtonTag.
  auto open = [&](long cell) {
    auto button = std::dynamic_pointer_cast<ui::Button>(bar->viewWithTag(CustomFilterBar::kFirstButtonTag + cell));
    ASSERT_TRUE(button);
    EXPECT_ACTS(ui::tap(*button));
    settle();
    // The drop-down slides down to where a finger reaches its rows.
    app.advance(std::chrono::milliseconds(300));
  };
  struct Choice {
    const char* name;
    long cell;
    long row;
    const char* category;
    const char* order;
  };
  // The choices apply in sequence, so each filter carries over to the next. After row 2 ("运动",
  // target 3), sort row 1 keeps category 3 and sends OrderField 2. "全部", the empty target and the
  // missing target each send -1 while the order stays at 2. Sort row 0 goes back to OrderField 1.
  const Choice choices[] = {
      {"a category", 0, 2, "3", "1"},
      {"by popularity", 1, 1, "3", "2"},
      {"all", 0, 0, "-1", "2"},
      {"a category whose target is empty", 0, 3, "-1", "2"},
      {"a category without a target", 0, 4, "-1", "2"},
      {"by distance", 1, 0, "-1", "1"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    open(c.cell);
    // The bar's extended view must be the drop-down this cell opens: the category table for cell
    // 0, the sort table for cell 1.
    auto dropDown = c.cell == 0 ? list->ticketTypeTable() : list->sortTable();
    ASSERT_EQ(bar->extendedView(), dropDown);
    EXPECT_ACTS(ui::selectRow(*dropDown->filterTableView(), {0, c.row}));
    settle();
    EXPECT_EQ(ticketRequestField("BusinessCategory").back(), c.category);
    EXPECT_EQ(ticketRequestField("OrderField").back(), c.order);
    // Whatever is chosen, OrderType stays 1 and paging restarts at page 1 with 10 per page.
    EXPECT_EQ(ticketRequestField("OrderType").back(), "1");
    EXPECT_EQ(ticketRequestField("PageIndex").back(), "1");
    EXPECT_EQ(ticketRequestField("PageSize").back(), "10");
    EXPECT_FALSE(bar->isShow());
  }

  // The open cell tapped again closes its drop-down and asks nothing.
  const size_t asked = backend.requestsTo("/api/ticket/near").size();
  // The first tap opens the sort drop-down and the second closes it; no near-ticket request is
  // sent.
  open(1);
  EXPECT_TRUE(bar->isShow());
  open(1);
  EXPECT_FALSE(bar->isShow());
  EXPECT_EQ(backend.requestsTo("/api/ticket/near").size(), asked);

  // An empty reply shows the no-result view.
  answerTickets(ticketsReply({}));
  // An empty Result clears section 0 and sets the table's background to its no-result view.
  platform::NotificationCenter::defaultCenter().post(TicketInfoViewController::kTicketListShouldRefreshNotification);
  settle();
  EXPECT_EQ(list->mainTableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(list->mainTableView()->backgroundView(), list->mainTableView()->noResultView());
}

TEST_F(DiscoverTest, WithoutCategoriesTheSortFilterStillWorks) {
  // With the config call failing there are no categories, yet sort row 1 must still send
  // OrderField 2.
  answerConfig(failure());
  auto list = show<NearTicketListViewController>();
  EXPECT_TRUE(list->storeTypeArray().empty());
  auto bar = list->customFilterBar();
  auto button = std::dynamic_pointer_cast<ui::Button>(bar->viewWithTag(CustomFilterBar::kFirstButtonTag + 1));
  ASSERT_TRUE(button);
  EXPECT_ACTS(ui::tap(*button));
  settle();
  app.advance(std::chrono::milliseconds(300));  // slid down
  ASSERT_TRUE(list->sortTable());
  EXPECT_ACTS(ui::selectRow(*list->sortTable()->filterTableView(), {0, 1}));
  settle();
  EXPECT_EQ(ticketRequestField("OrderField").back(), "2");
}

// Entries that are not objects (7 and "x" below) are dropped, and input that is not an array (a
// single object) gives no categories.
TEST(NearTicketCategoriesTest, AllMovesToTheFrontAndTheOthersKeepTheirOrder) {
  const struct {
    Json list;
    std::vector<std::string> expected;
  } cases[] = {
      {Json::parse(R"([{"text":"A"},{"text":"全部"},{"text":"C"}])"), {"全部", "A", "C"}},
      {Json::parse(R"([{"text":"A"},{"text":"B"}])"), {"A", "B"}},
      {Json::parse(R"([{"text":"A"},7,{"text":"全部"},"x"])"), {"全部", "A"}},
      {Json::parse(R"({"text":"全部"})"), {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    for (const Json& entry : NearTicketListViewController::categoriesAllFirst(c.list)) {
      texts.push_back(entry.value("text", ""));
    }
    EXPECT_EQ(texts, c.expected) << c.list.dump();
  }
  Json many = Json::array();
  // A thousand "全部" entries are cut to kMaxCategories.
  for (int i = 0; i < 1000; ++i) many.push_back({{"text", "全部"}});
  EXPECT_EQ(NearTicketListViewController::categoriesAllFirst(many).size(),
            NearTicketListViewController::kMaxCategories);
}

}  // namespace
