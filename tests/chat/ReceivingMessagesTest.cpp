// Receiving on one of two phones: what is checked against the service before anything is kept, the read flag
// and the sound, room fields, friend actions and removals, and the logged-in-elsewhere notice.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/NotificationNames.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/DBUserInfoModel.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/media/AudioPlayer.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AppDelegate.h"
#include "support/UiTest.h"

namespace im = platform::im;
using platform::Json;
using velmo_test::Phone;
using velmo_test::Reply;

namespace {

using namespace std::chrono_literals;

// An envelope as any sender may write it.
struct Envelope {
  // Default id. stored() with no argument looks for exactly this id, so every envelope that keeps
  // it lands on the same lookup.
  std::string id = "20150312101530123000";
  std::string from{};
  std::string to{};
  std::string type = kMessageTypeText;
  std::string identity{};
  std::string friendStatus{};
  // Optional so that std::nullopt leaves out the whole body element, which differs from an empty
  // body; a set body goes inside CDATA, so non-ASCII text passes through verbatim.
  std::optional<std::string> body = "hi";

  // Builds the wire XML with the fields in a fixed order. Logo, name and time are fixed, identity
  // and friendstatus are always written even when empty, and the body is appended only when set.
  std::string text() const {
    std::string xml = "<message><id>" + id + "</id><from>" + from + "</from><to>" + to + "</to><type>" + type +
                      "</type><logo></logo><name>n</name><time>2015-03-12 10:15:30</time><identity>" + identity +
                      "</identity><friendstatus>" + friendStatus + "</friendstatus>";
    if (body) xml += "<body><![CDATA[" + *body + "]]></body>";
    return xml + "</message>";
  }
};

// Fixture on two phones: alice is the receiver under test and bob the ordinary sender; chat is
// alice's single chat with bob.
class ReceivingMessagesTest : public velmo_test::TwoPhones {
 protected:
  ReceivingMessagesTest() {
    // Only these four names are recorded, so alice.posted lists exactly the announcements a
    // delivery caused among them, and an empty list means none fired.
    alice.record({kMessageSendNotification, kReloadFriendRequestNotification, kReloadFriendsListNotification,
                  kAccountStatusChangedNotification});
    // May be null; the tests that depend on it first check it with ASSERT_TRUE(chat).
    chat = alice.singleChatWith(bob.user.userId);
  }

  // Reads alice's message store while the guard from alice.enter() is alive and copies the record
  // into a value; std::nullopt means nothing was kept under that id.
  std::optional<DBMessageModel> stored(const std::string& msgId = "20150312101530123000") {
    auto in = alice.enter();
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId);
    if (!record) return std::nullopt;
    return Message::record(*record);
  }
  // Play count of alice's audio player, or -1 when there is no player, so a missing player can
  // never pass a check for 0.
  int sounds() {
    auto in = alice.enter();
    auto& player = ImSessionManager::instance().audioPlayer();
    return player ? player->plays() : -1;
  }
  // Writes bob straight into alice's friend store, with no service round trip, so a removal test
  // has a friend to lose.
  void befriendBob() {
    auto in = alice.enter();
    DBUserInfoModel friendRecord;
    friendRecord.userId = bob.user.userId;
    friendRecord.nickName = bob.user.nickName;
    UserDataHelper::instance().saveFriends(friendRecord);
  }
  bool bobIsFriend() {
    auto in = alice.enter();
    return UserDataHelper::instance().findFriendById(bob.user.userId) != nullptr;
  }
  // Bob as sender, chat's conversation as "to", and every other field left at its default (text
  // type, body "hi", default id).
  Envelope fromBob() const { return Envelope{.from = bob.user.userId, .to = chat->conversationId()}; }
  std::shared_ptr<ui::AlertView> alert() {
    auto in = alice.enter();
    return ImSessionManager::instance().logoutAlert();
  }

  std::shared_ptr<im::ImConversation> chat;
};

