// What the router's conversation log ("tarka.velmo.chat.log.get") answers whom: a room's latest messages to anyone,
// as the business tab's strip asks for them without a login; a single chat and the notices the service's sender
// tells a user only to a login of one of its members. A logout notice carries the account's newest login token, so
// it is told to the user's phones and kept nowhere another could fetch it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "core/network/RequestTypes.h"
#include "devserver/DemoData.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImConversationQuery.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "support/ImTestDelegate.h"

using platform::Json;

namespace {

constexpr const char* kPhone = "13912345678";
constexpr const char* kPassword = "secret-2026";

class ConversationLogTest : public velmo_test::DevServerRoutesTest {
 protected:
  ConversationLogTest() { server.setMessagingService(messaging); }

  // The log's reply body as the app signs the request; with `token`, as a logged-in client sends it.
  std::string logBody(const std::string& conversation, const std::string& token = {}) {
    return velmo_test::configuredReplyBody(app, kRequestTypeGetChatLog, {{"convId", conversation}, {"limitNum", "20"}},
                                           token);
  }
  // The router's login from the phone whose Process is current: its token.
  std::string login(velmo_test::TestProcess& phone, const char* number, const char* password) {
    const Json reply =
        velmo_test::configuredReplyJson(phone, kRequestTypeLogin, {{"phone", number}, {"password", password}});
    EXPECT_EQ(velmo_test::routerRefusal(reply), "") << number;
    return reply.value("token", "");
  }

  std::shared_ptr<platform::im::InProcessImService> messaging = platform::im::InProcessImService::create();
};

// The sequence: an account registered and logged in on two phones, so that its first phone is told, in
// notice-<id>, the second login's token; and a single chat of it with private words. Neither reaches a client
// without the member's login; the member's login reads its chat.
TEST_F(ConversationLogTest, AConversationIsReadOnlyWithAMembersLoginAndANoticeNowhere) {
  for (const auto& [type, fields] : std::initializer_list<std::pair<std::string_view, Json>>{
           {kRequestTypeGetSMSCode, {{"userPhone", kPhone}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}}},
           {kRequestTypeValidateSMSCode, {{"userPhone", kPhone}, {"type", "1"}, {"code", velmo_test::kTestCode}}},
           {kRequestTypeRegister, {{"phone", kPhone}, {"pwd", kPassword}, {"nickName", "新人"}, {"isLogin", "1"}}}}) {
    ASSERT_EQ(velmo_test::routerRefusal(send(type, fields)), "") << type;
  }
  const std::string first = login(app, kPhone, kPassword);
  std::string userId;
  for (const auto& user : server.users()) {
    if (user.phone == kPhone) userId = user.userId;
  }
  ASSERT_EQ(userId, "u-5001");
  // The account's phone, open on the service, and another user's.
  velmo_test::ImTestDelegate ownPhoneHears, otherHears;
  auto ownPhone = messaging->createClient();
  ownPhone->setDelegate(&ownPhoneHears);
  ownPhone->open(userId, nullptr);
  auto other = messaging->createClient();
  other->setDelegate(&otherHears);
  other->open("u-2003", nullptr);
  app.runUntilIdle();

  std::string second;
  {
    velmo_test::TestProcess otherPhone;
    auto in = otherPhone.enter();
    velmo_test::pointAppAt(server);
    second = login(otherPhone, kPhone, kPassword);
  }
  ASSERT_FALSE(second.empty());
  ASSERT_TRUE(app.runUntil([&] { return !ownPhoneHears.messages.empty(); }));
  const auto& notice = ownPhoneHears.messages.front();
  EXPECT_EQ(notice.conversationId, "notice-" + userId);
  EXPECT_EQ(ChatMessageEnvelope::messageWithEnvelope(notice.content).msgBody, second)
      << "the phone is told the newest login's token";

  const std::string said = "只给你看的话";
  const std::string chat = messaging->createConversation("", {"u-2003", userId}, Json{{"type", 0}}, "u-2003");
  ASSERT_FALSE(chat.empty());
  const DBMessageModel words{
      .msgId = "m-1", .msgType = "text/plain", .senderId = "u-2003", .msgBody = said, .convId = chat};
  ASSERT_TRUE(messaging->deliverMessage(chat, "u-2003", ChatMessageEnvelope::getFinalMessage(words)));

