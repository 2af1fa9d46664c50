// The recently active members of a room against the fake backend: what the request carries (the room and the
// device's place, empty while there is none), the rows with their badges, failures that keep the rows, and
// opening a member's card.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "chat/ActiveMemberCell.h"
#include "chat/ActiveMembersViewController.h"
#include "chat/DBActiveMemberModel.h"
#include "core/network/DBUserInfoModel.h"
#include "core/session/BaiduLocationManager.h"
#include "core/storage/UserDataHelper.h"
#include "friends/FriendInfoViewController.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/PullKitHeaderView.h"
#include "views/RefreshTableView.h"
#include "views/ScrollViewPullKit.h"

using namespace std::chrono_literals;
using velmo_test::Reply;

namespace {

// The value of the request's "method" form field for the member list; the fixture keys its replies
// by it.
constexpr const char* kActiveMembersMethod = "tarka.velmo.group.member.active";
constexpr const char* kActiveMembersFindUser = "tarka.velmo.user.find.id";

// `members` is spliced between the brackets of memberList as comma-joined JSON objects; an empty
// string gives a success with no members, as the first test uses.
Reply activeMembersReply(const std::string& members) {
  return Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"memberList":[)" + members + "]}");
}

// A reply with errorCount "1" whose errorDes is `description`; the tests expect that text to come
// back as the toast.
Reply activeMembersFailure(const std::string& description) {
  return Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":")" +
                     description + R"(","pkInfo":""}]})");
}

