// Friend actions between two phones through the friend screens: a request answered in the inbox (accepted or
// refused) reaches the requester, a request arriving while the inbox is open is kept as read and shown on top,
// and a friend deleted from the user card is removed on both sides.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/NotificationNames.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/PrivateMessageView.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/DBUserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendsManager.h"
#include "friends/NewFriendCell.h"
#include "friends/NewFriendMsgViewController.h"
#include "platform/im/ImConversation.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "support/UiTest.h"
#include "views/MessagingManager.h"
#include "views/PrivateMessageCell.h"

using velmo_test::Phone;

namespace {

// Reads the friend-type messages from the given phone's store while that phone is entered, copying
// each into a DBMessageModel value. Tests check front() of the result for the status they wait
// for.
std::vector<DBMessageModel> friendRoundTripInbox(Phone& phone) {
  auto in = phone.enter();
  std::vector<DBMessageModel> records;
  for (const auto& record : MessageDataHelper::instance().findMessagesByConversationType(kMessageTypeFriend)) {
    records.push_back(Message::record(*record));
  }
  return records;
}

class FriendRoundTripsTest : public velmo_test::TwoPhones {
 protected:
  FriendRoundTripsTest() {
    // Every router call gets a success reply. Only the user lookup also returns a friend record,
    // with id u-alice and a nickname.
    backend.on("POST", "/forward/api/rest/router", [this](const velmo_test::RecordedRequest& request) {
      // The handler runs on the backend's threads, so the shared list is only touched under this
      // lock.
      std::lock_guard lock(methodsMutex);
      const std::string method = request.formValue("method").value_or("");
      // A missing form value becomes an empty string, so the list always holds one "method
      // friendId" entry per call.
      methods_.push_back(method + " " + request.formValue("friendId").value_or(""));
      if (method == "tarka.velmo.user.find.id") {
        return velmo_test::Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],)"
                                       R"("friendInfoDto":{"id":"u-alice","nickName":"Alice"}})");
      }
      return velmo_test::Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[]})");
    });
    // alice's phone records these two notifications in alice.posted. The first test reads them
    // after an accepted request.
    alice.record({kReloadFriendsListNotification, kReloadFriendRequestNotification});
    auto in = bob.enter();
    // bob's window gets a navigation stack over a blank root controller. Pushing the inbox
    // therefore makes two controllers and a user card on top makes three, and tests wait on those
    // counts.
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    bob.window->setRootViewController(navigation);
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~FriendRoundTripsTest() override { backend.stop(); }

  // The request is sent from alice's phone with the request status. A greeting of nullopt makes
  // the inbox row show its default text. Settling afterwards lets the request reach bob's phone.
  void askBob(const std::optional<std::string>& greeting) {
    {
      auto in = alice.enter();
      MessagingManager::current()->handleFriendRequest(bob.user.userId, greeting, kFriendStatusRequest);
    }
    settle();
  }

  // The push is not animated and bob's loop runs until idle. So the returned inbox has already
  // loaded its rows.
  std::shared_ptr<NewFriendMsgViewController> openBobsInbox() {
    auto in = bob.enter();
    auto inbox = std::make_shared<NewFriendMsgViewController>();
    navigation->pushViewController(inbox, false);
    bob.app.runUntilIdle();
    return inbox;
  }

  // Asks the inbox's data source for row 0 directly rather than reading a cell on screen. The
  // result is null if that row is not a NewFriendCell.
  std::shared_ptr<NewFriendCell> firstRow(NewFriendMsgViewController& inbox) {
    auto in = bob.enter();
    return std::dynamic_pointer_cast<NewFriendCell>(
        inbox.cellForRowAtIndexPath(*inbox.friendMsgTableView(), ui::IndexPath{0, 0}));
  }

  // "method friendId" of every router call so far; the backend records them on its own threads.
  std::vector<std::string> methods() {
    std::lock_guard lock(methodsMutex);
    return methods_;
  }
  void forgetMethods() {
    // Cleared under the same lock the backend threads use when they append.
    std::lock_guard lock(methodsMutex);
    methods_.clear();
  }

  std::shared_ptr<ui::NavigationController> navigation;
  std::mutex methodsMutex;
  std::vector<std::string> methods_;
};

