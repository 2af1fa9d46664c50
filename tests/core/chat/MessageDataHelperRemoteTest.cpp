#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChatStoreFixture.h"
#include "RoomStub.h"
#include "Utils/DateFormatterUtils.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/Message.h"
#include "platform/runtime/Dispatch.h"

using platform::im::ImMessage;
using velmo_test::ChatStoreTest;

namespace {

enum class Answer { Messages, Error, Never };

class MessageDataHelperRemoteTest : public ChatStoreTest {
 protected:
  std::shared_ptr<velmo_test::RoomStub> room = std::make_shared<velmo_test::RoomStub>("room-1", "Tea house");
  std::string askedId;
  int64_t askedTime = -1;
  int askedLimit = 0;
  bool asked = false;

  void answerWith(Answer answer, std::vector<ImMessage> messages = {}) {
    room->onQuery = [this, answer, messages](const std::string& id, int64_t time, int limit,
                                             platform::im::ImMessagesCallback callback) {
      askedId = id;
      askedTime = time;
      askedLimit = limit;
      asked = true;
      if (answer == Answer::Messages) callback(messages, std::nullopt);
      if (answer == Answer::Error) callback({}, platform::im::ImError::make(1));
    };
  }

  // Runs `call` on a background queue, as its callers must, and the main loop until it returned.
  template <class Call>
  void offTheMainThread(Call call, bool advancePastTimeout = false) {
    std::atomic<bool> done = false;
    platform::dispatch::background().async([&] {
      call();
      done = true;
      platform::dispatch::main().async([] {});  // wakes the loop
    });
    if (advancePastTimeout) {
      ASSERT_TRUE(app.runUntil([&] { return asked; }));
      app.advance(MessageDataHelper::kRemoteHistoryTimeout);
    }
    ASSERT_TRUE(app.runUntil([&] { return done.load(); }));
  }

  // As the service hands it out: sent by the client `sentBy`, by default the one the envelope names.
  static ImMessage envelope(const DBMessageModel& record, std::optional<std::string> sentBy = std::nullopt) {
    ImMessage message = ImMessage::messageWithContent(ChatMessageEnvelope::getFinalMessage(record));
    message.conversationId = "room-1";
    message.clientId = sentBy.value_or(record.senderId.value_or(""));
    return message;
  }
};

TEST_F(MessageDataHelperRemoteTest, OlderMessagesAreAskedBeforeTheOldestStoredAndStoredAsTheyCome) {
  store().saveMessage(text("20150301090000000000", "room-1", "ann", "2015-03-01 09:00:00", "oldest here"));
  store().saveMessage(text("20150301100000000000", "room-1", "ann", "2015-03-01 10:00:00", "newer"));
  settle();
  DBMessageModel card = text("20150228080000000000", "elsewhere", "bob", "2015-02-28 08:00:00", "Bob's card");
  card.msgType = kMessageTypeCard;
  // Anyone can write any "from": what the service says another client sent is no message of the one named.
  const DBMessageModel forged = text("20150228060000000000", "room-1", "ann", "2015-02-28 06:00:00", "forged");
  answerWith(Answer::Messages,
             {envelope(forged, "mallory"), envelope(forged, ""),
              envelope(text("20150228070000000000", "room-1", "cat", "2015-02-28 07:00:00", "older")), envelope(card)});

  std::vector<DBMessageModel> records;
  offTheMainThread([&] { records = store().findRemoteMessageByConversation(room); });
  EXPECT_EQ(askedId, "20150301090000000000");
  auto oldest = date_formatter_utils::defaultDateFormatter().dateFromString("2015-03-01 09:00:00");
  EXPECT_EQ(askedTime, std::chrono::duration_cast<std::chrono::milliseconds>(oldest->time_since_epoch()).count());
  EXPECT_EQ(askedLimit, 20);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].msgBody, "older");
  EXPECT_EQ(records[1].msgBody, "[名片]");
  EXPECT_EQ(records[1].convId, "room-1") << "the conversation that delivered it, not the envelope's";

  settle();
  std::string history;
  for (const auto& m : store().findMessagesByConvId("room-1")) history += m->get(Message::msgBody).value_or("") + ";";
  EXPECT_EQ(history, "older;[名片];oldest here;newer;");
  EXPECT_TRUE(store().findMessagesByConvId("elsewhere").empty());
}

TEST_F(MessageDataHelperRemoteTest, NoAnswerAnErrorOrTheMainThreadGiveNone) {
  struct Case {
    const char* name;
    Answer answer;
  };
  for (const Case& c : {Case{"an error", Answer::Error}, Case{"no answer within the time-out", Answer::Never}}) {
    SCOPED_TRACE(c.name);
    asked = false;
    answerWith(c.answer);
    std::optional<std::vector<ImMessage>> page{std::vector<ImMessage>{}};
    offTheMainThread([&] { page = store().findRemoteMessageByConversation(room, 5); }, c.answer == Answer::Never);
    EXPECT_FALSE(page);
    EXPECT_EQ(askedId, "") << "nothing stored: the newest page";
    EXPECT_EQ(askedTime, 0);
    EXPECT_EQ(askedLimit, 5);
  }

  asked = false;
  answerWith(Answer::Messages);
  EXPECT_FALSE(store().findRemoteMessageByConversation(room, 5))
      << "the answer could never reach a blocked main thread";
  app.runUntilIdle();
  EXPECT_FALSE(asked);
}

}  // namespace
