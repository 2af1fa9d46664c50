// Sending between two phones: what the sender stores and announces, what the service carries, and the send
// state that settles it; and the friend actions the friend screens send through the messaging seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/NotificationNames.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImError.h"
#include "platform/media/AudioPlayer.h"
#include "platform/storage/Database.h"
#include "platform/storage/ObjectStore.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"

namespace im = platform::im;
using velmo_test::Phone;

namespace {

// A text as a chat screen makes it: sending, read, not yet sent.
std::shared_ptr<DBMessageModel> text(const Phone& from, const std::string& convId, const std::string& body,
                                     const std::string& msgId) {
  // receiverId and convId both hold the conversation id; isSent 0 and sendStatus "sending" are the
  // state the send must move on from.
  return std::make_shared<DBMessageModel>(DBMessageModel{.msgId = msgId,
                                                         .msgType = kMessageTypeText,
                                                         .senderId = from.user.userId,
                                                         .senderLogo = "http://img.example/a.png",
                                                         .receiverId = convId,
                                                         .convType = kConversationTypeSingleChat,
                                                         .sendTime = "2015-03-12 10:15:30",
                                                         .msgBody = body,
                                                         .senderName = from.user.nickName,
                                                         .isSent = 0,
                                                         .isRead = 1,
                                                         .sendStatus = kMessageSendStatusSending,
                                                         .convId = convId});
}

// A phone's stored record under msgId, copied out while that phone's guard is alive.
std::optional<DBMessageModel> stored(Phone& phone, const std::string& msgId) {
  auto in = phone.enter();
  auto record = MessageDataHelper::instance().getMessageByMsgId(msgId);
  if (!record) return std::nullopt;
  return Message::record(*record);
}

// Only friend-type records, read from the given phone's store.
std::vector<DBMessageModel> friendMessages(Phone& phone) {
  auto in = phone.enter();
  std::vector<DBMessageModel> records;
  for (const auto& record : MessageDataHelper::instance().findRequestMessageByMsgType(kMessageTypeFriend)) {
    records.push_back(Message::record(*record));
  }
  return records;
}

// Returns -1 when the phone has no player, so a missing player is never counted as silent.
int sounds(Phone& phone) {
  auto in = phone.enter();
  auto& player = ImSessionManager::instance().audioPlayer();
  return player ? player->plays() : -1;
}

class SendingMessagesTest : public velmo_test::TwoPhones {
 protected:
  SendingMessagesTest() {
    // Both phones record the same four names, so the sender's and the receiver's announcements can
    // be compared.
    for (Phone* phone : {&alice, &bob}) {
      phone->record({kMessageSendNotification, kMessageStatusRefreshNotification, kReloadFriendRequestNotification,
                     kReloadFriendsListNotification});
    }
    chat = alice.singleChatWith(bob.user.userId);
  }

  // Sends through alice's manager inside her scope, as a chat screen would.
  void send(const std::shared_ptr<DBMessageModel>& message) {
    auto in = alice.enter();
    alice.manager().sendCommonMessage(message);
  }

