// The friend-request inbox: rows by friend state from the chat store, accepting and refusing (the server, the
// friend message, the stored state), the request the server no longer has, opening an answered row's user
// card, the swipe delete down to the empty list, and the reload when a friend message is stored.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendScreenTest.h"
#include "friends/NewFriendCell.h"
#include "friends/NewFriendMsgViewController.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Interaction.h"

namespace {

using velmo_test::RoomRecorder;

// Records each friend message the screen sends as "user state", ignoring the content. Rooms are
// still recorded through the base recorder.
struct NewFriendInboxMessaging : RoomRecorder {
  std::vector<std::string> friendMessages;  // "user state"
  void handleFriendRequest(const std::string& userId, const std::optional<std::string>&,
                           const std::string& state) override {
    friendMessages.push_back(userId + " " + state);
  }
};

class NewFriendMsgViewControllerTest : public velmo_test::FriendScreenTest {
 protected:
  static constexpr const char* kHandle = "tarka.velmo.friend.request.handle";
  static constexpr const char* kFindUser = "tarka.velmo.user.find.id";

  NewFriendMsgViewControllerTest() {
    // Replaces the base fixture's messaging recorder with this one. Each reload-friends-list
    // notification is counted, so a test can tell whether a state change asked the friend list to
    // refresh.
    MessagingManager::install(&inboxMessaging);
    friendsReloads = platform::NotificationCenter::defaultCenter().addObserver(
        kReloadFriendsListNotification, [this](const platform::Notification&) { ++friendListReloads; });
  }

  // A received friend message of that sender and state, stored with the 新的朋友 row.
  void storeNewFriendMessage(const std::string& sender, const std::string& state, const std::string& body,
                             const std::string& time) {
    // The msgId joins sender and state, so each case is a separate message. The receiver is set to
    // the single-chat conversation id.
    DBMessageModel message{.msgId = "f-" + sender + "-" + state, .msgType = kMessageTypeFriend, .senderId = sender};
    message.senderName = "name-" + sender;
    message.senderLogo = "";
    message.convId = "single-" + sender;
    message.receiverId = message.convId;
    message.sendTime = time;
    message.friendStatus = state;
    // An empty body is left unset. This is how the rows that show the state's stock text are made.
    if (!body.empty()) message.msgBody = body;
    auto& store = MessageDataHelper::instance();
    store.saveMessage(message);
    // Also saving the conversation gives the store its 新的朋友 conversation row, which the delete
    // test counts.
    store.saveAddFriendConversation(message);
    // Settles here so a screen opened next reads a store that already holds the message.
    inboxSettleStore();
  }

  void openInbox() {
    screen = std::make_shared<NewFriendMsgViewController>();
    push(screen);
    app.runUntilIdle();
  }

  // Asks the data source for row `row` of section 0 directly, so the cell is built whether or not
  // it is on screen. The result is null if the cell is not a NewFriendCell.
  std::shared_ptr<NewFriendCell> inboxRow(long row) {
    auto& table = *screen->friendMsgTableView();
    return std::dynamic_pointer_cast<NewFriendCell>(screen->cellForRowAtIndexPath(table, {0, row}));
  }

  // Returns the state of the sender's first friend message. "(none)" means the sender has no such
  // message, and "" means the message carries no state.
  std::string storedState(const std::string& sender) {
    for (const auto& message : MessageDataHelper::instance().findMessagesByConversationType(kMessageTypeFriend)) {
      if (message->get(Message::senderId) == sender) return message->get(Message::friendStatus).value_or("");
    }
    return "(none)";
  }

  // The chat store's writes done (they run on a thread of their own) and what they reported back handled.
  void inboxSettleStore() {
    // The order matters. First the store thread's writes finish, then the main context saves and
    // waits, then the loop runs so that what was reported back reaches the screen.
    app.process().waitForBackgroundWork();
    VelmoChatModel::mainContext().saveAndWait();
    app.runUntilIdle();
  }

