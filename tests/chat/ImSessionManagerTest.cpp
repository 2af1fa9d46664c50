/*
 * Tests ImSessionManager against an in-process messaging service that the fixture installs as
 * current, so every client the manager opens talks to it. Each test makes a call on the
 * process-wide manager and runs the app loop until idle so that completions arrive, then checks an
 * Answer or the service's own state. The tests cover how the device-id guest client and the
 * logged-in user's chat client hand over to each other and how isSessionOpened picks between them.
 * They also cover finding or making single chats, fetching and updating conversations, naming a
 * friends' group, and turning message records into envelopes and back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/network/DBUserInfoModel.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/InProcessImService.h"
#include "platform/intl/DeviceLocale.h"
#include "support/TestProcess.h"

namespace im = platform::im;
using im::ImClientStatus;
using platform::Json;
using velmo_test::TestProcess;

namespace {

// What a completion reported.
struct Answer {
  // Counts every firing of any callback handed out by this Answer, so tests can tell a missing
  // completion from a doubled one.
  int calls = 0;
  bool succeeded = false;
  std::shared_ptr<im::ImConversation> conversation;
  std::optional<im::ImError> error;

  // The callback captures `this`, so the Answer must stay at the same address until the completion
  // has run; the helpers below drain the loop before they return it.
  im::ImConversationCallback one() {
    return [this](std::shared_ptr<im::ImConversation> c, const std::optional<im::ImError>& e) {
      ++calls;
      conversation = std::move(c);
      error = e;
    };
  }
  // Fills the same fields as one(), with `succeeded` taking the reported flag.
  im::ImBooleanCallback boolean() {
    return [this](bool ok, const std::optional<im::ImError>& e) {
      ++calls;
      succeeded = ok;
      error = e;
    };
  }
  // Gives an empty string when no conversation arrived.
  std::string id() const { return conversation ? conversation->conversationId() : std::string(); }
};

// The service member is initialised before the constructor body runs, so each test's manager is
// wired to a fresh, empty service and tests can count its conversations from zero.
class ImSessionManagerTest : public velmo_test::ProcessTest {
 protected:
  ImSessionManagerTest() { im::ImService::setCurrent(service); }

  ImSessionManager& manager() { return ImSessionManager::instance(); }

  // A successful login of `userId`, as the login screen does it.
  void logIn(const std::string& userId) {
    // The login flag is set before opening because isSessionOpened judges by the chat client only
    // while it is true.
    AppDataService::instance().setIsLogin(true);
    manager().openWithClientId(userId);
    app.runUntilIdle();
  }

  // Returns only after the loop has drained, so the callback has already written into `answer`
  // before it is copied out.
  Answer fetchSingleChat(const std::string& userId) {
    Answer answer;
    manager().fetchConversationWithUserId(userId, answer.one());
    app.runUntilIdle();
    return answer;
  }

  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
};

// The guest client, named by the device id, is open while nobody is logged in; logging in opens
// the chat client and closes the guest client, and closeIM reverses both.
TEST_F(ImSessionManagerTest, TheTwoClientsTakeTurnsThroughLoginAndLogout) {
  const std::string device = DeviceUDID::UDID();
  manager().observeWithClientId(device);
  app.runUntilIdle();
  EXPECT_EQ(manager().observeClient().status(), ImClientStatus::Opened);
  EXPECT_EQ(manager().observeClient().clientId(), device);
  EXPECT_EQ(manager().chatClient().status(), ImClientStatus::None);
  EXPECT_TRUE(manager().isSessionOpened());

  logIn("10001");
  EXPECT_EQ(manager().chatClient().status(), ImClientStatus::Opened);
  EXPECT_EQ(manager().chatClient().clientId(), "10001");
  // Opening the chat client closes the guest client, but isSessionOpened still holds because the
  // login flag now points at the chat client.
  EXPECT_EQ(manager().observeClient().status(), ImClientStatus::Closed);
  EXPECT_TRUE(manager().isSessionOpened());
  EXPECT_TRUE(manager().isSessionRunning());

  AppDataService::instance().setIsLogin(false);
  // After closeIM the guest client is open again under the same device id, while isSessionRunning
  // turns false with the chat client closed.
  manager().closeIM();
  app.runUntilIdle();
  EXPECT_EQ(manager().chatClient().status(), ImClientStatus::Closed);
  EXPECT_EQ(manager().observeClient().status(), ImClientStatus::Opened);
  EXPECT_EQ(manager().observeClient().clientId(), device);
  EXPECT_TRUE(manager().isSessionOpened());
  EXPECT_FALSE(manager().isSessionRunning());

  // A second user logs in on the same device.
  logIn("10002");
  // The same chat client object is reopened under the second user's id, and the guest client is
  // closed again.
  EXPECT_EQ(manager().chatClient().clientId(), "10002");
  EXPECT_EQ(manager().observeClient().status(), ImClientStatus::Closed);
}

TEST_F(ImSessionManagerTest, AFailedOpenOrCloseLeavesTheOtherClientAsItWas) {
  manager().observeWithClientId(DeviceUDID::UDID());
  app.runUntilIdle();

  // The failure is armed for client id "10001" only, so it hits the chat client's open and leaves
  // the guest client alone.
  service->failNextOperation(im::ImError::make(im::im_error::kServiceFailure), "10001");
  logIn("10001");
  // Only requires that the chat client is not open; the test does not pin which state a failed
  // open leaves.
  EXPECT_NE(manager().chatClient().status(), ImClientStatus::Opened);
  EXPECT_EQ(manager().observeClient().status(), ImClientStatus::Opened);

  // The armed failure was used up by the first attempt, so this login succeeds and closes the
  // guest client.
  logIn("10001");
  ASSERT_EQ(manager().observeClient().status(), ImClientStatus::Closed);
  service->failNextOperation(im::ImError::make(im::im_error::kServiceFailure), "10001");
  manager().closeIM();
  app.runUntilIdle();
  // A failed close keeps the chat client open and does not reopen the guest client.
  EXPECT_EQ(manager().chatClient().status(), ImClientStatus::Opened);
  EXPECT_EQ(manager().observeClient().status(), ImClientStatus::Closed);
}

TEST_F(ImSessionManagerTest, IsSessionOpenedFollowsTheClientOfTheLoginState) {
  logIn("10001");
  EXPECT_TRUE(manager().isSessionOpened());

  // Logged out without closing the chat client: a guest is judged by the guest client alone.
  AppDataService::instance().setIsLogin(false);
  // With the flag cleared, the still-open chat client no longer counts and the guest client has
  // not been opened.
  EXPECT_FALSE(manager().isSessionOpened());
  manager().observeWithClientId(DeviceUDID::UDID());
  app.runUntilIdle();
  EXPECT_TRUE(manager().isSessionOpened());

  // Logged in again, the chat client's lost connection counts, not the guest client's state.
  AppDataService::instance().setIsLogin(true);
  // The drop takes effect at once, without running the loop; the restore needs the loop to run
  // before the session reads as opened again.
  service->dropConnection("10001");
  EXPECT_FALSE(manager().isSessionOpened());
  service->restoreConnection("10001");
  app.runUntilIdle();
  EXPECT_TRUE(manager().isSessionOpened());
}

TEST_F(ImSessionManagerTest, TheSingleChatIsFoundWhenThereIsOneAndMadeOnceWhenThereIsNone) {
  logIn("alice");
  // The arguments are name, members, attributes and creator. The members are listed in the other
  // order here, so the search must not depend on member order.
  const auto existing = service->createConversation("", {"carol", "alice"}, {{"type", 0}}, "carol");

  Answer withCarol = fetchSingleChat("carol");
  EXPECT_FALSE(withCarol.error);
  EXPECT_EQ(withCarol.id(), existing);

  // The second fetch must find the chat the first one made; with carol's chat that leaves exactly
  // two conversations.
  Answer first = fetchSingleChat("bob");
  Answer second = fetchSingleChat("bob");
  ASSERT_TRUE(first.conversation);
  EXPECT_EQ(first.id(), second.id());
  // A made single chat lists the logged-in user first and carries the single-chat type attribute.
  EXPECT_EQ(first.conversation->members(), (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(first.conversation->attributes(), (Json{{kConversationAttributeType, kConversationTypeSingleChat}}));
  EXPECT_EQ(service->conversationIds().size(), 2u);
}

TEST_F(ImSessionManagerTest, AConversationThatMerelyHoldsBothUsersIsNotTheirSingleChat) {
  logIn("alice");
  // Neither decoy qualifies: the first has a third member, and the second is a named conversation
  // with type 1. So a fresh two-member chat is made, bringing the total to three.
  service->createConversation("", {"alice", "bob", "carol"}, {{"type", 0}}, "alice");  // a third member added
  service->createConversation("Group", {"alice", "bob"}, {{"type", 1}}, "alice");

  Answer found = fetchSingleChat("bob");
  ASSERT_TRUE(found.conversation);
  EXPECT_EQ(found.conversation->members(), (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(found.conversation->attributes()["type"], 0);
  EXPECT_EQ(fetchSingleChat("bob").id(), found.id());
  EXPECT_EQ(service->conversationIds().size(), 3u);
}

TEST_F(ImSessionManagerTest, ASearchErrorReachesTheCallerAndNothingIsMade) {
  logIn("alice");
  // The failure is armed on alice's client, so it hits the search; its code reaches the caller
  // unchanged, the callback fires once, and no conversation is made.
  service->failNextOperation(im::ImError{"TestDomain", 42, "down"}, "alice");
  Answer failed = fetchSingleChat("bob");
  EXPECT_EQ(failed.calls, 1);
  EXPECT_EQ(failed.conversation, nullptr);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, 42);
  EXPECT_TRUE(service->conversationIds().empty());

  // Nobody logged in: the chat client is not open, and the service says so.
  ImSessionManager::instance().closeWithCallback(nullptr);
  app.runUntilIdle();
  Answer closed = fetchSingleChat("bob");
  ASSERT_TRUE(closed.error);
  EXPECT_EQ(closed.error->code, im::im_error::kNotOpened);
}

TEST_F(ImSessionManagerTest, ConversationsAreFoundById) {
  logIn("alice");
  const auto room = service->createConversation("Room", {"bob"}, {{"type", 1}}, "bob");

  Answer empty;
  // An empty id is answered synchronously with the manager's own error, before the service is
  // asked.
  manager().fetchConvWithId("", empty.one());
  EXPECT_EQ(empty.calls, 1);  // at once, inside the call
  EXPECT_EQ(empty.conversation, nullptr);
  ASSERT_TRUE(empty.error);
  EXPECT_EQ(empty.error->domain, "ImSessionErrorDomain");
  EXPECT_EQ(empty.error->code, -100003);
  EXPECT_EQ(empty.error->description, "会话不存在");

  Answer found, missing;
  // Both requests are in flight together before the loop drains, and each callback must get its
  // own result.
  manager().fetchConvWithId(room, found.one());
  manager().fetchConvWithId("no-such-room", missing.one());
  app.runUntilIdle();
  EXPECT_EQ(found.id(), room);
  EXPECT_EQ(found.conversation->name(), "Room");
  EXPECT_FALSE(found.error);
  EXPECT_EQ(missing.calls, 1);
  EXPECT_EQ(missing.conversation, nullptr);
  // An unknown id is not an error: the callback fires once with neither a conversation nor an
  // error.
  EXPECT_FALSE(missing.error);

  service->failNextOperation(im::ImError{"TestDomain", 9, "down"}, "alice");
  Answer failed;
  manager().fetchConvWithId(room, failed.one());
  app.runUntilIdle();
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, 9);
}

TEST_F(ImSessionManagerTest, AGuestFindsARoomThroughTheGuestClient) {
  const auto room = service->createConversation("Room", {"bob"}, {{"type", 1}}, "bob");
  manager().observeWithClientId(DeviceUDID::UDID());
  app.runUntilIdle();
  Answer found;
  // The guest client is passed explicitly, and it finds a room it is not a member of.
  manager().queryConversationWithId(room, manager().observeClient(), found.one());
  app.runUntilIdle();
  EXPECT_EQ(found.id(), room);
}

TEST_F(ImSessionManagerTest, AnUpdateSendsOnlyWhatIsGiven) {
  logIn("alice");
  const auto roomId = service->createConversation("Room", {"alice"}, {{"type", 1}, {"logo", "a.png"}}, "alice");
  Answer found;
  manager().fetchConvWithId(roomId, found.one());
  app.runUntilIdle();
  ASSERT_TRUE(found.conversation);
  // The reference stays valid while `found` holds the shared pointer; updates are checked on this
  // same object.
  auto& room = *found.conversation;

  Answer renamed, reattributed, nothing;
  // A nullopt part is left untouched: renaming keeps both attributes as they were.
  manager().updateConversation(room, "Cafe", std::nullopt, renamed.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(renamed.succeeded);
  EXPECT_EQ(room.name(), "Cafe");
  EXPECT_EQ(room.attributes(), (Json{{"type", 1}, {"logo", "a.png"}}));

  manager().updateConversation(room, std::nullopt, Json{{"type", 1}, {"logo", "b.png"}}, reattributed.boolean());
  // Two updates are queued back to back before the loop drains; one with nothing to send still
  // reports success.
  manager().updateConversation(room, std::nullopt, std::nullopt, nothing.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(reattributed.succeeded);
  EXPECT_TRUE(nothing.succeeded);
  EXPECT_EQ(room.name(), "Cafe");
  EXPECT_EQ(room.attributes()["logo"], "b.png");
}

// Uses its own TestProcess rather than the fixture, so the guest client's first open comes from
// the background pool and its completion is then drained on the main loop.
TEST(ImSessionManagerLaunch, TheGuestClientMayFirstBeOpenedFromABackgroundThread) {
  TestProcess app;
  app.process().backgroundPool().async([] { ImSessionManager::instance().observeWithClientId(DeviceUDID::UDID()); });
  app.process().waitForBackgroundWork();
  app.runUntilIdle();
  EXPECT_EQ(ImSessionManager::instance().observeClient().status(), ImClientStatus::Opened);
  EXPECT_TRUE(ImSessionManager::instance().isSessionOpened());
}

// Two phones share one service. Each `enter()` guard runs that phone's process while it lives, so
// instance() and the login state belong to that phone.
TEST(ImSessionManagerTwoDevices, BothUsersFindTheSameSingleChat) {
  auto service = im::InProcessImService::create();
  TestProcess alicePhone;
  TestProcess bobPhone;
  auto logInOn = [&](TestProcess& phone, const std::string& userId) {
    auto in = phone.enter();
    im::ImService::setCurrent(service);
    AppDataService::instance().setIsLogin(true);
    ImSessionManager::instance().openWithClientId(userId);
    phone.runUntilIdle();
  };
  logInOn(alicePhone, "alice");
  logInOn(bobPhone, "bob");

  Answer fromAlice, fromBob;
  {
    auto in = alicePhone.enter();
    ImSessionManager::instance().fetchConversationWithUserId("bob", fromAlice.one());
    alicePhone.runUntilIdle();
  }
  {
    auto in = bobPhone.enter();
    ImSessionManager::instance().fetchConversationWithUserId("alice", fromBob.one());
    bobPhone.runUntilIdle();
  }
  ASSERT_TRUE(fromAlice.conversation);
  EXPECT_EQ(fromBob.id(), fromAlice.id());
  // Bob's search finds the chat alice made, so the service holds only one conversation.
  EXPECT_EQ(service->conversationIds().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ImSessionManagerTest, AGroupOfFriendsIsNamedAfterThemInOrder) {
  // Sets the logged-in user's record before login; the creator appears among the members checked
  // below.
  auto me = std::make_shared<UserInfoModel>();
  me->userId = "alice";
  AppDataService::instance().setUserInfo(me);
  logIn("alice");
  DBUserInfoModel bob;
  bob.userId = "bob";
  bob.nickName = "Bob";
  bob.remark = "老王";
  DBUserInfoModel carol;
  carol.userId = "carol";
  carol.nickName = "Carol";
  // The friends are stored locally, which is where the group's name comes from.
  UserDataHelper::instance().saveFriends(bob);
  UserDataHelper::instance().saveFriends(carol);

  Answer answer;
  // The name follows the order of the ids passed (carol, then bob), using bob's remark instead of
  // his nickname. Members are compared as a set because their order is not fixed.
  manager().createConvWithUserIds({"carol", "bob"}, answer.one());
  app.runUntilIdle();
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.conversation);
  EXPECT_EQ(answer.conversation->name(), "Carol, 老王") << "remark names first, nicknames otherwise";
  EXPECT_EQ(answer.conversation->attributes(), Json({{"type", 1}}));
  const auto members = answer.conversation->members();
  EXPECT_EQ(std::set<std::string>(members.begin(), members.end()), (std::set<std::string>{"alice", "bob", "carol"}));
}

}  // namespace

namespace {

// What another user's client hears.
struct Inbox : im::ImClientDelegate {
  // Messages are kept in arrival order.
  std::vector<im::ImMessage> messages;
  void didReceiveCommonMessage(const std::shared_ptr<im::ImConversation>&, const im::ImMessage& message) override {
    messages.push_back(message);
  }
};

TEST_F(ImSessionManagerTest, ARecordCrossesTheServiceInItsEnvelope) {
  logIn("alice");
  Inbox inbox;
  // Bob's client is made directly on the service, outside the manager, so it stands for another
  // user's device; it opens without a completion.
  auto bob = service->createClient();
  bob->setDelegate(&inbox);
  bob->open("bob", nullptr);
  Answer chat = fetchSingleChat("bob");
  ASSERT_TRUE(chat.conversation);

  // The logo, body and name carry characters that clash with the envelope's markup, to check that
  // they survive the round trip unchanged.
  DBMessageModel sent{.msgId = "20150312101530123000",
                      .msgType = kMessageTypeText,
                      .senderId = "alice",
                      .senderLogo = "http://img/a.png?s=1&t=2",
                      .receiverId = chat.id(),
                      .convType = kConversationTypeSingleChat,
                      .sendTime = "2015-03-12 10:15:30",
                      .msgBody = "a<b & c]]>",
                      .senderName = "<Alice & \"Co\">",
                      .isSent = 0,
                      .isRead = 1,
                      .sendStatus = kMessageSendStatusSending,
                      .convId = chat.id()};
  const std::string envelope = manager().getFinalMessage(sent);
  // The envelope starts with the message id and the sender id, in that order.
  EXPECT_TRUE(envelope.starts_with("<message><id>20150312101530123000</id><from>alice</from>")) << envelope;
  Answer delivery;
  chat.conversation->sendMessage(im::ImMessage::messageWithContent(envelope), delivery.boolean());
  app.runUntilIdle();
  ASSERT_TRUE(delivery.succeeded);
  ASSERT_EQ(inbox.messages.size(), 1u);

  const std::shared_ptr<DBMessageModel> received = manager().messageWithImMessage(inbox.messages.front());
  ASSERT_TRUE(received);
  // receiverId, convType, isSent, isRead and sendStatus are absent here, so the decoded record
  // must leave them at the struct's defaults.
  EXPECT_EQ(*received, (DBMessageModel{.msgId = "20150312101530123000",
                                       .msgType = kMessageTypeText,
                                       .senderId = "alice",
                                       .senderLogo = "http://img/a.png?s=1&t=2",
                                       .sendTime = "2015-03-12 10:15:30",
                                       .msgBody = "a<b & c]]>",
                                       .senderName = "<Alice & \"Co\">",
                                       .convId = chat.id()}));
  // The client holds only a raw pointer to `inbox`, so it is detached before `inbox` goes out of
  // scope.
  bob->setDelegate(nullptr);
}

// Content that is not a full envelope still gives a record, stamped with the arrival time in the
// device's zone. Here 02:00 UTC plus Shanghai's eight hours gives "2015-03-12 10:00:00".
TEST_F(ImSessionManagerTest, AMessageThatIsNoEnvelopeGivesARecordOfItsArrival) {
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  app.process().manualClock().setWallTime(
      platform::WallTime(std::chrono::sys_days(std::chrono::year(2015) / 3 / 12) + std::chrono::hours(2)));
  for (const char* content : {"", "hi", "<message><type>text/plain</type><body>cut"}) {
    const auto received = manager().messageWithImMessage(im::ImMessage::messageWithContent(content));
    ASSERT_TRUE(received) << content;
    DBMessageModel expected{.sendTime = "2015-03-12 10:00:00"};
    // Only content that starts with the envelope tag gets the text type; empty and plain content
    // keep the default type.
    if (std::string_view(content).starts_with("<message>")) expected.msgType = kMessageTypeText;
    EXPECT_EQ(*received, expected) << content;
  }
}

}  // namespace