  std::shared_ptr<im::ImConversation> chat;
};

TEST_F(SendingMessagesTest, ATextIsStoredAndAnnouncedWhileSendingThenSentAndReceived) {
  ASSERT_TRUE(chat);
  auto message = text(alice, chat->conversationId(), "hi", "20150312101530123000");
  send(message);
  // Before the service answers: stored as sending, and the chat screen was told to show it.
  ASSERT_TRUE(stored(alice, "20150312101530123000"));
  EXPECT_EQ(stored(alice, "20150312101530123000")->sendStatus, kMessageSendStatusSending);
  // Posted entries are the notification name plus ":" and the message id.
  EXPECT_EQ(alice.posted, (std::vector<std::string>{"kMessageSendNotification:20150312101530123000"}));

  settle();
  // The shared record the caller passed in is the one updated, not a copy.
  EXPECT_EQ(message->sendStatus, kMessageSendStatusSent) << "the caller's record is the one the answer fills";
  EXPECT_EQ(message->isSent, 1);
  auto own = stored(alice, "20150312101530123000");
  EXPECT_EQ(own->sendStatus, kMessageSendStatusSent);
  EXPECT_EQ(own->isSent, 1);
  EXPECT_EQ(alice.posted, (std::vector<std::string>{"kMessageSendNotification:20150312101530123000",
                                                    "kMessageStatusRefreshNotification:20150312101530123000"}));

  auto received = stored(bob, "20150312101530123000");
  ASSERT_TRUE(received);
  EXPECT_EQ(received->msgBody, "hi");
  EXPECT_EQ(received->senderId, alice.user.userId);
  EXPECT_EQ(received->convId, chat->conversationId());
  EXPECT_EQ(received->convType, kConversationTypeSingleChat);
  EXPECT_EQ(received->isRead, 0);
  // The receiver's record has no send status at all.
  EXPECT_EQ(received->sendStatus, std::nullopt);
  EXPECT_EQ(bob.posted, (std::vector<std::string>{"kMessageSendNotification:20150312101530123000"}));
  EXPECT_EQ(sounds(bob), 1);
  auto in = bob.enter();
  auto row = MessageDataHelper::instance().findConversationById(chat->conversationId());
  ASSERT_TRUE(row) << "the receiver's conversation row";
}

TEST_F(SendingMessagesTest, SendStatesEndAtFailedWhenTheMessageCannotGoOut) {
  ASSERT_TRUE(chat);
  struct Case {
    const char* what;
    std::string convId;
    bool serviceFails;
    std::optional<long> keeperRefuses;  // the service's owner refuses to keep the message, with this code
    std::string toast;                  // what the person is told besides the failed mark
  };
  // Five ways the message cannot go out; only the two refusals by the keeper also show a toast.
  const std::vector<Case> cases = {
      {"the service fails", chat->conversationId(), true, std::nullopt, ""},
      {"the service cannot keep it", chat->conversationId(), false, im::im_error::kNotKept,
       ImSessionManager::kMessageNotKeptByServiceText},
      {"the service takes nothing this long", chat->conversationId(), false, im::im_error::kMessageTooLarge,
       ImSessionManager::kMessageTooLongText},
      {"no conversation has the record's id", "no-such-conversation", false, std::nullopt, ""},
      {"the record names no conversation", "", false, std::nullopt, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The ids end in 0 to 4, one record per case.
    const std::string id = "2015031210153012300" + std::to_string(n++);
    alice.posted.clear();
    // The failure is tied to u-alice, so only her send fails.
    if (c.serviceFails) service->failNextOperation(im::ImError::make(im::im_error::kServiceFailure), "u-alice");
    if (c.keeperRefuses) {
      // Refuses any operation that carries a message and lets every other operation through.
      service->setKeeper([code = *c.keeperRefuses](const im::ImConversationRecord&,
                                                    const im::ImMessage* message) -> std::optional<im::ImError> {
        if (message) return im::ImError::make(code);
        return std::nullopt;
      });
    }
    auto message = text(alice, c.convId, "hi", id);
    send(message);
    settle();
    // Cleared at once, so a later case or send is not refused.
    service->setKeeper({});
    {
      auto in = alice.enter();
      const auto toasts = CustomToastView::toastForView(*alice.window);
      const auto shown = std::find_if(toasts.begin(), toasts.end(),
                                      [&](const auto& toast) { return toast->textLabel()->text() == c.toast; });
      if (c.toast.empty()) {
        // The streamed text is evaluated only when the expectation fails, that is when toasts is
        // not empty, so front() is safe to call here.
        EXPECT_TRUE(toasts.empty()) << toasts.front()->textLabel()->text();
      } else {
        EXPECT_NE(shown, toasts.end()) << c.toast;
      }
      // Toasts are removed so the next case starts with none.
      for (const auto& toast : toasts) toast->removeFromSuperview();
    }
    EXPECT_EQ(message->sendStatus, kMessageSendStatusFailed);
    EXPECT_EQ(message->isSent, 0);
    ASSERT_TRUE(stored(alice, id));
    EXPECT_EQ(stored(alice, id)->sendStatus, kMessageSendStatusFailed) << "never left at sending";
    // Every failure still posts the send notification and then the status refresh for its id.
    EXPECT_EQ(alice.posted,
              (std::vector<std::string>{"kMessageSendNotification:" + id, "kMessageStatusRefreshNotification:" + id}));
    EXPECT_FALSE(stored(bob, id));
  }
}

// A text whose save fails (the store's file is no longer where the next launch looks) is not sent: its state is
// failed in the record and in what the store holds, its row is told so, the person hears that the store kept
// nothing, and the peer receives nothing.
TEST_F(SendingMessagesTest, ATextTheStoreDidNotKeepIsFailedAndNotSent) {
  ASSERT_TRUE(chat);
  // Adds the not-kept and save-failed notifications to what alice records.
  alice.record({kMessageNotKeptNotification, kChatStoreSaveFailedNotification});
  std::filesystem::path file;
  {
    auto in = alice.enter();
    file = VelmoChatModel::setupStore().store().file();
  }
  const auto aside = file.string() + ".aside";
  // The store file is moved away for the send, so the save fails, and it is moved back after
  // settle() so later reads work.
  std::filesystem::rename(file, aside);
  auto message = text(alice, chat->conversationId(), "not kept", "20150312101530123999");
  send(message);
  settle();
  std::filesystem::rename(aside, file);
  EXPECT_EQ(message->sendStatus, kMessageSendStatusFailed);
  EXPECT_EQ(message->isSent, 0);
  auto own = stored(alice, "20150312101530123999");
  ASSERT_TRUE(own) << "the chat still shows it";
  EXPECT_EQ(own->sendStatus, kMessageSendStatusFailed);
  const auto& posted = alice.posted;
  EXPECT_NE(std::find(posted.begin(), posted.end(), "kMessageNotKeptNotification:20150312101530123999"), posted.end());
  EXPECT_NE(std::find(posted.begin(), posted.end(), "kChatStoreSaveFailedNotification"), posted.end());
  EXPECT_EQ(std::find(posted.begin(), posted.end(), "kMessageStatusRefreshNotification:20150312101530123999"),
            posted.end())
      << "no save reported success";
  EXPECT_FALSE(stored(bob, "20150312101530123999")) << "nothing went out";
}

// A text whose first save got through, and whose send state's save then fails (the store's file gone from its
// name), is failed at once, whether the service took it or not: its row is told, with the failed state the chat
// draws the mark from, and the store writes that state with its next save that gets through. A state the store
// does not hold ("sending", or sent) is never what the chat shows.
TEST_F(SendingMessagesTest, ASendStateTheStoreCannotKeepLeavesTheMessageFailed) {
  ASSERT_TRUE(chat);
  alice.record({kMessageNotKeptNotification, kChatStoreSaveFailedNotification});
  struct Case {
    const char* what;
    bool serviceFails;
  };
  int n = 0;
  // Two cases: whether or not the service also refuses, the lost state save must leave the message
  // failed.
  for (const Case& c : {Case{"the service refuses it too", true}, Case{"the service took it", false}}) {
    SCOPED_TRACE(c.what);
    const std::string id = "2015031210153012310" + std::to_string(n++);
    alice.posted.clear();
    std::filesystem::path file;
    {
      auto in = alice.enter();
      file = VelmoChatModel::setupStore().store().file();
    }
    if (c.serviceFails) service->failNextOperation(im::ImError::make(im::im_error::kServiceFailure), "u-alice");
    auto message = text(alice, chat->conversationId(), "first save only", id);
    send(message);
    {
      auto in = alice.enter();
      // The first save is in the file; every later one fails.
      VelmoChatModel::setupStore().store().runOnConnection([](platform::storage::Database&) {});
    }
    const auto aside = file.string() + ".aside";
    // Moved after the first save reached the file, so only the send state's save fails.
    std::filesystem::rename(file, aside);
    settle();
    std::filesystem::rename(aside, file);
    EXPECT_EQ(stored(alice, id)->sendStatus, kMessageSendStatusFailed);
    EXPECT_EQ(stored(alice, id)->isSent, 0);
    const auto& posted = alice.posted;
    EXPECT_NE(std::find(posted.begin(), posted.end(), "kMessageStatusRefreshNotification:" + id), posted.end())
        << "its row is drawn again, failed";
    EXPECT_NE(std::find(posted.begin(), posted.end(), "kChatStoreSaveFailedNotification"), posted.end());
    // Bob has the message exactly when the service took it.
    EXPECT_EQ(stored(bob, id).has_value(), !c.serviceFails);

    auto in = alice.enter();
    // With the file back, this save must succeed; it writes the pending failed state, which is
    // then read straight from the database.
    ASSERT_TRUE(VelmoChatModel::mainContext().saveAndWait().success);
    std::optional<std::string> held;
    VelmoChatModel::setupStore().store().runOnConnection([&](platform::storage::Database& db) {
      auto rows = db.query("SELECT sendStatus FROM Message WHERE msgId = ?", {id});
      if (rows && !rows->empty()) held = rows->front().text("sendStatus");
    });
    EXPECT_EQ(held, kMessageSendStatusFailed) << "what the next launch finds";
  }
}

TEST_F(SendingMessagesTest, AMessageGoesOutInItsOwnConversationNotTheCurrentOne) {
  // A third phone, so a message that went to the wrong conversation would show up at carol.
  Phone carol{service, backend, {"u-carol", "Carol", "13800000003", "pw", "tok-carol"}};
  carol.record({kMessageSendNotification});
  auto withCarol = alice.singleChatWith("u-carol");
  ASSERT_TRUE(chat && withCarol);
  {
    // A photo of the chat with Bob finishes uploading after the user opened the chat with Carol.
    auto in = alice.enter();
    // The manager's current conversation is carol's chat while the record names bob's chat.
    alice.manager().setConversation(withCarol);
    alice.manager().sendMessageByIm(text(alice, chat->conversationId(), "for bob", "20150312101530123000"));
  }
  settle();
  {
    auto in = carol.enter();
    // Runs carol's loop until idle, so any message delivered to her would already have been
    // announced.
    carol.app.runUntilIdle();
  }
  auto atBob = stored(bob, "20150312101530123000");
  ASSERT_TRUE(atBob);
  EXPECT_EQ(atBob->msgBody, "for bob");
  EXPECT_TRUE(carol.posted.empty());
  // The service itself holds no message in carol's conversation.
  EXPECT_EQ(service->conversation(withCarol->conversationId())->messages.size(), 0u);
}

TEST_F(SendingMessagesTest, FriendActionsReachThePeerAndLeaveNothingWithTheSender) {
  struct Case {
    const char* state;
    std::optional<std::string> greeting;
    std::vector<std::string> bobHears;
  };
  // Each state with the notifications bob must post in order; only the request carries a greeting.
  const std::vector<Case> cases = {
      {kFriendStatusRequest, "我是Alice", {"kReloadFriendRequestNotification"}},
      {kFriendStatusAccepted, std::nullopt, {"kReloadFriendsListNotification", "kReloadFriendRequestNotification"}},
      {kFriendStatusRefused, std::nullopt, {"kReloadFriendRequestNotification"}},
  };
  // A running count, since each case adds exactly one play at bob.
  int soundsBefore = sounds(bob);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    alice.posted.clear();
    bob.posted.clear();
    {
      auto in = alice.enter();
      // Sends the friend action to bob's user id through the current messaging manager.
      MessagingManager::current()->handleFriendRequest(bob.user.userId, c.greeting, c.state);
    }
    settle();
    EXPECT_TRUE(alice.posted.empty()) << "the sender keeps no copy";
    EXPECT_TRUE(friendMessages(alice).empty());
    {
      auto in = alice.enter();
      // A friend action must not change the manager's current conversation from alice's chat with
      // bob.
      ASSERT_TRUE(alice.manager().conversation());
      EXPECT_EQ(alice.manager().conversation()->conversationId(), chat->conversationId());
    }
    auto inbox = friendMessages(bob);
    ASSERT_FALSE(inbox.empty());
    EXPECT_EQ(inbox.back().friendStatus, c.state);
    EXPECT_EQ(inbox.back().senderId, alice.user.userId);
    EXPECT_EQ(inbox.back().senderName, alice.user.nickName);
    EXPECT_EQ(inbox.back().convId, chat->conversationId()) << "the conversation it came through, not the target id";
    if (c.greeting) {
      EXPECT_EQ(inbox.back().msgBody, c.greeting);
    }
    EXPECT_EQ(bob.posted, c.bobHears);
    EXPECT_EQ(sounds(bob), ++soundsBefore) << "each friend action sounds";
    auto in = bob.enter();
    // Advancing five seconds lets the sound end before the next case plays again.
    bob.app.advance(std::chrono::seconds(5));  // the sound ends
  }
}

TEST_F(SendingMessagesTest, TheEnvelopeOfAnAcceptanceHasAnEmptyBodyAndNoSendFields) {
  auto in = alice.enter();
  auto accept = alice.manager().configMessage("u-bob", std::nullopt, kFriendStatusAccepted);
  // Before sending, convId holds the target user id, not a conversation id.
  EXPECT_EQ(accept->convId, "u-bob");
  EXPECT_EQ(accept->senderId, "u-alice");
  EXPECT_EQ(accept->msgType, kMessageTypeFriend);
  EXPECT_EQ(accept->msgBody, std::nullopt);
  EXPECT_EQ(accept->convType, std::nullopt);
  EXPECT_EQ(accept->sendStatus, std::nullopt);
  // The accepted state's value sits in friendstatus, followed by an empty body element.
  EXPECT_NE(alice.manager().getFinalMessage(*accept).find("<friendstatus>-1</friendstatus><body></body>"),
            std::string::npos);

  // Sent on its own: still nothing stored, and the completion leaves the record's send fields alone.
  alice.manager().sendCommonMessage(accept);
  settle();
  // The send completion leaves send fields alone when they were unset.
  EXPECT_EQ(accept->sendStatus, std::nullopt);
  EXPECT_EQ(accept->isSent, std::nullopt);
  EXPECT_TRUE(alice.posted.empty());
  // Bob holds exactly one friend message, the acceptance.
  EXPECT_EQ(friendMessages(bob).size(), 1u);
}

}  // namespace
