// Hot-chat discovery against the fake backend: the tabs built from the categories, each tab's pages of rooms
// (every page replacing the rows, the footer's button and its strict guard, the pull-down back to page 1), what
// failures leave, and a room opened through the messaging manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chat/ChatLibrary.h"
#include "chat/ChatRoomViewController.h"
#include "chat/HotChatManager.h"
#include "chat/ImSessionManager.h"
#include "chat/NearHotChatCell.h"
#include "chat/NearHotChatListViewController.h"
#include "chat/NearHotChatViewController.h"
#include "core/session/DeviceUDID.h"
#include "platform/im/ImConversation.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"
#include "views/ScrollViewPullKit.h"

namespace im = platform::im;
using namespace std::chrono_literals;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

// The router method names. The handler dispatches on them, and roomRequests counts only the
// second.
constexpr const char* kNearHotChatTypes = "tarka.velmo.chat.hot.type.list";
constexpr const char* kNearHotChatRooms = "tarka.velmo.chat.hot.list";

class NearHotChatViewControllerTest : public velmo_test::UiTest {
 protected:
  NearHotChatViewControllerTest() {
    // The messaging manager, which the library set-up makes, is on this test's service.
    im::ImService::setCurrent(service);
    setUpChatLibrary();
    platform::Settings::shared().override("ROUTER_BASE_URL", backend.baseUrl());
    platform::Settings::shared().override("APP_SERVER_BASE_URL", backend.baseUrl());
    backend.on("POST", "/forward/api/rest/router", [this](const RecordedRequest& request) {
      const std::string method = request.formValue("method").value_or("");
      // The backend calls this handler from its own threads; every fixture field it reads is
      // guarded by mutex, as are the setters below.
      std::lock_guard lock(mutex);
      if (method == kNearHotChatTypes) return typesReply;
      // Any method other than the two known ones fails.
      if (method != kNearHotChatRooms) return failure("未知的接口");
      if (failRooms) return failure("服务繁忙");
      // A page of `total` rooms named by their place in the list, with the room to open first of all.
      const long pageNo = std::stol(request.formValue("pageNo").value_or("1"));
      const long pageSize = std::stol(request.formValue("pageSize").value_or("20"));
      Json rooms = Json::array();
      // Takes the slice for the page, cut at total. With pageSize 20, pageNo 3 and total 45, i
      // runs from 40 to 44 and gives 房间41 to 房间45. With total 40, page 3 is empty.
      for (long i = (pageNo - 1) * pageSize; i < std::min(total, pageNo * pageSize); ++i) {
        // Only the room at index 0 carries a real conversation id, so opening the first row of
        // page 1 finds a conversation in the service.
        rooms.push_back({{"groupId", i == 0 ? openable : "g-" + std::to_string(i)},
                         {"groupName", "房间" + std::to_string(i + 1)},
                         {"groupLogo", ""},
                         {"distance", "1.2km"},
                         {"peopleNum", "35"},
                         {"chatTypeName", "咖啡"}});
      }
      Json reply = {{"successCount", "1"}, {"errorCount", "0"}, {"errInfoList", Json::array()}};
      reply["count"] = total;
      reply["pageNo"] = pageNo;
      reply["dtoList"] = rooms;
      return Reply::json(reply.dump());
    });
    // The observe client is started with this device's id and run to idle before any screen opens.
    ImSessionManager::instance().observeWithClientId(DeviceUDID::UDID());
    app.runUntilIdle();
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
    window->setRootViewController(navigation);
  }
  ~NearHotChatViewControllerTest() override {
    // The backend stops first, so its threads no longer read this fixture. Then background work is
    // drained.
    backend.stop();
    app.process().waitForBackgroundWork();
  }

