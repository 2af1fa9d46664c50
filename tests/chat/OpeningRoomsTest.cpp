/*
 * Tests opening a room through the session manager against an in-process messaging service. It
 * covers four cases: a guest sees the room without joining, a logged-in user joins only when not
 * yet a member, the room's row on the conversation list exists exactly once, and failed lookups or
 * joins show a toast and push no screen. The fixture makes the in-process service current, roots a
 * navigation stack in the window and creates one room with members u-2 and u-3. Each test first
 * becomes a guest or logs in, then calls open, which drains the loop and advances time before
 * reading the top screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "core/chat/Conversation.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImError.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/ui/NavigationController.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"

namespace im = platform::im;
using platform::Json;

namespace {

class OpeningRoomsTest : public velmo_test::UiTest {
 protected:
  OpeningRoomsTest() {
    // The service is made current before anything asks it for rooms, so every lookup and join in
    // these tests goes to this in-process instance.
    im::ImService::setCurrent(service);
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
    // The attributes give chatType 1 and the logo the screen shows, and the two members give a
    // member count of 2.
    room = service->createConversation("Velmo咖啡(科技园店)", {"u-2", "u-3"},
                                       Json{{"type", 1}, {"logo", "http://m.example/logo.png"}});
  }

  void asGuest() {
    // A guest observes under the device UDID instead of opening under a user id, so opening a room
    // makes no join.
    manager().observeWithClientId(DeviceUDID::UDID());
    app.runUntilIdle();
  }
  void logIn(const std::string& userId) {
    LoginInfoModel reply;
    reply.token = "tok";
    reply.userId = userId;
    // The login reply and the logged-in flag are stored before the session opens under the same
    // user id, which is the id that later joins.
    AppDataService::instance().saveUserInfo(reply);
    AppDataService::instance().setIsLogin(true);
    manager().openWithClientId(userId);
    app.runUntilIdle();
  }
  // Opens a room and lets the lookups and the push finish.
  std::shared_ptr<ChatRoomViewController> open(const std::string& id) {
    manager().addGroupChat(id, navigation);
    app.runUntilIdle();
    // Draining the loop alone can leave timed work pending, so one second of test time is advanced
    // before the top screen is read.
    app.advance(std::chrono::seconds(1));
    // The cast yields null when the top is still the root, which is how the failure cases detect
    // that nothing was pushed.
    return std::dynamic_pointer_cast<ChatRoomViewController>(navigation->topViewController());
  }
  // Members are read from the service rather than the screen, so they show whether a join really
  // happened.
  std::vector<std::string> members() const { return service->conversation(room)->members; }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    // Yields the newest toast's text, or an empty string when no toast is shown.
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  ImSessionManager& manager() { return ImSessionManager::instance(); }

  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
  std::shared_ptr<ui::NavigationController> navigation;
  std::string room;
};

TEST_F(OpeningRoomsTest, AGuestSeesTheRoomWithoutJoiningIt) {
  asGuest();
  auto screen = open(room);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->conversation->conversationId(), room);
  EXPECT_EQ(screen->chatType, 1);
  EXPECT_EQ(screen->name, "Velmo咖啡(科技园店)");
  // The title is the name followed by the member count in parentheses, here 2.
  EXPECT_EQ(screen->title(), "Velmo咖啡(科技园店)(2)");
  EXPECT_EQ(screen->logo, "http://m.example/logo.png");
  EXPECT_EQ(screen->memberCount, 2);
  EXPECT_EQ(members(), (std::vector<std::string>{"u-2", "u-3"}));
  EXPECT_TRUE(MessageDataHelper::instance().findAllConversation().empty()) << "a guest's room is on no list";
}

TEST_F(OpeningRoomsTest, AUserJoinsARoomOnlyWhenNotYetAMember) {
  logIn("u-1");
  auto joined = open(room);
  ASSERT_TRUE(joined);
  // The join appends u-1 after the existing members.
  EXPECT_EQ(members(), (std::vector<std::string>{"u-2", "u-3", "u-1"}));
  navigation->popToRootViewControllerAnimated(false);

  auto again = open(room);
  ASSERT_TRUE(again) << "a member opens the room at once";
  // No second join happens, so the count stays at 3 and u-1 is not added again.
  EXPECT_EQ(again->memberCount, 3);
  EXPECT_EQ(members().size(), 3u);
}

TEST_F(OpeningRoomsTest, AUsersRoomIsOnTheConversationListOnceWhetherJoinedNowOrBefore) {
  auto& store = MessageDataHelper::instance();
  auto roomRows = [&] {
    size_t rows = 0;
    // The comparison adds 1 for each row whose id matches and 0 for every other row.
    for (const auto& row : store.findAllConversation()) rows += row->get(Conversation::convId) == room;
    return rows;
  };
  logIn("u-1");
  ASSERT_TRUE(open(room));
  ASSERT_EQ(roomRows(), 1u) << "made with the join";
  auto row = store.findConversationById(room);
  EXPECT_EQ(row->get(Conversation::convName), "Velmo咖啡(科技园店)");
  EXPECT_EQ(row->get(Conversation::logo), "http://m.example/logo.png");

  // Opened again as a member, and again after the row was deleted from the list.
  navigation->popToRootViewControllerAnimated(false);
  ASSERT_TRUE(open(room));
  EXPECT_EQ(roomRows(), 1u) << "not made twice";
  store.deleteCommonConversation(room);
  app.runUntilIdle();
  ASSERT_EQ(roomRows(), 0u);
  navigation->popToRootViewControllerAnimated(false);
  ASSERT_TRUE(open(room));
  EXPECT_EQ(roomRows(), 1u) << "a member's room comes back when it is opened";
}

TEST_F(OpeningRoomsTest, FailedLookupsToastWhyAndAFailedJoinOpensNothing) {
  logIn("u-1");
  struct Case {
    std::string id;
    bool failLookup;
    std::string toast;
  };
  const std::vector<Case> cases = {
      {"", false, "网络连接失败，请检查网络设置"},
      {"no-such-room", false, "服务端异常，请您稍后再试"},
      {room, true, "网络连接失败，请检查网络设置"},
  };
  for (const auto& c : cases) {
    CustomToastView::hideAllToastsForView(*window);
    // Only the next operation is armed, so here the lookup itself fails.
    if (c.failLookup) service->failNextOperation({"im", 1, "offline"});
    EXPECT_FALSE(open(c.id)) << c.id;
    EXPECT_EQ(toast(), c.toast) << c.id;
  }

  // The lookup succeeds and the join that follows it is refused: the failure is armed by a task that runs
  // between the two. The person stays where they were and is told why.
  struct Refusal {
    platform::im::ImError error;
    std::string toast;
  };
  const std::vector<Refusal> refusals = {
      {{"im", 2, "refused"}, "加入热聊失败，请您稍后再试"},
      {platform::im::ImError::make(platform::im::im_error::kNotKept),
       "服务端无法保存您的加入，暂时不能进入热聊，请您稍后再试"},
      {platform::im::ImError::make(platform::im::im_error::kNotConnected), "网络连接失败，请检查网络设置"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.error.description);
    CustomToastView::hideAllToastsForView(*window);
    manager().addGroupChat(room, navigation);
    // The task runs after addGroupChat's lookup has started, so the armed failure hits the join
    // made for u-1 rather than the lookup.
    app.loop().post([this, error = refusal.error] { service->failNextOperation(error, "u-1"); });
    app.runUntilIdle();
    app.advance(std::chrono::seconds(1));
    // Only the root remains on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "no room screen";
    EXPECT_EQ(toast(), refusal.toast);
    EXPECT_EQ(members().size(), 2u);
    // A refused join must not leave a conversation row behind.
    EXPECT_FALSE(MessageDataHelper::instance().isConversationExists(room)) << "nor a row on the list";
  }
}

}  // namespace
