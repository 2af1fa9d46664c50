#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ChatStoreFixture.h"
#include "RoomStub.h"
#include "Utils/DateUtils.h"
#include "core/chat/Conversation.h"
#include "core/chat/Message.h"

using platform::storage::ObjectPtr;
using velmo_test::ChatStoreTest;

namespace {

// One line per row: name, last message, time, unread count and flags.
std::string describe(const std::vector<ObjectPtr>& rows) {
  std::string out;
  for (const auto& r : rows) {
    out += r->get(Conversation::convName).value_or("-") + " | " + r->get(Conversation::lastMsg).value_or("-") + " | " +
           r->get(Conversation::lastMsgTime).value_or("-") + " | " +
           std::to_string(r->get(Conversation::unreadCount).value_or(-1));
    if (r->get(Conversation::isOnTop) == 1) out += " pinned";
    if (r->get(Conversation::isMute) == true) out += " muted";
    out += "\n";
  }
  return out;
}

class MessageDataHelperConversationsTest : public ChatStoreTest {
 protected:
  // As the messaging manager stores a message and then its conversation.
  void arrive(const DBMessageModel& message) {
    store().saveMessage(message);
    store().saveCommonConversation(message);
  }
  void pin(const std::string& convId) {
    // As the single-chat settings screen pins: the previous pin goes first.
    if (ObjectPtr top = store().findTopConversation()) top->set(Conversation::isOnTop, int64_t{0});
    store().findConversationById(convId)->set(Conversation::isOnTop, int64_t{1});
    settle();
  }
};

TEST_F(MessageDataHelperConversationsTest, RowsTakeTheirNameFromThePeerTheRoomOrTheChatScreen) {
  logInAs("me", "Me");
  // The peer writes first: the row is named after the sender, and counts the message just stored.
  arrive(text("1", "c-ann", "ann", "2015-03-01 09:00:00", "hello"));
  EXPECT_TRUE(posted.empty()) << "the notification follows the save";
  settle();
  EXPECT_EQ(posted, std::vector<std::string>{kConversationRefreshNotification});

  // The user writes first: the chat screen makes the row with its name and avatar; own messages keep them.
  DBMessageModel mine = text("2", "c-bob", "me", "2015-03-01 10:00:00", "hi Bob", 1);
  ASSERT_FALSE(store().isConversationExists("c-bob"));
  store().saveMessage(mine);
  store().createSingleChatConversation(mine, "Bob", "http://logo/bob-card");
  arrive(text("3", "c-bob", "me", "2015-03-01 10:05:00", "still there?", 1));
  EXPECT_TRUE(store().isConversationExists("c-bob"));

  // Whoever writes in a room, the row has the room's name and logo.
  DBMessageModel inRoom = text("4", "room-1", "cat", "2015-03-01 11:00:00", "welcome");
  inRoom.convType = kConversationTypeGroup;
  inRoom.groupName = "Tea house";
  inRoom.groupLogo = "http://logo/tea";
  arrive(inRoom);
  DBMessageModel mineInRoom = text("5", "room-1", "me", "2015-03-01 11:01:00", "thanks", 1);
  mineInRoom.convType = kConversationTypeGroup;
  mineInRoom.groupName = "Tea house";
  mineInRoom.groupLogo = "http://logo/tea";
  arrive(mineInRoom);
  settle();

  EXPECT_EQ(describe(store().findAllConversation()),
            "Tea house | thanks | 2015-03-01 11:01:00 | 1\n"
            "Bob | still there? | 2015-03-01 10:05:00 | 0\n"
            "name of ann | hello | 2015-03-01 09:00:00 | 1\n");
  ObjectPtr bob = store().findConversationById("c-bob");
  EXPECT_EQ(bob->get(Conversation::logo), "http://logo/bob-card");
  EXPECT_EQ(bob->get(Conversation::lastMsgId), "3");
  EXPECT_EQ(bob->get(Conversation::convType), kConversationTypeSingleChat);
  EXPECT_EQ(store().findConversationById("room-1")->get(Conversation::logo), "http://logo/tea");
  EXPECT_EQ(store().findConversationById("c-ann")->get(Conversation::logo), "http://logo/ann");

  // Reading a chat: its count goes to 0, and an unknown id says nothing.
  posted.clear();
  store().updateConversationStatus("c-ann");
  store().updateConversationStatus("never-stored");
  settle();
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(store().findConversationById("c-ann")->get(Conversation::unreadCount), 0);
}

// The chat screen makes a single chat's row before the first message is held: the row names no message until the
// store holds one, so a first message the store never took leaves no preview of it, this run or the next.
TEST_F(MessageDataHelperConversationsTest, ASingleChatsRowNamesNoMessageUntilTheStoreHoldsIt) {
  logInAs("me", "Me");
  const DBMessageModel first = text("1", "c-bob", "me", "2015-03-01 10:00:00", "not yet held", 1);
  store().createSingleChatConversation(first, "Bob", "http://logo/bob-card");
  settle();
  EXPECT_EQ(describe(store().findAllConversation()), "Bob | - | 2015-03-01 10:00:00 | 0\n");
  EXPECT_FALSE(store().findConversationById("c-bob")->get(Conversation::lastMsgId));

  arrive(first);
  settle();
  EXPECT_EQ(describe(store().findAllConversation()), "Bob | not yet held | 2015-03-01 10:00:00 | 0\n");
}

TEST_F(MessageDataHelperConversationsTest, NewestFirstWithThePinnedRowOnTopAndPinAndMuteLast) {
  arrive(text("1", "c1", "ann", "2015-03-01 09:00:00", "one"));
  arrive(text("2", "c2", "bob", "2015-03-02 08:00:00", "two"));
  arrive(text("3", "c3", "cat", "2015-02-28 23:59:59", "three"));
  settle();
  pin("c3");
  EXPECT_EQ(describe(store().findAllConversation()),
            "name of cat | three | 2015-02-28 23:59:59 | 1 pinned\n"
            "name of bob | two | 2015-03-02 08:00:00 | 1\n"
            "name of ann | one | 2015-03-01 09:00:00 | 1\n");

  bool muted = false;
  store().updateConversation("c3", true, [&](bool ok, const auto& error) { muted = ok && !error; });
  bool unknownCalledBack = false;
  store().updateConversation("nowhere", true, [&](bool, const auto&) { unknownCalledBack = true; });
  posted.clear();
  settle();
  EXPECT_TRUE(muted);
  EXPECT_FALSE(unknownCalledBack);
  EXPECT_TRUE(posted.empty()) << "muting does not reload the list";

  arrive(text("4", "c3", "cat", "2015-03-03 07:00:00", "four"));
  arrive(text("5", "c1", "ann", "2015-03-04 07:00:00", "five"));
  settle();
  EXPECT_EQ(describe(store().findAllConversation()),
            "name of cat | four | 2015-03-03 07:00:00 | 2 pinned muted\n"
            "name of ann | five | 2015-03-04 07:00:00 | 2\n"
            "name of bob | two | 2015-03-02 08:00:00 | 1\n");

  pin("c2");
  EXPECT_EQ(describe(store().findAllConversation()),
            "name of bob | two | 2015-03-02 08:00:00 | 1 pinned\n"
            "name of ann | five | 2015-03-04 07:00:00 | 2\n"
            "name of cat | four | 2015-03-03 07:00:00 | 2 muted\n");
  EXPECT_EQ(store().findTopConversation()->get(Conversation::convId), "c2");
}

TEST_F(MessageDataHelperConversationsTest, PreviewsNameWhatIsNotText) {
  struct Case {
    const char* type;
    std::optional<std::string> body;
    std::optional<std::string> preview;
  };
  const Case cases[] = {
      {kMessageTypeCard, "Ann's card", "[名片]"},       {kMessageTypeImage, std::nullopt, "[图片]"},
      {kMessageTypeVoice, std::nullopt, "[语音]"},      {kMessageTypeText, "[图片]", "[图片]"},
      {kMessageTypeText, "plain words", "plain words"}, {kMessageTypeEmotionImage, "smile", "smile"},
      {kMessageTypeText, std::nullopt, std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.body.value_or("(none)"));
    const std::string id = std::to_string(++n);
    DBMessageModel message = text(id, "c" + id, "ann", "2015-03-01 09:00:00", c.body);
    message.msgType = c.type;
    EXPECT_EQ(MessageDataHelper::previewOf(message), c.preview);
    arrive(message);
    EXPECT_EQ(store().findConversationById(message.convId)->get(Conversation::lastMsg), c.preview);
  }
}

TEST_F(MessageDataHelperConversationsTest, TheNewFriendsRowFollowsFriendMessages) {
  struct Case {
    const char* status;
    std::string lastMsg;
  };
  const Case cases[] = {
      {"0", "ann请求添加您为好友"},
      {"-1", "ann同意了您的好友请求"},
      {"-2", "ann拒绝了您的好友请求"},
      {"9", "ann拒绝了您的好友请求"},  // the previous text stays
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ++n;
    DBMessageModel message = friendMessage(std::to_string(n), "c-ann", "ann", c.status, std::nullopt,
                                           "2015-03-0" + std::to_string(n) + " 10:00:00");
    store().saveMessage(message);
    store().saveAddFriendConversation(message);
    settle();
    std::vector<ObjectPtr> rows = store().findAllConversation();
    ASSERT_EQ(rows.size(), 1u) << "one row per user";
    EXPECT_EQ(rows[0]->get(Conversation::convName), "新的朋友");
    EXPECT_EQ(rows[0]->get(Conversation::convType), kConversationTypeNewFriends);
    EXPECT_FALSE(rows[0]->get(Conversation::convId));
    EXPECT_EQ(rows[0]->get(Conversation::lastMsg), c.lastMsg);
    EXPECT_EQ(rows[0]->get(Conversation::lastMsgId), std::to_string(n));
    EXPECT_EQ(rows[0]->get(Conversation::lastMsgTime), *message.sendTime);
    EXPECT_EQ(rows[0]->get(Conversation::unreadCount), n) << "friend messages count toward the row";
  }
  // Another user's request comes in a conversation of its own: the row counts every unread friend message,
  // not those of the conversation it came in.
  DBMessageModel fromBob = friendMessage("5", "c-bob", "bob", "0", std::nullopt, "2015-03-05 10:00:00");
  store().saveMessage(fromBob);
  store().saveAddFriendConversation(fromBob);
  settle();
  ASSERT_EQ(store().findAllConversation().size(), 1u);
  EXPECT_EQ(store().findAllConversation()[0]->get(Conversation::unreadCount), 5);
  // The inbox showed them.
  store().updateFriendRequestReadStatus();
  settle();
  EXPECT_EQ(store().findAllConversation()[0]->get(Conversation::unreadCount), 0);
  EXPECT_EQ(store().getUnreadCountForFriendRquest(), 0);

  posted.clear();
  store().deleteAddFriendConversation();
  store().deleteAddFriendConversation();
  settle();
  EXPECT_TRUE(store().findAllConversation().empty());
  EXPECT_EQ(posted.size(), 1u) << "the second found nothing";
  EXPECT_EQ(store().findMessagesByConversationType(kMessageTypeFriend).size(), 5u) << "the messages stay";
}

TEST_F(MessageDataHelperConversationsTest, JoiningARoomMakesItsRowWithTheJoiningUsersName) {
  logInAs("me", "Mei");
  app.process().manualClock().setWallTime(std::chrono::system_clock::from_time_t(1425200000));
  velmo_test::RoomStub room("room-9", "Coffee corner");
  ASSERT_FALSE(store().isConversationExists("room-9"));
  store().createGroupChatConversation(room, "Coffee corner", "http://logo/coffee");
  settle();
  ObjectPtr row = store().findConversationById("room-9");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->get(Conversation::groupId), "room-9");
  EXPECT_EQ(row->get(Conversation::convName), "Coffee corner");
  EXPECT_EQ(row->get(Conversation::convType), kConversationTypeGroup);
  EXPECT_EQ(row->get(Conversation::logo), "http://logo/coffee");
  EXPECT_EQ(row->get(Conversation::lastMsg), "Mei 加入热聊");
  EXPECT_EQ(row->get(Conversation::lastMsgTime), date_utils::stringFromDate(platform::currentWallTime()));
  EXPECT_EQ(row->get(Conversation::isMute), false);
  EXPECT_FALSE(row->get(Conversation::lastMsgId));
  EXPECT_EQ(posted, std::vector<std::string>{kConversationRefreshNotification});
}