  NewFriendInboxMessaging inboxMessaging;
  std::shared_ptr<NewFriendMsgViewController> screen;
  int friendListReloads = 0;
  platform::ObserverToken friendsReloads;
};

TEST_F(NewFriendMsgViewControllerTest, RowsShowEachFriendStateNewestFirst) {
  struct Case {
    const char* state;
    const char* body;
    const char* text;
    bool buttons;
    const char* status;
  };
  // Only state "0" shows the accept and deny buttons. Every other state hides them and shows a
  // status label instead. A non-empty body replaces the stock text, and state "11" keeps the
  // request's stock text.
  const Case cases[] = {
      {"0", "", "对方请求添加您为好友", true, ""},
      {"0", "我是小王", "我是小王", true, ""},
      {"-1", "", "对方已同意您的好友请求", false, "已是好友"},
      {"-2", "", "对方拒绝添加您为好友", false, "已被拒绝"},
      {"11", "", "对方请求添加您为好友", false, "已添加"},
      {"12", "约球", "约球", false, "已拒绝"},
      {"8", "过期的请求", "过期的请求", false, "已过期"},
  };
  const size_t count = std::size(cases);
  for (size_t i = 0; i < count; ++i) {
    // Later cases are older, so the list shows them in the table's order.
    storeNewFriendMessage("u-" + std::to_string(10 + i), cases[i].state, cases[i].body,
                          "2026-12-12 09:" + std::to_string(50 - i) + ":00");
  }
  openInbox();
  EXPECT_EQ(screen->title(), "新的朋友");
  ASSERT_EQ(screen->messages().size(), count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].state);
    auto cell = inboxRow(static_cast<long>(i));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "name-u-" + std::to_string(10 + i));
    EXPECT_EQ(cell->msgLabel()->text(), cases[i].text);
    EXPECT_EQ(cell->acceptButton()->isHidden(), !cases[i].buttons);
    EXPECT_EQ(cell->denyButton()->isHidden(), !cases[i].buttons);
    EXPECT_EQ(cell->statusLabel()->isHidden(), cases[i].buttons);
    if (!cases[i].buttons) {
      EXPECT_EQ(cell->statusLabel()->text(), cases[i].status);
    }
    // Rows with buttons do not highlight when selected. Answered rows highlight grey.
    EXPECT_EQ(cell->selectionStyle(), cases[i].buttons ? ui::TableViewCellSelectionStyle::None
                                                       : ui::TableViewCellSelectionStyle::Gray);
  }
  // A pending request opens nothing.
  ASSERT_ACTS(ui::selectRow(*screen->friendMsgTableView(), {0, 0}));
  app.runUntilIdle();
  EXPECT_TRUE(routerCalls(kFindUser).empty());
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(NewFriendMsgViewControllerTest, AcceptingTellsTheServerThenTheRequesterThenKeepsTheState) {
  storeNewFriendMessage("u-20", "0", "我是小王", "2026-12-12 09:00:00");
  answer(kHandle, routerSuccess());
  openInbox();
  ASSERT_ACTS(ui::tap(*inboxRow(0)->acceptButton()));
  // Waits on the store rather than the screen, because the state is written on the chat store's
  // thread.
  ASSERT_TRUE(app.runUntil([&] { return storedState("u-20") == kFriendStatusAcceptedByMe; }));
  inboxSettleStore();
  const auto sent = routerCalls(kHandle);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("friendId"), "u-20");
  // Accepting sends handleResult 1 with an empty remark. The requester then gets a "-1" friend
  // message, and one friend-list reload follows.
  EXPECT_EQ(sent[0].formValue("handleResult"), "1");
  EXPECT_EQ(sent[0].formValue("remark"), "");
  EXPECT_EQ(inboxMessaging.friendMessages, std::vector<std::string>{"u-20 -1"});
  EXPECT_EQ(friendListReloads, 1);
  auto cell = inboxRow(0);
  EXPECT_TRUE(cell->acceptButton()->isHidden());
  EXPECT_EQ(cell->statusLabel()->text(), "已添加");
}

TEST_F(NewFriendMsgViewControllerTest, RefusingARequestTheServerNoLongerHasMarksItExpired) {
  storeNewFriendMessage("u-21", "0", "", "2026-12-12 09:00:00");
  // A "request gone" failure is the one failure that changes the row. Refusing sends handleResult
  // 2, and the state turns expired (已过期) with no friend message and no reload.
  answer(kHandle, routerFailure("好友请求不存在"));
  openInbox();
  ASSERT_ACTS(ui::tap(*inboxRow(0)->denyButton()));
  waitForToast("好友请求不存在");
  ASSERT_TRUE(app.runUntil([&] { return storedState("u-21") == kFriendStatusRequestGone; }));
  inboxSettleStore();
  EXPECT_EQ(routerCalls(kHandle)[0].formValue("handleResult"), "2");
  EXPECT_TRUE(inboxMessaging.friendMessages.empty());
  EXPECT_EQ(inboxRow(0)->statusLabel()->text(), "已过期");
  EXPECT_EQ(friendListReloads, 0);
}