TEST_F(FriendRoundTripsTest, ARequestAnsweredInTheInboxReachesTheRequester) {
  struct Case {
    bool accept;
    const char* aliceGets;
    const char* bobKeeps;
    const char* handleResult;
  };
  // handleResult serves only as the trace label for each round; accept picks the button and the
  // statuses each side must end with.
  for (const Case c : {Case{true, kFriendStatusAccepted, kFriendStatusAcceptedByMe, "1"},
                       Case{false, kFriendStatusRefused, kFriendStatusRefusedByMe, "2"}}) {
    SCOPED_TRACE(c.handleResult);
    // Both recorders are reset each round, so the checks below see only this round's calls and
    // notifications.
    alice.posted.clear();
    forgetMethods();
    askBob("我是Alice");
    auto inbox = openBobsInbox();
    auto row = firstRow(*inbox);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->msgLabel()->text(), "我是Alice");
    {
      auto in = bob.enter();
      ASSERT_ACTS(ui::tap(c.accept ? *row->acceptButton() : *row->denyButton()));
    }
    // Waits until bob's newest friend record carries the status for his own answer. The wait on
    // alice's phone follows, since her status arrives through the backend.
    ASSERT_TRUE(settleUntil(bob, [&] {
      auto kept = friendRoundTripInbox(bob);
      return !kept.empty() && kept.front().friendStatus == c.bobKeeps;
    }));
    ASSERT_TRUE(settleUntil(alice, [&] {
      auto heard = friendRoundTripInbox(alice);
      return !heard.empty() && heard.front().friendStatus == c.aliceGets;
    }));
    // The answer makes exactly one router call, naming the requester as friendId.
    EXPECT_EQ(methods(), std::vector<std::string>{"tarka.velmo.friend.request.handle u-alice"});
    EXPECT_EQ(firstRow(*inbox)->statusLabel()->text(), c.accept ? "已添加" : "已拒绝");
    if (c.accept) {
      // Only an accepted request makes alice's phone reload its friends list, and that reload
      // comes first among the recorded notifications.
      EXPECT_EQ(alice.posted.front(), kReloadFriendsListNotification);
    }
    {
      auto in = bob.enter();
      // The inbox is popped and bob's clock moves on before the next round opens a fresh inbox.
      navigation->popViewControllerAnimated(false);
      bob.app.advance(std::chrono::seconds(5));
    }
    // Message ids are the sender's clock: the next request gets a new one.
    auto in = alice.enter();
    alice.app.advance(std::chrono::seconds(5));
  }
}

TEST_F(FriendRoundTripsTest, ARequestArrivingWhileTheInboxIsOpenIsReadAndOnTop) {
  auto inbox = openBobsInbox();
  EXPECT_TRUE(inbox->messages().empty());
  askBob(std::nullopt);
  // The open inbox takes the new request into its list without being reopened.
  ASSERT_TRUE(settleUntil(bob, [&] { return inbox->messages().size() == 1; }));
  auto kept = friendRoundTripInbox(bob);
  ASSERT_EQ(kept.size(), 1u);
  // The request arrived while the inbox was showing, so it is stored as read.
  EXPECT_EQ(kept.front().isRead, 1);
  EXPECT_EQ(firstRow(*inbox)->msgLabel()->text(), NewFriendCell::kDefaultRequestText);
}