TEST_F(MessageDataHelperConversationsTest, DeletingARowKeepsItsHistoryAndTheNextMessageBringsItBack) {
  arrive(text("1", "c1", "ann", "2015-03-01 09:00:00", "one"));
  arrive(text("2", "c1", "ann", "2015-03-01 09:01:00", "two"));
  settle();
  pin("c1");
  posted.clear();
  store().deleteCommonConversation("c1");
  store().deleteCommonConversation("c1");
  settle();
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_FALSE(store().isConversationExists("c1"));
  EXPECT_FALSE(store().findTopConversation()) << "the pin went with the row";
  EXPECT_EQ(store().findMessagesByConvId("c1").size(), 2u);

  arrive(text("3", "c1", "ann", "2015-03-01 09:02:00", "three"));
  settle();
  EXPECT_EQ(describe(store().findAllConversation()), "name of ann | three | 2015-03-01 09:02:00 | 3\n");
}

TEST_F(MessageDataHelperConversationsTest, TwoUsersOnOneDeviceKeepTheirOwnLists) {
  arrive(text("1", "c1", "ann", "2015-03-01 09:00:00", "for me"));
  settle();
  pin("c1");

  logInAs("other");
  EXPECT_TRUE(store().findAllConversation().empty());
  EXPECT_FALSE(store().findTopConversation());
  EXPECT_FALSE(store().isConversationExists("c1"));
  posted.clear();
  store().deleteCommonConversation("c1");
  store().updateConversationStatus("c1");
  settle();
  EXPECT_TRUE(posted.empty()) << "not this user's row";
  arrive(text("1", "c1", "ann", "2015-03-01 09:00:00", "for other"));
  settle();
  EXPECT_EQ(describe(store().findAllConversation()), "name of ann | for other | 2015-03-01 09:00:00 | 1\n");

  logInAs("me");
  EXPECT_EQ(describe(store().findAllConversation()), "name of ann | for me | 2015-03-01 09:00:00 | 1 pinned\n");
}

}  // namespace
