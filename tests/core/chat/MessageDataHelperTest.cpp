#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChatStoreFixture.h"
#include "core/chat/Conversation.h"
#include "core/chat/Message.h"
#include "platform/runtime/Dispatch.h"

using platform::storage::ObjectPtr;
using velmo_test::ChatStoreTest;

namespace {

// One line per stored message of the current user, in the order they were first stored.
std::string describeMessages(const std::vector<ObjectPtr>& messages) {
  std::string out;
  for (const auto& m : messages) {
    out += m->get(Message::msgId).value_or("-") + "/" + m->get(Message::senderId).value_or("-") + "/" +
           m->get(Message::convId).value_or("-") + " " + m->get(Message::msgBody).value_or("(none)");
    if (auto status = m->get(Message::friendStatus)) out += " [" + *status + "]";
    out += "\n";
  }
  return out;
}

class MessageDataHelperTest : public ChatStoreTest {
 protected:
  std::string stored() {
    auto profile = AppDataService::instance().userInfo();
    return describeMessages(VelmoChatModel::mainContext().findAll(
        Message::entity(), platform::storage::Predicate().where(Message::userId, profile->userId)));
  }
};

// A step of a save case: a record to save, or the friend-request inbox answering a stored request in place.
struct Step {
  std::optional<DBMessageModel> save{};
  std::string answerRequestOf{};  // msgId of a stored request the inbox marks accepted ("11")
};

struct SaveCase {
  const char* name;
  std::vector<Step> steps;
  std::string expected;
};

TEST_F(MessageDataHelperTest, SavesFollowTheKeyOfConversationSenderAndId) {
  const std::vector<SaveCase> cases = {
      {"the same message stored again updates it",
       {{text("100", "c1", "ann", "2015-03-01 10:00:00", "first")},
        {text("100", "c1", "ann", "2015-03-01 10:00:00", "second")}},
       "100/ann/c1 second\n"},
      {"the same id from another sender in the conversation is another message",
       {{text("100", "g1", "ann", "2015-03-01 10:00:00", "ann's")},
        {text("100", "g1", "bob", "2015-03-01 10:00:00", "bob's")}},
       "100/ann/g1 ann's\n100/bob/g1 bob's\n"},
      {"the same id and sender in another conversation is another message",
       {{text("100", "c1", "ann", "2015-03-01 10:00:00", "in c1")},
        {text("100", "c2", "ann", "2015-03-01 10:00:00", "in c2")}},
       "100/ann/c1 in c1\n100/ann/c2 in c2\n"},
      {"a second pending request of a conversation replaces the first, id and all",
       {{friendMessage("200", "c1", "ann", "0", "hello")}, {friendMessage("201", "c1", "ann", "0", "hello again")}},
       "201/ann/c1 hello again [0]\n"},
      {"pending requests of two conversations are two",
       {{friendMessage("200", "c1", "ann", "0", "hello")}, {friendMessage("200", "c2", "bob", "0", "hi")}},
       "200/ann/c1 hello [0]\n200/bob/c2 hi [0]\n"},
      {"a request answered in the inbox no longer matches: the next request adds a row",
       {{friendMessage("200", "c1", "ann", "0", "hello")},
        {std::nullopt, "200"},
        {friendMessage("201", "c1", "ann", "0", "hello again")}},
       "200/ann/c1 hello [11]\n201/ann/c1 hello again [0]\n"},
      {"answers are kept by their id",
       {{friendMessage("300", "c1", "ann", "-1")}, {friendMessage("301", "c1", "ann", "-1")}},
       "300/ann/c1 对方已同意您的好友请求 [-1]\n301/ann/c1 对方已同意您的好友请求 [-1]\n"},
      {"empty friend bodies get their state's text, others keep theirs",
       {{friendMessage("400", "c1", "a", "0", "")},
        {friendMessage("401", "c2", "b", "-2", "")},
        {friendMessage("402", "c3", "c", "9")},
        {friendMessage("403", "c4", "d", "12")},
        {friendMessage("404", "c5", "e", "-2", "sorry")}},
       "400/a/c1 对方请求添加您为好友 [0]\n401/b/c2 对方拒绝添加您为好友 [-2]\n402/c/c3 (none) [9]\n"
       "403/d/c4 对方请求添加您为好友 [12]\n404/e/c5 sorry [-2]\n"},
      {"a text message never takes a friend text",
       {{text("500", "c1", "ann", "2015-03-01 10:00:00", "")}},
       "500/ann/c1 \n"},
  };
  int user = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A user of its own per case: what the others stored is not theirs to see.
    const std::string me = "user" + std::to_string(++user);
    logInAs(me);
    for (const auto& step : c.steps) {
      if (step.save) {
        store().saveMessage(*step.save);
      } else {
        ObjectPtr request = store().getMessageByMsgId(step.answerRequestOf);
        ASSERT_TRUE(request);
        request->set(Message::friendStatus, std::string(kFriendStatusAcceptedByMe));
      }
    }
    EXPECT_EQ(stored(), c.expected) << "before the saves completed";
    settle();
    app.relaunch();
    logInAs(me);
    EXPECT_EQ(stored(), c.expected) << "from the file";
  }
}