// A user card opened from the inbox lies over it: a request that arrives then is not seen, so it counts on the
// "新的朋友" row until the inbox shows again.
TEST_F(FriendRoundTripsTest, ARequestArrivingWhileAUserCardCoversTheInboxCountsUntilTheInboxShowsAgain) {
  askBob("我是Alice");
  auto inbox = openBobsInbox();
  {
    auto in = bob.enter();
    // The request is accepted first; the row is then selected to open the requester's card.
    ASSERT_ACTS(ui::tap(*firstRow(*inbox)->acceptButton()));
  }
  ASSERT_TRUE(settleUntil(bob, [&] {
    auto kept = friendRoundTripInbox(bob);
    return !kept.empty() && kept.front().friendStatus == kFriendStatusAcceptedByMe;
  }));
  settle();
  {
    auto in = bob.enter();
    ASSERT_ACTS(ui::selectRow(*inbox->friendMsgTableView(), ui::IndexPath{0, 0}));
  }
  // Three controllers means the blank root, the inbox and the card on top.
  ASSERT_TRUE(settleUntil(bob, [&] { return navigation->viewControllers().size() == 3; }));
  {
    auto in = bob.enter();
    ASSERT_TRUE(std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController()));
  }
  // Returns two counts: the store's unread friend-request count, and the unread count of the
  // new-friends conversation row. The second is -1 when there is no such row or it has no value.
  auto counts = [&] {
    auto in = bob.enter();
    auto& store = MessageDataHelper::instance();
    int64_t row = -1;
    for (const auto& conversation : store.findAllConversation()) {
      if (conversation->get(Conversation::convType) == kConversationTypeNewFriends) {
        row = conversation->get(Conversation::unreadCount).value_or(-1);
      }
    }
    return std::pair<int64_t, int64_t>{store.getUnreadCountForFriendRquest(), row};
  };
  {
    auto in = alice.enter();
    // Moving alice's clock on gives the second request an id different from the first one.
    alice.app.advance(std::chrono::seconds(5));
  }
  askBob("再加一次");
  ASSERT_TRUE(settleUntil(bob, [&] { return inbox->messages().size() == 2; })) << "the list under the card";
  settle();
  // The inbox list already holds the request, but both counts still show one unread while the card
  // covers it.
  EXPECT_EQ(counts(), (std::pair<int64_t, int64_t>{1, 1})) << "unseen while the card covers the inbox";
  {
    auto in = bob.enter();
    navigation->popViewControllerAnimated(false);
  }
  settle();
  // Popping the card shows the inbox again, which clears both counts to zero.
  EXPECT_EQ(counts(), (std::pair<int64_t, int64_t>{0, 0})) << "seen once the inbox shows again";
}

// A friend request lies in the single chat of its sender, and its id is only the sender's clock: one may carry
// the id of the user's own message in that chat. Swiping the request away deletes the request, and the chat
// keeps the user's message.
TEST_F(FriendRoundTripsTest, SwipingARequestAwayDeletesItAndNotTheChatMessageOfItsId) {
  const std::string chatId = bob.singleChatWith(alice.user.userId)->conversationId();
  // Both bob's text and the later friend request use this one id, in the same chat.
  const std::string id = "20261212090000000000";
  {
    auto in = bob.enter();
    bob.manager().sendCommonMessage(
        std::make_shared<DBMessageModel>(DBMessageModel{.msgId = id,
                                                        .msgType = kMessageTypeText,
                                                        .senderId = bob.user.userId,
                                                        .receiverId = chatId,
                                                        .convType = kConversationTypeSingleChat,
                                                        .sendTime = "2026-12-12 09:00:00",
                                                        .msgBody = "周末有空吗",
                                                        .senderName = bob.user.nickName,
                                                        .isSent = 0,
                                                        .isRead = 1,
                                                        .sendStatus = kMessageSendStatusSending,
                                                        .convId = chatId}));
  }
  settle();
  // Dated before Bob's message, so that it is not the newest of the id.
  deliver(chatId, alice.user.userId,
          ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = id,
                                                              .msgType = kMessageTypeFriend,
                                                              .senderId = alice.user.userId,
                                                              .sendTime = "2026-12-11 09:00:00",
                                                              .msgBody = "我是Alice",
                                                              .friendStatus = kFriendStatusRequest,
                                                              .senderName = alice.user.nickName,
                                                              .convId = chatId}));
  // bob's store now holds the request among its friend-type records.
  ASSERT_EQ(friendRoundTripInbox(bob).size(), 1u);
  auto inbox = openBobsInbox();
  {
    auto in = bob.enter();
    ASSERT_EQ(inbox->messages().size(), 1u);
    // Swiping shows the delete button, and the confirm tap below performs the deletion.
    ASSERT_ACTS(ui::swipeToDelete(*inbox->friendMsgTableView(), ui::IndexPath{0, 0}));
    ASSERT_ACTS(ui::tapText("删除"));
  }
  settle();
  EXPECT_TRUE(inbox->messages().empty());
  EXPECT_TRUE(friendRoundTripInbox(bob).empty()) << "the request is gone from the store";
  std::shared_ptr<ChatRoomViewController> chat;
  {
    auto in = bob.enter();
    // Looking up the shared id in this chat must still find bob's text after the request is
    // deleted.
    auto own = MessageDataHelper::instance().getMessageByMsgId(id, chatId, bob.user.userId);
    ASSERT_TRUE(own) << "Bob's own message stays";
    EXPECT_EQ(own->get(Message::msgBody), "周末有空吗");
    // The inbox is popped and the chat with alice is opened over the blank root.
    navigation->popViewControllerAnimated(false);
    chat = std::make_shared<ChatRoomViewController>();
    chat->conversation = bob.conversation(chatId);
    chat->name = alice.user.nickName;
    navigation->pushViewController(chat, false);
  }
  settle();
  auto in = bob.enter();
  // The chat shows only bob's text; the friend request with the same id never appears in it.
  ASSERT_EQ(chat->messages().size(), 1u);
  EXPECT_EQ(chat->messages()[0]->text(), "周末有空吗");
}