// One route answers every POST to the router: each request is recorded in sent_ and answered from
// replies_ by its method, both under mutex_, since the backend calls in from its own threads.
class ActiveMembersTest : public velmo_test::TwoPhones {
 protected:
  ActiveMembersTest() {
    // A form field missing from the request is recorded as "(none)", so an absent field and one
    // sent empty (as the coordinates are once the place is reset) stay apart.
    backend.on("POST", "/forward/api/rest/router", [this](const velmo_test::RecordedRequest& request) {
      const std::string method = request.formValue("method").value_or("");
      std::lock_guard lock(mutex_);
      sent_.push_back(
          {method, request.formValue("groupId").value_or("(none)"), request.formValue("longitude").value_or("(none)"),
           request.formValue("latitude").value_or("(none)"), request.formValue("queryUserId").value_or("(none)")});
      auto found = replies_.find(method);
      // A method no test answered still gets a failure reply, never none.
      return found != replies_.end() ? found->second : activeMembersFailure("未知的接口");
    });
    // A room of alice and u-2; its id is what the list request must carry as groupId.
    room = service->createConversation("咖啡店", {"u-alice", "u-2"}, platform::Json{{"type", 1}});
    auto in = alice.enter();
    // A known place before the screen opens, so the first request carries 113.9432 and 22.5405.
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.longitude = 113.9432;
    place.latitude = 22.5405;
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~ActiveMembersTest() override { backend.stop(); }

  // One request as the backend received it.
  struct Sent {
    std::string method;
    std::string groupId;
    std::string longitude;
    std::string latitude;
    std::string queryUserId;
  };

  // Replaces the reply for `method`; only requests made after this call get the new one, which is
  // how the tests switch between success and failure mid-test.
  void answer(const std::string& method, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
  }
  // A copy taken under the lock, so the test reads it while backend threads may still append.
  std::vector<Sent> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

  // The navigation stack holds a blank root and then this screen, two controllers; a pushed card
  // makes three. Opening waits for the list's first request, begun by its first layout.
  void open() {
    screen = std::make_shared<ActiveMembersViewController>();
    {
      auto in = alice.enter();
      screen->setConversation(alice.conversation(room));
      navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      alice.window->setRootViewController(navigation);
      navigation->pushViewController(screen, false);
    }
    waitForReply();
  }
  // Whether the pull-to-refresh header is still refreshing; it is false once a reply, success or
  // failure, has been handled.
  bool refreshing() {
    auto in = alice.enter();
    return pull_kit::header(*screen->tableView())->isRefreshing();
  }
  // The header's request goes out a moment after it begins refreshing (the list's first layout begins it),
  // its reply comes over loopback, and the header ends a moment after that.
  void waitForReply() {
    auto in = alice.enter();
    alice.window->layoutIfNeeded();
    alice.app.advance(1s);
    alice.app.runUntilIdle();
    // Fails the calling helper only if some transfer never finishes; the test then goes on with
    // what it has.
    ASSERT_TRUE(alice.app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    alice.app.runUntilIdle();
    alice.app.advance(1s);
  }
  // Begins the header's refresh as a user's pull would, then waits as at opening.
  void pullDown() {
    {
      auto in = alice.enter();
      pull_kit::headerBeginRefreshing(*screen->tableView());
    }
    waitForReply();
  }
  // Asks the controller's data source for the row directly; the cast yields null if the cell is of
  // another type, which the tests assert against.
  std::shared_ptr<ActiveMemberCell> row(long index) {
    auto in = alice.enter();
    return std::dynamic_pointer_cast<ActiveMemberCell>(screen->cellForRowAtIndexPath(*screen->tableView(), {0, index}));
  }
  // The newest toast's text on alice's window, empty while none is shown.
  std::string toast() {
    auto in = alice.enter();
    auto toasts = CustomToastView::toastForView(*alice.window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  std::string room;
  std::shared_ptr<ActiveMembersViewController> screen;
  std::shared_ptr<ui::NavigationController> navigation;

 private:
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<Sent> sent_;
};

// Two requests in all: the one at opening with the place, and the pull after the place is cleared.
TEST_F(ActiveMembersTest, TheListAsksForTheRoomWithThePlaceAndWithoutOneBeforeTheFirstFix) {
  answer(kActiveMembersMethod, activeMembersReply(""));
  open();
  {
    auto in = alice.enter();
    EXPECT_EQ(screen->title(), "最近活跃成员");
    EXPECT_EQ(screen->tableView()->frame(), ui::Rect(0, 0, 320, 568 - 64));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    // No place known yet: the request still goes out, with empty coordinates.
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.longitude.reset();
    place.latitude.reset();
  }
  pullDown();
  const auto requests = sent();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, kActiveMembersMethod);
  EXPECT_EQ(requests[0].groupId, room);
  EXPECT_EQ(requests[0].longitude, "113.9432");
  EXPECT_EQ(requests[0].latitude, "22.5405");
  EXPECT_EQ(requests[1].groupId, room) << "the same room again";
  EXPECT_EQ(requests[1].longitude, "");
  EXPECT_EQ(requests[1].latitude, "");
}

// Badges are chosen in order: owner before admin before in-shop; u-1 is owner and admin and gets
// icon_boss, u-2 is admin and in shop and gets icon_adminstrator. Flags absent count as "0".
TEST_F(ActiveMembersTest, EachRowShowsTheFirstBadgeThatAppliesAndTheDistanceAsSent) {
  answer(
      kActiveMembersMethod,
      activeMembersReply(
          R"({"userId":"u-1","isOwners":"1","isAdmin":"1","inShop":"0","nickName":"店长","dis":"350m","distance":"350","logo":""},
                                      {"userId":"u-2","isOwners":"0","isAdmin":"1","inShop":"1","nickName":"管理员","dis":"1.2km"},
                                      {"userId":"u-3","isOwners":"0","isAdmin":"0","inShop":"1","nickName":"店里","dis":"12"},
                                      {"userId":"u-4","isOwners":"0","isAdmin":"0","inShop":"0","nickName":"店外"},
                                      {"userId":"u-5","nickName":"没有标记"})"));
  open();
  struct Case {
    const char* name;
    const char* distance;
    const char* badge;
  };
  // The distance label shows "dis" as sent ("1.2km", "12"), never "distance", and is empty where
  // "dis" is absent.
  const Case cases[] = {{"店长", "350m", "icon_boss"},
                        {"管理员", "1.2km", "icon_adminstrator"},
                        {"店里", "12", "icon_outside"},
                        {"店外", "", "icon_inside"},
                        {"没有标记", "", "icon_inside"}};
  ASSERT_EQ(screen->membersArray().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto cell = row(static_cast<long>(i));
    ASSERT_TRUE(cell);
    auto in = alice.enter();
    EXPECT_EQ(cell->nameLabel()->text(), cases[i].name);
    EXPECT_EQ(cell->distanceLabel()->text(), cases[i].distance);
    EXPECT_EQ(cell->identityImageView()->image()->name(), cases[i].badge);
    // Every row shows this photo, u-1 with its empty logo included.
    EXPECT_EQ(cell->photoImageView()->image()->name(), "img_head_mr2");
    EXPECT_EQ(screen->heightForRowAtIndexPath(*screen->tableView(), {0, static_cast<long>(i)}), 80);
  }
  EXPECT_EQ(row(0)->reuseIdentifier(), "activeMemberCell");
}

// A failure ends the header, shows errorDes and leaves the previous rows; the next success
// replaces them.
TEST_F(ActiveMembersTest, AFailedRequestKeepsTheRowsAndAReplyReplacesThem) {
  answer(kActiveMembersMethod,
         activeMembersReply(R"({"userId":"u-1","nickName":"甲"},{"userId":"u-2","nickName":"乙"})"));
  open();
  ASSERT_EQ(screen->membersArray().size(), 2u);

  answer(kActiveMembersMethod, activeMembersFailure("网络繁忙"));
  pullDown();
  EXPECT_FALSE(refreshing());
  EXPECT_EQ(toast(), "网络繁忙");
  EXPECT_EQ(screen->membersArray().size(), 2u);

  answer(kActiveMembersMethod, activeMembersReply(R"({"userId":"u-3","nickName":"丙"})"));
  pullDown();
  ASSERT_EQ(screen->membersArray().size(), 1u) << "replaced, not appended";
  EXPECT_EQ(screen->membersArray()[0].nickName, "丙");
  auto in = alice.enter();
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

TEST_F(ActiveMembersTest, AMemberOpensTheirCard) {
  answer(kActiveMembersMethod,
         activeMembersReply(
             R"({"userId":"u-7","nickName":"王芳"},{"nickName":"无名"},{"userId":"u-8","nickName":"走了"})"));
  // The card's details come from this reply: the area "深圳 南山" is only here, not in the member
  // list.
  answer(kActiveMembersFindUser, Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],)"
                                             R"("friendInfoDto":{"id":"u-7","nickName":"王芳","area":"深圳 南山"}})"));
  {
    // u-7 saved as a friend beforehand, which is what makes the card report isFriend.
    auto in = alice.enter();
    DBUserInfoModel known;
    known.userId = "u-7";
    known.nickName = "王芳";
    UserDataHelper::instance().saveFriends(known);
  }
  open();
  {
    auto in = alice.enter();
    // Selecting u-7 sends the find request; the card is pushed once its reply arrives, making the
    // stack three deep.
    ASSERT_ACTS(ui::selectRow(*screen->tableView(), {0, 0}));
  }
  ASSERT_TRUE(settleUntil(alice, [this] { return navigation->viewControllers().size() == 3; }));
  {
    auto in = alice.enter();
    auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->friendInfo().userId, "u-7");
    EXPECT_EQ(card->friendInfo().area, "深圳 南山");
    EXPECT_TRUE(card->isFriend());
    navigation->popViewControllerAnimated(false);

    // A member without an id asks nothing.
    ASSERT_ACTS(ui::selectRow(*screen->tableView(), {0, 1}));
  }
  settle();
  // The list at opening and the lookup of u-7; the nameless row added none.
  EXPECT_EQ(sent().size(), 2u);

  // A failed lookup shows its description and pushes nothing, so this screen stays on top.
  answer(kActiveMembersFindUser, activeMembersFailure("用户不存在"));
  {
    auto in = alice.enter();
    ASSERT_ACTS(ui::selectRow(*screen->tableView(), {0, 2}));
  }
  ASSERT_TRUE(settleUntil(alice, [this] { return toast() == "用户不存在"; }));
  EXPECT_EQ(sent().back().queryUserId, "u-8");
  auto in = alice.enter();
  EXPECT_EQ(navigation->topViewController(), screen);
}

}  // namespace