// Each case is delivered under bob's real account, while the envelope claims another sender, no
// sender, or is a coupon notice; none may be kept, announced or sound.
TEST_F(ReceivingMessagesTest, WhatTheServiceSaysOverridesWhatTheEnvelopeClaims) {
  ASSERT_TRUE(chat);
  struct Case {
    const char* what;
    std::string sentAs;
    Envelope envelope;
  };
  // Each envelope differs from fromBob() in one field only, so a case isolates one check.
  Envelope forgedFrom = fromBob();
  forgedFrom.from = "u-carol";
  Envelope noFrom = fromBob();
  noFrom.from = "";
  Envelope coupon = fromBob();
  coupon.type = kMessageTypeCoupon;
  Envelope newCoupon = fromBob();
  newCoupon.type = kMessageTypeNewCoupon;
  const std::vector<Case> cases = {
      {"another user's id in \"from\"", bob.user.userId, forgedFrom},
      {"no \"from\" at all", bob.user.userId, noFrom},
      {"a coupon notice", bob.user.userId, coupon},
      {"a new-coupon notice", bob.user.userId, newCoupon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument is the sender as the service knows it; the envelope's "from" is only a
    // claim checked against it.
    deliver(chat->conversationId(), c.sentAs, c.envelope.text());
    // Every case uses the default id, so a record kept by any case would also fail the cases after
    // it.
    EXPECT_FALSE(stored());
    EXPECT_TRUE(alice.posted.empty());
    // Expecting 0 rather than checking "not 1" also proves the player exists, since a missing one
    // gives -1.
    EXPECT_EQ(sounds(), 0);
  }

  // The same envelope from its true sender is kept, in the conversation it came through whatever "to" said.
  Envelope genuine = fromBob();
  // "to" is deliberately wrong, to show that the stored conversation comes from the delivery path
  // and not from the envelope.
  genuine.to = "elsewhere";
  deliver(chat->conversationId(), bob.user.userId, genuine.text());
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->convId, chat->conversationId());
}

TEST_F(ReceivingMessagesTest, GroupRolesComeFromTheRoomNotFromTheEnvelope) {
  // The room's attributes name u-carol as creator and u-dave as assistant; these attributes, not
  // the envelope's identity field, decide each sender's role.
  const std::string room = service->createConversation(
      "Velmo咖啡", {"u-alice", "u-bob", "u-carol"},
      Json{{"type", 1}, {"logo", "http://img.example/room.png"}, {"creater", "u-carol"}, {"assistant", {"u-dave"}}},
      "u-carol");
  // u-dave must also be a member, or his message would not be delivered into the room.
  service->addMembers(room, {"u-dave"}, "u-carol");
  // Lets alice's client see the new room and its members before anything is delivered.
  settle();
  struct Case {
    std::string sender;
    std::string claimed;
    std::string identity;
  };
  // Expected roles, traced: bob claiming creator or assistant, or claiming nothing, is stored as
  // member; his "connected" claim is kept as it stands; carol claiming member is stored as
  // creator; dave claiming nothing is stored as assistant.
  const std::vector<Case> cases = {
      {"u-bob", kGroupIdentityCreater, kGroupIdentityMember},
      {"u-bob", kGroupIdentityAssistant, kGroupIdentityMember},
      {"u-bob", "", kGroupIdentityMember},
      {"u-bob", kGroupIdentityConnected, kGroupIdentityConnected},
      {"u-carol", kGroupIdentityMember, kGroupIdentityCreater},
      {"u-dave", "", kGroupIdentityAssistant},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender + " claiming " + c.claimed);
    // n runs from 0 to 5, so the ids end in 0 to 5 and each case is looked up under its own
    // record.
    Envelope envelope{
        .id = "2015031210153012300" + std::to_string(n++), .from = c.sender, .to = room, .identity = c.claimed};
    deliver(room, c.sender, envelope.text());
    auto record = stored(envelope.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->identity, c.identity);
    // The room's type, name and logo are copied into every record, whoever sent it.
    EXPECT_EQ(record->convType, kConversationTypeGroup);
    EXPECT_EQ(record->groupName, "Velmo咖啡");
    EXPECT_EQ(record->groupLogo, "http://img.example/room.png");
  }

  // In a single chat nobody has a role.
  Envelope single = fromBob();
  // A creator claim in a single chat, which must end up with no identity, a single-chat type and
  // no group logo.
  single.identity = kGroupIdentityCreater;
  deliver(chat->conversationId(), bob.user.userId, single.text());
  EXPECT_EQ(stored()->identity, std::nullopt);
  EXPECT_EQ(stored()->convType, kConversationTypeSingleChat);
  EXPECT_EQ(stored()->groupLogo, std::nullopt);
}