  static Reply failure(const std::string& description) {
    // The description becomes errorDes, which is what a failed category request shows in its
    // toast.
    return Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":")" +
                       description + R"(","pkInfo":""}]})");
  }
  void answerTypes(const std::string& list) {
    std::lock_guard lock(mutex);
    // `list` is raw JSON objects separated by commas, placed inside the list array.
    typesReply = Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"list":[)" + list + "]}");
  }
  void setRooms(long count, bool fail = false) {
    std::lock_guard lock(mutex);
    total = count;
    failRooms = fail;
  }
  std::vector<RecordedRequest> roomRequests() const {
    std::vector<RecordedRequest> asked;
    // The backend records every request, category requests included; only those for the rooms
    // method are kept.
    for (const auto& request : backend.requests()) {
      if (request.formValue("method") == kNearHotChatRooms) asked.push_back(request);
    }
    return asked;
  }
  // Moves time on (the pull-down's header sends its request a moment after it begins) until the backend has had
  // `requests` room requests and the app has taken in every reply.
  void settle(size_t requests) {
    bool done = false;
    // Each round moves the clock on 100ms and then runs for up to 50ms, so at most 200 rounds,
    // about 20 seconds of app time, are tried. The wait ends once `requests` room requests have
    // arrived and no transfer is in flight.
    for (int i = 0; i < 200 && !done; ++i) {
      app.advance(100ms);
      done = app.runUntil(
          [&] { return roomRequests().size() >= requests && platform::net::HttpClient::transfersInFlight() == 0; },
          50ms);
    }
    ASSERT_TRUE(done) << roomRequests().size() << " room requests";
    // A further second and an idle run let the app apply the last replies before the test reads
    // the lists.
    app.advance(1s);
    app.runUntilIdle();
  }
  void open() {
    screen = std::dynamic_pointer_cast<NearHotChatViewController>(
        ScreenRegistry::shared().make("NearHotChatViewController"));
    ASSERT_TRUE(screen) << "made by name";
    navigation->pushViewController(screen, false);
    // Waits for the category request and anything else it starts to finish.
    ASSERT_TRUE(app.runUntil([&] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    app.runUntilIdle();
    // Drawn once, as the screen is: the lists' pull-down headers begin refreshing when they first show.
    ui::describe();
  }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    // The newest toast's text, or empty when there is none.
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }
  std::vector<std::string> names(NearHotChatListViewController& list) {
    std::vector<std::string> shown;
    auto& table = *list.mainTableView();
    for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<NearHotChatCell>(table.cellForRowAtIndexPath({0, row}));
      // A row whose cell is not a NearHotChatCell shows as "(not shown)".
      shown.push_back(cell ? cell->chatNameLabel()->text() : "(not shown)");
    }
    return shown;
  }

  // Declared before openable, whose initializer uses it. Members are built in declaration order.
  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<NearHotChatViewController> screen;
  std::mutex mutex;
  // By default the category list is empty, which leaves only the 全部 tab.
  Reply typesReply = Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"list":[]})");
  long total = 0;
  bool failRooms = false;
  // The room behind row 0, named Velmo咖啡 with member u-3. The last test expects this name on the
  // opened room.
  std::string openable = service->createConversation("Velmo咖啡", {"u-3"}, Json{{"type", 1}});
};

TEST_F(NearHotChatViewControllerTest, TheTabsAreAllFirstThenTheServersCategoriesEachAskingForItsRooms) {
  answerTypes(R"({"id":"7","name":"美食"},{"id":"3","name":"咖啡"})");
  setRooms(2);
  open();
  EXPECT_EQ(screen->title(), "发现热聊");
  // The 全部 tab comes first, followed by the two server categories in the order sent.
  ASSERT_EQ(screen->hotChatListVCs().size(), 3u);
  std::vector<std::string> titles, ids;
  for (const auto& list : screen->hotChatListVCs()) {
    titles.push_back(list->title());
    ids.push_back(list->typeId());
    EXPECT_EQ(list->currentNavigationController(), navigation);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"全部", "美食", "咖啡"}));
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "7", "3"}));
  EXPECT_EQ(screen->slideSwitchView()->viewArray().size(), 3u);
  ASSERT_TRUE(ui::findByText("美食")) << "the strip's tab";

  // Each list asks for its first page as it loads, and once more as its pull-down header begins.
  settle(6);
  const auto asked = roomRequests();
  ASSERT_EQ(asked.size(), 6u);
  // The lists ask at once, so the server may take their requests in any order.
  std::vector<std::string> types;
  for (const auto& request : asked) types.push_back(request.formValue("type").value_or("-"));
  // Sorted because the order of arrival is not fixed; each type must appear twice.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"0", "0", "3", "3", "7", "7"}));
  const auto all0 = std::find_if(asked.begin(), asked.end(), [](const auto& r) { return r.formValue("type") == "0"; });
  ASSERT_NE(all0, asked.end());
  EXPECT_EQ(all0->formValue("pageNo"), "1");
  EXPECT_EQ(all0->formValue("pageSize"), "20");
  EXPECT_TRUE(all0->formValue("longitude"));
  EXPECT_TRUE(all0->formValue("latitude"));

  auto& all = *screen->hotChatListVCs()[0];
  EXPECT_EQ(names(all), (std::vector<std::string>{"房间1", "房间2"}));
  auto cell = std::dynamic_pointer_cast<NearHotChatCell>(all.mainTableView()->cellForRowAtIndexPath({0, 1}));
  EXPECT_EQ(cell->distanceLabel()->text(), "1.2km") << "as the server sent it";
  EXPECT_EQ(cell->peopleCountLabel()->text(), "35");
  EXPECT_EQ(cell->chatTypeLabel()->text(), "咖啡");
  EXPECT_EQ(all.mainTableView()->rectForRowAtIndexPath({0, 1}).height(), 72);
  // Two rooms fit on one page, so the footer stays hidden.
  EXPECT_TRUE(all.refreshView()->isHidden()) << "one page holds them all";
}