TEST_F(MessageDataHelperTest, EveryFieldIsStoredAndFriendMessagesJoinTheNewFriendsList) {
  DBMessageModel voice = text("1", "c1", "ann", "2015-03-01 10:00:00", std::nullopt);
  voice.msgType = kMessageTypeVoice;
  voice.voiceUrl = "http://files/1.amr";
  voice.voicePath = "1.amr";
  voice.voiceStatus = kVoiceStatusUnplayed;
  voice.voiceDuration = "7";
  voice.fileName = "1";
  voice.isSent = 1;
  voice.sendStatus = kMessageSendStatusSent;
  voice.identity = kGroupIdentityMember;
  voice.groupName = "room";
  voice.groupLogo = "http://room";
  voice.friendSource = "";
  voice.videoStatus = 2;
  voice.longitude = "121.4";
  voice.latitude = "31.2";
  voice.locationName = "here";
  voice.imageUrl = "http://img";
  voice.imagePath = "1.png";
  voice.videoUrl = "http://video";
  voice.videoPath = "1.mp4";
  voice.videoDuration = "3";
  bool succeeded = false;
  store().saveMessage(voice, [&](bool ok, const auto& error) { succeeded = ok && !error; });
  DBMessageModel request = friendMessage("2", "c1", "ann", "0", "hi");
  request.convType = kConversationTypeSingleChat;  // whatever the receive path set
  store().saveMessage(request);
  settle();
  EXPECT_TRUE(succeeded);

  app.relaunch();
  logInAs("me");
  ObjectPtr stored = store().getMessageByMsgId("1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(Message::record(*stored), voice);
  EXPECT_EQ(stored->get(Message::userId), "me");
  ObjectPtr storedRequest = store().getMessageByMsgId("2");
  ASSERT_TRUE(storedRequest);
  EXPECT_EQ(storedRequest->get(Message::convType), kConversationTypeNewFriends);
  EXPECT_EQ(storedRequest->get(Message::userId), "me");
}

TEST_F(MessageDataHelperTest, OperationsByIdAloneActInTheCallersConversationElseOnTheNewest) {
  // Ann and Bob sent in the same millisecond; the id also names an older message of a third chat.
  store().saveMessage(text("100", "c1", "ann", "2015-03-01 10:00:00", "ann in c1"));
  store().saveMessage(text("100", "c2", "bob", "2015-03-02 10:00:00", "bob in c2"));
  store().saveMessage(text("100", "c0", "eve", "2015-02-01 10:00:00", "eve in c0"));
  settle();

  EXPECT_EQ(store().getMessageByMsgId("100", "c1")->get(Message::msgBody), "ann in c1");
  EXPECT_EQ(store().getMessageByMsgId("100")->get(Message::msgBody), "bob in c2") << "the newest";
  EXPECT_FALSE(store().getMessageByMsgId("100", "c9"));
  EXPECT_FALSE(store().getMessageByMsgId("999"));

  DBMessageModel sent = text("100", "c1", "ann", "2015-03-01 10:00:00");
  sent.sendStatus = kMessageSendStatusFailed;
  sent.isSent = 0;
  store().updateMessageSendStatus(sent);
  EXPECT_TRUE(posted.empty()) << "the notification follows the save";
  settle();
  EXPECT_EQ(posted, std::vector<std::string>{kMessageStatusRefreshNotification});
  EXPECT_EQ(store().getMessageByMsgId("100", "c1")->get(Message::sendStatus), kMessageSendStatusFailed);
  EXPECT_EQ(store().getMessageByMsgId("100", "c1")->get(Message::isSent), false);
  EXPECT_FALSE(store().getMessageByMsgId("100", "c2")->get(Message::sendStatus)) << "bob's is not touched";

  posted.clear();
  store().updateMessageSendStatus(sent);
  settle();
  EXPECT_EQ(posted.size(), 1u) << "an unchanged state is still announced";
  posted.clear();
  store().updateMessageSendStatus(text("999", "c1", "ann", "2015-03-01 10:00:00"));
  settle();
  EXPECT_TRUE(posted.empty()) << "an unknown message: nothing";

  store().deleteMessageByMsgId("100", "c2");
  EXPECT_EQ(rowsInFile("Message"), 2) << "deleted in the file when it returns";
  store().deleteMessageByMsgId("100");
  EXPECT_EQ(rowsInFile("Message"), 1) << "the newest of the rest: ann's";
  EXPECT_EQ(store().getMessageByMsgId("100")->get(Message::senderId), "eve");
  store().deleteMessageByMsgId("999");
  EXPECT_EQ(rowsInFile("Message"), 1);
}

// The screens delete what a person chose: the message of that conversation, sender and id, whichever others
// carry the id; a sender left empty names the message stored without one.
TEST_F(MessageDataHelperTest, DeletingByTheWholeKeyTakesThatMessageAlone) {
  store().saveMessage(text("100", "c1", "ann", "2015-03-01 10:00:00", "ann"));
  store().saveMessage(text("100", "c1", "eve", "2015-03-01 09:00:00", "eve"));
  DBMessageModel nobody = text("100", "c1", "", "2015-03-01 08:00:00", "nobody");
  nobody.senderId.reset();
  store().saveMessage(nobody);
  store().saveMessage(text("100", "c2", "ann", "2015-03-02 10:00:00", "ann in c2"));
  settle();
  struct Case {
    std::optional<std::string> convId, senderId, msgId;
    const char* left;
  };
  const Case cases[] = {
      {"c1", "eve", "100", "100/ann/c1 ann\n100/-/c1 nobody\n100/ann/c2 ann in c2\n"},
      {"c1", "bob", "100", "100/ann/c1 ann\n100/-/c1 nobody\n100/ann/c2 ann in c2\n"},
      {"c1", "", "100", "100/ann/c1 ann\n100/ann/c2 ann in c2\n"},
      {"c1", std::nullopt, "100", "100/ann/c1 ann\n100/ann/c2 ann in c2\n"},
      {"c2", "ann", "100", "100/ann/c1 ann\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.convId.value_or("-") + "/" + c.senderId.value_or("(none)"));
    store().deleteMessageByKey(c.convId, c.senderId, c.msgId);
    EXPECT_EQ(stored(), c.left);
  }
  EXPECT_EQ(rowsInFile("Message"), 1) << "deleted in the file when it returns";
}

TEST_F(MessageDataHelperTest, UnreadCountsSeeUnsavedMessagesAndReadingClearsThem) {
  store().saveMessage(text("1", "c1", "ann", "2015-03-01 10:00:00", "a", 0));
  store().saveMessage(text("2", "c1", "ann", "2015-03-01 10:01:00", "b", 0));
  store().saveMessage(text("3", "c1", "me", "2015-03-01 10:02:00", "mine", 1));
  store().saveMessage(text("4", "c2", "bob", "2015-03-01 10:03:00", "c", 0));
  store().saveMessage(friendMessage("5", "c1", "ann", "0", "hello"));
  store().saveMessage(friendMessage("6", "c3", "cat", "-1"));
  EXPECT_EQ(store().getUnreadCountByConvId("c1"), 3) << "counted before the saves completed, the request too";
  EXPECT_EQ(store().getUnreadCountByConvId("c2"), 1);
  EXPECT_EQ(store().getUnreadCountForFriendRquest(), 2);
  settle();

  store().updateMessageReadStatus("c1");
  EXPECT_EQ(store().getUnreadCountByConvId("c1"), 0);
  EXPECT_EQ(store().getUnreadCountByConvId("c2"), 1);
  settle();
  EXPECT_EQ(posted, std::vector<std::string>{kConversationRefreshNotification});
  posted.clear();
  store().updateMessageReadStatus("nowhere");
  settle();
  EXPECT_TRUE(posted.empty());

  DBMessageModel request = friendMessage("7", "c4", "dan", "0", "hi");
  store().saveMessage(request);
  store().saveAddFriendConversation(request);
  EXPECT_EQ(store().getUnreadCountForFriendRquest(), 2) << "c1's request was read with its chat";
  settle();
  posted.clear();
  store().updateFriendRequestReadStatus();
  EXPECT_EQ(store().getUnreadCountForFriendRquest(), 0);
  settle();
  EXPECT_EQ(posted, std::vector<std::string>{kConversationRefreshNotification});
  auto rows = store().findAllConversation();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->get(Conversation::unreadCount), 0) << "the new-friends row reads as read";
  posted.clear();
  store().updateFriendRequestReadStatus();
  settle();
  EXPECT_TRUE(posted.empty()) << "nothing unread: nothing to say";
}

TEST_F(MessageDataHelperTest, HistoryDeletesLeaveFriendMessagesAndCallBackOnlyWhenSomethingWent) {
  store().saveMessage(text("1", "c1", "ann", "2015-03-01 10:00:00"));
  store().saveMessage(text("2", "c1", "me", "2015-03-01 10:01:00"));
  store().saveMessage(friendMessage("3", "c1", "ann", "-1"));
  store().saveMessage(text("4", "c2", "bob", "2015-03-01 10:02:00"));
  std::vector<bool> callbacks;
  store().deleteAllMessageFromConversation("c1", [&](bool ok, const auto&) { callbacks.push_back(ok); });
  store().deleteAllMessageFromConversation("c1", [&](bool ok, const auto&) { callbacks.push_back(ok); });
  store().deleteAllMessageFromConversation("none", [&](bool ok, const auto&) { callbacks.push_back(ok); });
  store().deleteAllMessageFromConversation("c2");
  settle();
  EXPECT_EQ(callbacks, std::vector<bool>{true}) << "the second and the empty one found nothing";
  EXPECT_EQ(describeMessages(store().findMessagesByConvId("c1")), "3/ann/c1 对方已同意您的好友请求 [-1]\n");
  EXPECT_TRUE(store().findMessagesByConvId("c2").empty());
  EXPECT_EQ(rowsInFile("Message"), 1);
}

TEST_F(MessageDataHelperTest, FindersOrderByTimeAndHistoryLoadsOnABackgroundQueue) {
  store().saveMessage(text("2", "c1", "ann", "2015-03-01 10:02:00", "second"));
  store().saveMessage(text("1", "c1", "me", "2015-03-01 10:01:00", "first"));
  store().saveMessage(text("9", "c2", "bob", "2015-03-01 09:00:00", "elsewhere"));
  store().saveMessage(friendMessage("5", "c1", "ann", "0", "hello", "2015-03-01 09:00:00"));
  store().saveMessage(friendMessage("6", "c3", "cat", "-2", "no", "2015-03-01 11:00:00"));
  settle();
  store().saveMessage(text("3", "c1", "ann", "2015-03-01 10:03:00", "third, not yet saved"));

  EXPECT_EQ(describeMessages(store().findMessagesByConvId("c1")),
            "5/ann/c1 hello [0]\n1/me/c1 first\n2/ann/c1 second\n3/ann/c1 third, not yet saved\n");
  EXPECT_EQ(describeMessages(store().findMessagesByConversationType(kMessageTypeFriend)),
            "6/cat/c3 no [-2]\n5/ann/c1 hello [0]\n");
  EXPECT_EQ(describeMessages(store().findRequestMessageByMsgType(kMessageTypeFriend)),
            "5/ann/c1 hello [0]\n6/cat/c3 no [-2]\n");

  // As the chat screen loads a history: on a background queue, the result handed to the main queue.
  std::vector<ObjectPtr> loaded;
  bool done = false;
  platform::dispatch::background().async([&] {
    std::vector<ObjectPtr> found = store().findMessagesByConvId("c1");
    platform::dispatch::main().async([&, found] {
      loaded = found;
      done = true;
    });
  });
  ASSERT_TRUE(app.runUntil([&] { return done; }));
  EXPECT_EQ(describeMessages(loaded), describeMessages(store().findMessagesByConvId("c1")))
      << "the thread's own context sees the unsaved message too";
}

TEST_F(MessageDataHelperTest, TwoUsersOnOneDeviceSeeOnlyTheirOwnMessages) {
  store().saveMessage(text("1", "c1", "ann", "2015-03-01 10:00:00", "to me", 0));
  store().saveMessage(friendMessage("2", "c1", "ann", "0", "be my friend"));
  settle();

  logInAs("other");
  EXPECT_TRUE(store().findMessagesByConvId("c1").empty());
  EXPECT_TRUE(store().findMessagesByConversationType(kMessageTypeFriend).empty());
  EXPECT_FALSE(store().getMessageByMsgId("1"));
  EXPECT_EQ(store().getUnreadCountByConvId("c1"), 0);
  EXPECT_EQ(store().getUnreadCountForFriendRquest(), 0);
  store().saveMessage(text("1", "c1", "ann", "2015-03-01 10:00:00", "to other", 0));
  store().saveMessage(friendMessage("3", "c1", "ann", "0", "to other too"));
  store().deleteAllMessageFromConversation("c1");
  settle();

  logInAs("me");
  EXPECT_EQ(describeMessages(store().findMessagesByConvId("c1")), "1/ann/c1 to me\n2/ann/c1 be my friend [0]\n")
      << "neither overwritten nor deleted by the other account";
  EXPECT_EQ(store().getUnreadCountForFriendRquest(), 1);
  logInAs(std::nullopt);
  EXPECT_TRUE(store().findMessagesByConvId("c1").empty());
}

TEST_F(MessageDataHelperTest, AnOlderStoreFileGainsTheChatEntitiesAndKeepsItsRows) {
  {
    // A file of an older model: messages without most of today's attributes and without owners.
    auto db = platform::storage::Database::open(platform::fs::documentsDirectory() / "VelmoChatModel.sqlite", {});
    ASSERT_TRUE(
        db->execute("CREATE TABLE \"Message\" (\"_pk\" INTEGER PRIMARY KEY, \"msgId\" TEXT, \"convId\" TEXT, "
                    "\"sendTime\" TEXT)"));
    ASSERT_TRUE(db->execute("INSERT INTO \"Message\" VALUES (7, 'old', 'c1', '2015-01-01 08:00:00')"));
  }
  logInAs(std::nullopt);
  EXPECT_EQ(describeMessages(store().findMessagesByConvId("c1")), "old/-/c1 (none)\n");
  store().saveMessage(text("new", "c1", "ann", "2015-03-01 10:00:00", "after the update"));
  store().createSingleChatConversation(text("new", "c1", "ann", "2015-03-01 10:00:00"), "Ann", std::nullopt);
  settle();
  EXPECT_EQ(describeMessages(store().findMessagesByConvId("c1")), "old/-/c1 (none)\nnew/ann/c1 after the update\n");
  EXPECT_TRUE(store().isConversationExists("c1"));

  for (const auto& [table, attributes] : {std::pair{"Message", 33}, std::pair{"Conversation", 15}}) {
    std::optional<size_t> columns;
    VelmoChatModel::setupStore().store().runOnConnection([&, table = table](platform::storage::Database& db) {
      if (auto rows = db.query(std::string("PRAGMA table_info(\"") + table + "\")")) columns = rows->size();
    });
    EXPECT_EQ(columns, static_cast<size_t>(attributes) + 1) << table << ": its attributes and the key";
  }
}

TEST_F(MessageDataHelperTest, AStoreThatCannotOpenFailsEverySaveAndFindsNothing) {
  // A file where the store's folder goes: no store can be made there. (A folder in the store file's own place
  // would be damage, set aside as the store opens.)
  const auto documents = platform::fs::documentsDirectory();
  std::filesystem::remove_all(documents);
  ASSERT_TRUE(platform::fs::writeFileAtomically(documents, "not a folder"));
  std::vector<bool> results;
  store().saveMessage(text("1", "c1", "ann", "2015-03-01 10:00:00"),
                      [&](bool ok, const auto& error) { results.push_back(ok || !error); });
  app.runUntilIdle();
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_TRUE(store().findMessagesByConvId("c1").empty());
  EXPECT_EQ(store().getUnreadCountByConvId("c1"), 0);
}

}  // namespace