// Read flag and sound are checked apart: the flag depends on which conversation the chat screen
// shows, and the sound on whether any chat screen is shown at all.
TEST_F(ReceivingMessagesTest, TheReadFlagFollowsTheConversationOnScreenAndTheSoundAnyChatScreen) {
  ASSERT_TRUE(chat);
  const std::string other = service->createConversation("", {"u-alice", "u-bob"}, Json{{"type", 1}}, "u-bob");
  const std::string muted = service->createConversation("", {"u-alice", "u-bob"}, Json{{"type", 1}}, "u-bob");
  {
    auto in = alice.enter();
    bool done = false;
    // Mutes one conversation through alice's client and runs her loop until the callback reports
    // success, so the muted case really tests a muted conversation.
    alice.conversation(muted)->mute([&](bool ok, const auto&) { done = ok; });
    alice.app.runUntilIdle();
    ASSERT_TRUE(done);
  }
  struct Case {
    const char* what;
    std::optional<std::string> onScreen;  // the conversation of the chat screen shown, if any
    std::string arrivesIn;
    long isRead;
    bool sounds;
  };
  // Traced: a message is read only when its own conversation is on screen, and it sounds only when
  // no chat screen is shown and the conversation is not muted. For example, another conversation
  // on screen gives isRead 0 and no sound.
  const std::vector<Case> cases = {
      {"no chat screen", std::nullopt, chat->conversationId(), 0, true},
      {"its own chat screen", chat->conversationId(), chat->conversationId(), 1, false},
      {"another conversation's chat screen", other, chat->conversationId(), 0, false},
      {"a muted conversation, no chat screen", std::nullopt, muted, 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh navigation stack with a plain root for each case, so no chat screen from an earlier
    // case is still shown.
    auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    {
      auto in = alice.enter();
      alice.window->setRootViewController(navigation);
      if (c.onScreen) {
        auto screen = std::make_shared<ChatRoomViewController>();
        screen->conversation = alice.conversation(*c.onScreen);
        navigation->pushViewController(screen, false);
      }
      alice.app.advance(5s);  // any earlier sound ends
    }
    // Counts taken before and after, so only this case's play is measured.
    const int before = sounds();
    // Per-case ids keep the records apart, and "to" matches the conversation the message arrives
    // in.
    Envelope envelope{.id = "2015031210153012300" + std::to_string(n++), .from = bob.user.userId, .to = c.arrivesIn};
    deliver(c.arrivesIn, bob.user.userId, envelope.text());
    auto record = stored(envelope.id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->isRead, c.isRead);
    EXPECT_EQ(sounds() - before, c.sounds ? 1 : 0);
    auto in = alice.enter();
    // Returning to the root must clear the delegate's chat-read flag. This is checked in every
    // case so the next one starts with no chat screen.
    navigation->popToRootViewControllerAnimated(false);
    EXPECT_FALSE(alice.delegate->isChatMessageRead) << "the chat screen has left";
  }
}

TEST_F(ReceivingMessagesTest, AFriendRequestWhileTheInboxIsOpenIsReadAndStillSounds) {
  {
    auto in = alice.enter();
    // Sets the delegate's friend-message flag directly, which stands for the friend inbox being
    // open, as the test name says.
    alice.delegate->isFriendMessageRead = true;
  }
  Envelope request = fromBob();
  request.type = kMessageTypeFriend;
  request.friendStatus = kFriendStatusRequest;
  // A non-ASCII greeting, which reaches the store through the CDATA body.
  request.body = "我是Bob";
  deliver(chat->conversationId(), bob.user.userId, request.text());
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->isRead, 1);
  EXPECT_EQ(stored()->friendStatus, kFriendStatusRequest);
  EXPECT_EQ(sounds(), 1);
  // The only announcement is the friend-request reload; the chat's send notification must not
  // appear.
  EXPECT_EQ(alice.posted, (std::vector<std::string>{"kReloadFriendRequestNotification"}))
      << "no chat announcement follows a friend action";
}

TEST_F(ReceivingMessagesTest, OnlyThePeerItselfInTheirSingleChatEndsAFriendship) {
  // Stubs the server's removal call as a success. The rejected cases expect no request at all to
  // reach this stub.
  backend.on("POST", "/forward/api/rest/router",
             Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[]})"));
  befriendBob();
  // Three places that are not bob's single chat with alice: a room (type 1), a chat of three (type
  // 0, with u-carol added), and alice's single chat with u-carol.
  const std::string room = service->createConversation("", {"u-alice", "u-bob"}, Json{{"type", 1}}, "u-bob");
  const std::string group = service->createConversation("", {"u-alice", "u-bob"}, Json{{"type", 0}}, "u-bob");
  service->addMembers(group, {"u-carol"}, "u-bob");
  const std::string withCarol = alice.singleChatWith("u-carol")->conversationId();
  // Lets alice's client learn of these conversations before anything is delivered.
  settle();

  struct Case {
    const char* what;
    std::string conversation;
    std::string sentAs;
    std::string from;
    std::string type;
  };
  // Each case changes one condition of the accepted removal: the conversation, the real sender, or
  // the message type.
  const std::vector<Case> cases = {
      {"in a room", room, "u-bob", "u-bob", kMessageTypeFriend},
      {"in a chat of three", group, "u-bob", "u-bob", kMessageTypeFriend},
      {"in another user's single chat", withCarol, "u-bob", "u-bob", kMessageTypeFriend},
      {"under Bob's name by Carol", chat->conversationId(), "u-carol", "u-bob", kMessageTypeFriend},
      {"as a chat message", chat->conversationId(), "u-bob", "u-bob", kMessageTypeText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses the default id and body, so stored() in the loop checks that nothing at all was kept.
    Envelope removal{.from = c.from, .to = c.conversation, .type = c.type, .friendStatus = kFriendStatusRemoved};
    deliver(c.conversation, c.sentAs, removal.text());
    EXPECT_TRUE(bobIsFriend());
    EXPECT_FALSE(stored());
    EXPECT_TRUE(alice.posted.empty());
    EXPECT_EQ(backend.requestCount(), 0u);
  }

  Envelope removal = fromBob();
  removal.type = kMessageTypeFriend;
  removal.friendStatus = kFriendStatusRemoved;
  // The accepted removal carries no body element.
  removal.body = std::nullopt;
  deliver(chat->conversationId(), bob.user.userId, removal.text());
  // The removal finishes only after the server's reply, so the test waits for its announcement
  // instead of checking right away.
  ASSERT_TRUE(settleUntil(alice, [&] { return !alice.posted.empty(); }));
  EXPECT_FALSE(bobIsFriend());
  EXPECT_EQ(alice.posted, (std::vector<std::string>{"kReloadFriendsListNotification"}));
  ASSERT_EQ(backend.requestCount(), 1u);
  // The server request names the peer in its friendId form field.
  EXPECT_EQ(backend.lastRequest()->formValue("friendId"), "u-bob");
  EXPECT_FALSE(stored()) << "a removal is never kept";
  EXPECT_EQ(sounds(), 0) << "nor heard";
}