TEST_F(NearHotChatViewControllerTest, EachPageReplacesTheRowsAndTheFooterShowsWhileThereAreMore) {
  setRooms(45);
  open();
  ASSERT_EQ(screen->hotChatListVCs().size(), 1u) << "no category but 全部";
  // With one list, two requests: the first load and the header's.
  settle(2);
  auto& list = *screen->hotChatListVCs()[0];
  EXPECT_EQ(list.hotChatArray().size(), 20u);
  EXPECT_EQ(list.totalCount(), 45);
  EXPECT_FALSE(list.refreshView()->isHidden());

  // The footer button asks for the next page; its image starts turning at once.
  list.onRefreshButtonClicked();
  EXPECT_NE(list.refreshImageView()->animationForKey("rotationAnimation"), nullptr) << "the image turns";
  settle(3);
  EXPECT_EQ(list.currentPageNo(), 2);
  EXPECT_EQ(names(list).front(), "房间21") << "page 2 in place of page 1";
  EXPECT_FALSE(list.refreshView()->isHidden()) << "40 < 45";

  list.onRefreshButtonClicked();
  settle(4);
  EXPECT_EQ(names(list), (std::vector<std::string>{"房间41", "房间42", "房间43", "房间44", "房间45"}));
  // The footer hides after page 3, since 3 × 20 = 60 is at least 45.
  EXPECT_TRUE(list.refreshView()->isHidden()) << "60 >= 45";
  // Page 3 is already past the 45th room, so this click sends no request, and the page number
  // stays 3.
  list.onRefreshButtonClicked();
  app.runUntilIdle();
  EXPECT_EQ(roomRequests().size(), 4u) << "past the last room the button asks nothing";
  EXPECT_EQ(list.currentPageNo(), 3);

  // The pull-down goes back to page 1 and replaces the rows with its first 20.
  list.dropRefresh();
  settle(5);
  EXPECT_EQ(roomRequests().back().formValue("pageNo"), "1");
  EXPECT_EQ(names(list).front(), "房间1");
  EXPECT_EQ(list.currentPageNo(), 1);
}

TEST_F(NearHotChatViewControllerTest, TheButtonsGuardIsStrictAndAFailedPageKeepsWhatIsShown) {
  setRooms(40);
  open();
  settle(2);
  auto& list = *screen->hotChatListVCs()[0];
  list.onRefreshButtonClicked();
  settle(3);
  EXPECT_EQ(list.currentPageNo(), 2);
  // After page 2, 2 × 20 = 40 is at least 40, so the footer hides.
  EXPECT_TRUE(list.refreshView()->isHidden()) << "40 >= 40";
  // The button still asks for page 3, which the fake backend answers with an empty list.
  list.onRefreshButtonClicked();
  settle(4);
  EXPECT_EQ(roomRequests().back().formValue("pageNo"), "3") << "40 is not more than 40";
  // The empty page replaces the rows, and the table shows its no-result background.
  EXPECT_TRUE(names(list).empty());
  EXPECT_EQ(list.mainTableView()->backgroundView(), list.mainTableView()->noResultView()) << "the empty page";

  setRooms(40, true);
  // The rooms now fail. The pull-down resets the page number to 1 even though its request fails.
  list.dropRefresh();
  settle(5);
  EXPECT_EQ(list.currentPageNo(), 1);
  EXPECT_TRUE(names(list).empty()) << "a failed page leaves the rows";
  EXPECT_EQ(list.totalCount(), 40);
  EXPECT_EQ(toast(), "") << "and says nothing";
  // Even after a failure the header leaves its refreshing state.
  EXPECT_FALSE(pull_kit::header(*list.mainTableView())->isRefreshing());
}

TEST_F(NearHotChatViewControllerTest, AFailedCategoryRequestToastsAndBuildsNoTabs) {
  {
    std::lock_guard lock(mutex);
    typesReply = failure("服务繁忙");
  }
  open();
  // A failed category request toasts the server's errorDes text.
  EXPECT_EQ(toast(), "服务繁忙");
  EXPECT_TRUE(screen->hotChatListVCs().empty());
  EXPECT_TRUE(screen->slideSwitchView()->viewArray().empty());
  // With no tabs built, no room request is ever sent.
  EXPECT_TRUE(roomRequests().empty());
}

TEST_F(NearHotChatViewControllerTest, ARoomOpensThroughTheMessagingManagerOnTheDiscoveryStack) {
  setRooms(1);
  open();
  settle(2);
  auto& list = *screen->hotChatListVCs()[0];
  // Row 0 of page 1 is the openable room.
  ASSERT_ACTS(ui::selectRow(*list.mainTableView(), {0, 0}));
  app.runUntilIdle();
  app.advance(1s);
  auto room = std::dynamic_pointer_cast<ChatRoomViewController>(navigation->topViewController());
  ASSERT_TRUE(room);
  EXPECT_EQ(room->conversation->conversationId(), openable);
  EXPECT_EQ(room->name, "Velmo咖啡");
  // shareInstance returns the same object on each call.
  EXPECT_EQ(&HotChatManager::shareInstance(), &HotChatManager::shareInstance());
}

}  // namespace