  const std::string demo = login(app, "13800000000", "velmo2026");
  const struct {
    const char* asker;
    std::string token;
  } outsiders[] = {{"no login", ""}, {"another account's login", demo}, {"a token nobody has", "0123abcd"}};
  for (const auto& outsider : outsiders) {
    for (const std::string& conversation : {"notice-" + userId, chat}) {
      const std::string body = logBody(conversation, outsider.token);
      EXPECT_NE(body.find("\"chatLogList\":[]"), std::string::npos) << outsider.asker << " " << conversation << body;
      EXPECT_EQ(body.find(second), std::string::npos) << outsider.asker << " gets the token\n" << body;
      EXPECT_EQ(body.find(said), std::string::npos) << outsider.asker << " reads the chat\n" << body;
    }
  }
  // The member reads its chat; the notice is kept nowhere, not even for its own user.
  EXPECT_NE(logBody(chat, first).find(said), std::string::npos);
  EXPECT_NE(logBody(chat, second).find(said), std::string::npos);
  const std::string ownNotices = logBody("notice-" + userId, second);
  EXPECT_NE(ownNotices.find("\"chatLogList\":[]"), std::string::npos) << ownNotices;
  const auto kept = messaging->conversation("notice-" + userId);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->messages.empty());
  // A client of another user that joins the notice conversation is handed none of them.
  platform::im::ImConversationQuery query;
  query.whereKeyEqualTo("objectId", "notice-" + userId);
  std::shared_ptr<platform::im::ImConversation> found;
  other->findConversations(query, [&](auto conversations, const auto&) {
    if (!conversations.empty()) found = conversations.front();
  });
  app.runUntilIdle();
  ASSERT_TRUE(found);
  otherHears.messages.clear();
  found->join(nullptr);
  app.runUntilIdle();
  EXPECT_TRUE(otherHears.messages.empty()) << otherHears.messages.front().content;
  ownPhone->setDelegate(nullptr);
  other->setDelegate(nullptr);
}

// A room is read by anyone, members or not, with a login or without: what the business tab's strip rolls.
TEST_F(ConversationLogTest, ARoomsLatestMessagesAreReadByAnyone) {
  ASSERT_TRUE(messaging->createConversationWithId("g-1001", "Velmo咖啡(科技园店)", {"u-2001"}, Json{{"type", 1}}));
  const DBMessageModel words{
      .msgId = "m-1", .msgType = "text/plain", .senderId = "u-2001", .msgBody = "大家好", .convId = "g-1001"};
  ASSERT_TRUE(messaging->deliverMessage("g-1001", "u-2001", ChatMessageEnvelope::getFinalMessage(words)));
  const std::string demo = login(app, "13800000000", "velmo2026");
  for (const std::string& token : {std::string(), demo}) {
    EXPECT_NE(logBody("g-1001", token).find("大家好"), std::string::npos) << token;
  }
}

// The newest messages a room's log answers: as many as asked, up to the fifty a room keeps from one run to the next,
// however many are asked for and however many the running service holds (sixty here).
TEST_F(ConversationLogTest, ARoomsLogAnswersAtMostWhatARoomKeeps) {
  ASSERT_TRUE(messaging->createConversationWithId("g-1001", "Velmo咖啡(科技园店)", {"u-2001"}, Json{{"type", 1}}));
  for (int i = 0; i < 60; ++i) {
    const DBMessageModel words{.msgId = "m-" + std::to_string(i),
                               .msgType = "text/plain",
                               .senderId = "u-2001",
                               .msgBody = "第" + std::to_string(i) + "条",
                               .convId = "g-1001"};
    ASSERT_TRUE(messaging->deliverMessage("g-1001", "u-2001", ChatMessageEnvelope::getFinalMessage(words)));
  }
  // The ids the log lists, oldest first.
  const auto listed = [&](const std::string& limit) {
    const auto reply = platform::parseJson(
        velmo_test::configuredReplyBody(app, kRequestTypeGetChatLog, {{"convId", "g-1001"}, {"limitNum", limit}}));
    std::vector<std::string> ids;
    std::function<void(const Json&)> look = [&](const Json& at) {
      if (!at.is_object()) return;
      for (const auto& [key, value] : at.items()) {
        if (key == "chatLogList" && value.is_array()) {
          for (const auto& entry : value) ids.push_back(entry.value("msgId", ""));
        } else {
          look(value);
        }
      }
    };
    if (reply) look(*reply);
    return ids;
  };
  const auto newest = [](int count) {
    std::vector<std::string> ids;
    for (int i = 60 - count; i < 60; ++i) ids.push_back("m-" + std::to_string(i));
    return ids;
  };
  const struct {
    const char* limit;
    int answered;
  } cases[] = {{"1", 1}, {"49", 49}, {"50", 50}, {"51", 50}, {"60", 50}, {"1000000", 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(listed(c.limit), newest(c.answered));
  }
}

}  // namespace