TEST_F(FriendRoundTripsTest, TheNewFriendsRowLosesItsUnreadMarkOnceTheInboxShowedTheRequest) {
  // Bob's 消息 tab: the conversation list in the screen under the inbox.
  std::shared_ptr<PrivateMessageView> list;
  {
    auto in = bob.enter();
    // The blank root controller is the screen under the inbox. The conversation list is added to
    // its view so that selecting a row pushes onto the same stack.
    auto root = navigation->topViewController();
    // Under the navigation bar, as the message centre lays it out.
    list = PrivateMessageView::initWithFrame({0, 64, 320, 455});
    list->setMessageViewController(root);
    root->view()->addSubview(list);
  }
  askBob("我是Alice");
  // Scans section 0 for the conversation cell whose name is the new-friends label. It returns null
  // until that row exists.
  auto newFriends = [&]() -> std::shared_ptr<PrivateMessageCell> {
    auto in = bob.enter();
    auto table = list->privateMsgTableView();
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<PrivateMessageCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
      if (cell && cell->nameLabel()->text() == "新的朋友") return cell;
    }
    return nullptr;
  };
  // Reads the new-friends row's unread count from the store, or -1 if the row is absent.
  auto rowCount = [&]() -> int64_t {
    auto in = bob.enter();
    auto& store = MessageDataHelper::instance();
    for (const auto& row : store.findAllConversation()) {
      if (row->get(Conversation::convType) == kConversationTypeNewFriends) {
        return row->get(Conversation::unreadCount).value_or(-1);
      }
    }
    return -1;
  };
  ASSERT_TRUE(settleUntil(bob, [&] { return newFriends() != nullptr; }));
  // A visible mask view marks the row as unread, matching the stored count of one.
  EXPECT_FALSE(newFriends()->maskView()->isHidden()) << "unread";
  EXPECT_EQ(rowCount(), 1);

  {
    auto in = bob.enter();
    auto table = list->privateMsgTableView();
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<PrivateMessageCell>(table->cellForRowAtIndexPath(ui::IndexPath{0, row}));
      // Selecting the new-friends row must push the inbox; the check follows once bob's loop has
      // run and time has advanced.
      if (cell && cell->nameLabel()->text() == "新的朋友") ASSERT_ACTS(ui::selectRow(*table, ui::IndexPath{0, row}));
    }
    bob.app.runUntilIdle();
    bob.app.advance(std::chrono::seconds(1));
    auto inbox = std::dynamic_pointer_cast<NewFriendMsgViewController>(navigation->topViewController());
    ASSERT_TRUE(inbox) << "the row opens the inbox";
    EXPECT_EQ(inbox->messages().size(), 1u);
    navigation->popViewControllerAnimated(false);
  }
  settle();
  ASSERT_TRUE(newFriends());
  // After the inbox has shown the request and been popped, the mark is hidden, the row's count is
  // zero and the stored request is read.
  EXPECT_TRUE(newFriends()->maskView()->isHidden()) << "read once the inbox showed it";
  EXPECT_EQ(rowCount(), 0);
  auto kept = friendRoundTripInbox(bob);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front().isRead, 1);
  auto in = bob.enter();
  EXPECT_EQ(MessageDataHelper::instance().getUnreadCountForFriendRquest(), 0);
}