TEST_F(NewFriendMsgViewControllerTest, AnyOtherFailureKeepsTheRequestAndItsButtons) {
  storeNewFriendMessage("u-22", "0", "", "2026-12-12 09:00:00");
  // Any other failure only shows its toast: the state stays pending and the buttons stay.
  answer(kHandle, routerFailure("系统繁忙"));
  openInbox();
  ASSERT_ACTS(ui::tap(*inboxRow(0)->acceptButton()));
  waitForToast("系统繁忙");
  app.runUntilIdle();
  EXPECT_EQ(storedState("u-22"), kFriendStatusRequest);
  EXPECT_FALSE(inboxRow(0)->acceptButton()->isHidden());
  EXPECT_TRUE(inboxMessaging.friendMessages.empty());
  EXPECT_EQ(friendListReloads, 0);
}

TEST_F(NewFriendMsgViewControllerTest, AnAnsweredRowOpensTheSendersCardAsTheStoreSaysWhetherAFriend) {
  storeNewFriendMessage("u-23", "-1", "", "2026-12-12 09:00:00");
  DBUserInfoModel known;
  known.userId = "u-23";
  known.nickName = "老朋友";
  // Having u-23 in the friends cache is what makes the card open as a friend. The card's other
  // details, such as the area, come from the lookup reply.
  cache.setFriendsArrayWithFriendInfoList({known});
  answer(kFindUser, routerSuccess(R"("friendInfoDto":{"id":"u-23","nickName":"老朋友","area":"深圳"})"));
  openInbox();
  ASSERT_ACTS(ui::selectRow(*screen->friendMsgTableView(), {0, 0}));
  // The card is pushed above the inbox, which makes the stack three deep.
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 3; }));
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->friendInfo().userId, "u-23");
  EXPECT_EQ(card->friendInfo().area, "深圳");
  EXPECT_TRUE(card->isFriend());
  EXPECT_EQ(routerCalls(kFindUser)[0].formValue("queryUserId"), "u-23");

  navigation->popViewControllerAnimated(false);
  app.runUntilIdle();
  // A failed lookup only shows a toast and leaves the inbox on top.
  answer(kFindUser, routerFailure("用户不存在"));
  ASSERT_ACTS(ui::selectRow(*screen->friendMsgTableView(), {0, 0}));
  waitForToast("用户不存在");
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(NewFriendMsgViewControllerTest, DeletingTheLastRowShowsTheEmptyPictureAndRemovesTheConversation) {
  storeNewFriendMessage("u-24", "-2", "", "2026-12-12 09:00:00");
  // u-25 is newer, so its pending request is row 0. Deleting it leaves u-24 and the single 新的朋友
  // conversation row.
  storeNewFriendMessage("u-25", "0", "", "2026-12-12 09:05:00");
  auto& store = MessageDataHelper::instance();
  auto newFriendsRows = [&] {
    size_t rows = 0;
    for (const auto& row : store.findAllConversation()) {
      if (row->get(Conversation::convType) == kConversationTypeNewFriends) ++rows;
    }
    return rows;
  };
  ASSERT_EQ(newFriendsRows(), 1u);
  openInbox();
  auto& table = *screen->friendMsgTableView();
  ASSERT_ACTS(ui::swipeToDelete(table, {0, 0}));
  ASSERT_ACTS(ui::tapText("删除"));
  inboxSettleStore();
  ASSERT_EQ(screen->messages().size(), 1u);
  EXPECT_EQ(screen->messages()[0]->get(Message::senderId), "u-24");
  EXPECT_TRUE(table.noResultImageView()->isHidden());
  EXPECT_EQ(newFriendsRows(), 1u);
  ASSERT_ACTS(ui::swipeToDelete(table, {0, 0}));
  ASSERT_ACTS(ui::tapText("删除"));
  // Deleting the last row shows the empty picture, removes every friend message and removes the
  // 新的朋友 conversation as well.
  inboxSettleStore();
  EXPECT_TRUE(screen->messages().empty());
  EXPECT_FALSE(table.noResultImageView()->isHidden());
  EXPECT_TRUE(store.findMessagesByConversationType(kMessageTypeFriend).empty());
  EXPECT_EQ(newFriendsRows(), 0u);
}

TEST_F(NewFriendMsgViewControllerTest, AFriendMessageStoredWhileOpenComesOnTop) {
  storeNewFriendMessage("u-26", "11", "", "2026-12-12 09:00:00");
  openInbox();
  ASSERT_EQ(screen->messages().size(), 1u);
  storeNewFriendMessage("u-27", "0", "新请求", "2026-12-12 10:00:00");
  // Storing alone does not refresh the open screen. The reload notification makes it read again,
  // and the newer message lands in row 0.
  platform::NotificationCenter::defaultCenter().post(kReloadFriendRequestNotification);
  app.runUntilIdle();
  ASSERT_EQ(screen->messages().size(), 2u);
  EXPECT_EQ(inboxRow(0)->msgLabel()->text(), "新请求");
}

}  // namespace