TEST_F(ReceivingMessagesTest, AFailedServerRemovalKeepsTheFriend) {
  // A reply with errorCount 1, which the client must treat as a failed removal.
  backend.on("POST", "/forward/api/rest/router",
             Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"x",)"
                         R"("pkInfo":""}]})"));
  befriendBob();
  Envelope removal = fromBob();
  removal.type = kMessageTypeFriend;
  removal.friendStatus = kFriendStatusRemoved;
  deliver(chat->conversationId(), bob.user.userId, removal.text());
  // Waits until the one request was made and no transfer is still open, so the reply has been
  // handled before the friend is checked.
  ASSERT_TRUE(settleUntil(
      alice, [&] { return backend.requestCount() == 1 && platform::net::HttpClient::transfersInFlight() == 0; }));
  EXPECT_TRUE(bobIsFriend());
  EXPECT_TRUE(alice.posted.empty());
}

TEST_F(ReceivingMessagesTest, AGuestHearsARoomThroughTheGuestClient) {
  // Switched to guest before the device id is read, and that id is the member added to the room.
  alice.asGuest();
  std::string device;
  {
    auto in = alice.enter();
    device = DeviceUDID::UDID();
  }
  // The room lists the guest's device id as a member, so delivery has to go through the guest
  // client.
  const std::string room = service->createConversation("Room", {device, "u-bob"}, Json{{"type", 1}}, "u-bob");
  settle();
  Envelope said{.from = "u-bob", .to = room};
  deliver(room, "u-bob", said.text());
  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->convId, room);
  EXPECT_EQ(stored()->convType, kConversationTypeGroup);
  EXPECT_EQ(stored()->groupName, "Room");
}

// A plain test with its own service, backend and phone, so the blocked path exists before any
// store is opened.
TEST(ReceivingIntoABlockedStore, AFolderWhereTheStoreBelongsIsSetAsideAndTheMessageIsKept) {
  // A folder stands where the store's file belongs: the store sets it aside and starts afresh, so the message
  // that comes in meanwhile is kept and announced rather than lost.
  auto service = im::InProcessImService::create();
  velmo_test::FakeBackend backend;
  Phone alice{service, backend, {"u-alice", "Alice", "13800000001", "pw", "tok-alice"}};
  const std::filesystem::path file = alice.app.container() / "Documents" / VelmoChatModel::kStoreFileName;
  // create_directories makes a folder at the exact path of the store file.
  std::filesystem::create_directories(file);
  alice.record({kConversationRefreshNotification});
  const std::string room = service->createConversation("Room", {"u-alice", "u-bob"}, Json{{"type", 1}}, "u-bob");
  Envelope said{.from = "u-bob", .to = room};
  // Delivered through the service directly; this fixture has no deliver() helper.
  service->deliverMessage(room, "u-bob", said.text());
  {
    auto in = alice.enter();
    // Kept, then announced on the main loop.
    ASSERT_TRUE(alice.app.runUntil([&] {
      alice.app.process().waitForBackgroundWork();
      return !alice.posted.empty();
    }));
    EXPECT_EQ(MessageDataHelper::instance().findAllConversation().size(), 1u);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  // Adding ".damaged" to the path joins it to the file name itself; it does not create a child
  // path.
  std::filesystem::path kept = file;
  kept += ".damaged";
  EXPECT_TRUE(std::filesystem::is_directory(kept)) << "the folder is kept aside, not removed";
}

}  // namespace