TEST_F(FriendRoundTripsTest, AFriendDeletedFromTheCardIsGoneOnBothSides) {
  DBUserInfoModel aliceRecord;
  aliceRecord.userId = alice.user.userId;
  aliceRecord.nickName = alice.user.nickName;
  DBUserInfoModel bobRecord;
  bobRecord.userId = bob.user.userId;
  bobRecord.nickName = bob.user.nickName;
  {
    auto in = bob.enter();
    // Each phone is given the other as its only friend before the card is used.
    FriendsManager::shareInstance().setFriendsArrayWithFriendInfoList({aliceRecord});
  }
  {
    auto in = alice.enter();
    FriendsManager::shareInstance().setFriendsArrayWithFriendInfoList({bobRecord});
  }
  // A chat between them that Bob keeps.
  const std::string chatId = alice.singleChatWith(bob.user.userId)->conversationId();
  {
    auto in = alice.enter();
    alice.manager().sendCommonMessage(
        std::make_shared<DBMessageModel>(DBMessageModel{.msgId = "t-1",
                                                        .msgType = kMessageTypeText,
                                                        .senderId = alice.user.userId,
                                                        .receiverId = chatId,
                                                        .convType = kConversationTypeSingleChat,
                                                        .sendTime = "2026-12-12 09:00:00",
                                                        .msgBody = "你好",
                                                        .senderName = alice.user.nickName,
                                                        .isSent = 0,
                                                        .isRead = 1,
                                                        .sendStatus = kMessageSendStatusSending,
                                                        .convId = chatId}));
  }
  settle();
  {
    auto in = bob.enter();
    // bob's phone has received alice's message, so the deletion can be shown to remove it.
    ASSERT_EQ(MessageDataHelper::instance().findMessagesByConvId(chatId).size(), 1u);
  }

  std::shared_ptr<FriendInfoViewController> card;
  {
    auto in = bob.enter();
    card = std::make_shared<FriendInfoViewController>();
    card->setFriendInfo(aliceRecord);
    card->setIsFriend(true);
    // The card is opened as for a friend, so its more sheet includes the delete action.
    navigation->pushViewController(card, false);
    bob.app.runUntilIdle();
    ASSERT_ACTS(ui::tap(*card->rightButton()));
    ASSERT_TRUE(card->moreSheet());
    // The button at index 2 of the more sheet is the one that deletes the friend, as the rest of
    // the test shows.
    ASSERT_ACTS(ui::tap(*card->moreSheet()->buttonAtIndex(2)));
  }
  // Only the blank root is left once the card has popped itself after deleting.
  ASSERT_TRUE(settleUntil(bob, [&] { return navigation->viewControllers().size() == 1; }));
  ASSERT_TRUE(settleUntil(alice, [&] { return !UserDataHelper::instance().isFriend(bob.user.userId); }));
  // Each side makes one delete call, naming the other user, in this order.
  EXPECT_EQ(methods(),
            (std::vector<std::string>{"tarka.velmo.friend.delete u-alice", "tarka.velmo.friend.delete u-bob"}));
  {
    auto in = bob.enter();
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the card popped";
    EXPECT_TRUE(FriendsManager::shareInstance().friendsArray().empty());
    EXPECT_FALSE(UserDataHelper::instance().isFriend(alice.user.userId));
    // Deleting the friend also removes the chat with them and its messages from bob's store.
    EXPECT_TRUE(MessageDataHelper::instance().findMessagesByConvId(chatId).empty());
    EXPECT_FALSE(MessageDataHelper::instance().findConversationById(chatId));
  }
  {
    auto in = alice.enter();
    EXPECT_FALSE(UserDataHelper::instance().isFriend(bob.user.userId));
  }
  // alice's phone keeps no friend-type record of the removal.
  EXPECT_TRUE(friendRoundTripInbox(alice).empty()) << "a removal is never kept";
}

}  // namespace
