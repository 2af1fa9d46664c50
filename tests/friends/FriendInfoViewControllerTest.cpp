// The user card: the header and rows for the three kinds of card (own, friend, not a friend), the last-seen
// buckets, the gender badge, the chat through the messaging manager, the two editors made by name, and the
// deletion of a friend with its failure.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/DateUtils.h"
#include "accounts/InputFieldViewController.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/chat/RoomStub.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/FriendInfoCell.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendScreenTest.h"
#include "platform/im/ImError.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/Interaction.h"
#include "views/ScreenRegistry.h"
#include "platform/ui/Screen.h"

namespace {

using velmo_test::RoomRecorder;

// What the card asked of the messaging manager; a conversation lookup is answered with a room of the id
// "single-" + the user id, or with the not-opened error when `fetchFails`.
struct FriendInfoCardMessaging : RoomRecorder {
  // Every user id passed to fetchConversationWithUserId, recorded before the success or failure
  // branch, so a failed lookup still counts once.
  std::vector<std::string> fetched;
  // Each entry is the user id and the state handed to handleFriendRequest, joined by a space; the
  // optional middle argument is not recorded.
  std::vector<std::string> friendMessages;  // "user state"
  // Each entry is the conversation id, the name and the logo passed to openSingleChat, joined by
  // spaces; the navigation controller argument is ignored, so this override pushes nothing.
  std::vector<std::string> openedChats;     // "conversation name logo"
  // Set before the card opens so that the send tap takes the base-class path and no room stub is
  // handed back.
  bool fetchFails = false;

  void fetchConversationWithUserId(const std::string& userId,
                                   platform::im::ImConversationCallback callback) override {
    fetched.push_back(userId);
    // The callback is moved into the base call, so it is answered there and not again below.
    if (fetchFails) return MessagingManager::fetchConversationWithUserId(userId, std::move(callback));
    // The stub's id has the same "single-" + user id form as the conversation the deletion test
    // stores messages under, so u-7 gives "single-u-7".
    callback(std::make_shared<velmo_test::RoomStub>("single-" + userId, ""), std::nullopt);
  }
  void handleFriendRequest(const std::string& userId, const std::optional<std::string>&,
                           const std::string& state) override {
    friendMessages.push_back(userId + " " + state);
  }
  void openSingleChat(const std::shared_ptr<platform::im::ImConversation>& conversation, const std::string& name,
                      const std::string& logo, const std::shared_ptr<ui::NavigationController>&) override {
    openedChats.push_back(conversation->conversationId() + " " + name + " " + logo);
  }
};

// Each test pushes one card onto the navigation stack prepared by FriendScreenTest. It drives the
// card through taps and the app's run loop, then reads back the recorder, the router calls and the
// caches.
class FriendInfoViewControllerTest : public velmo_test::FriendScreenTest {
 protected:
  // The router key of the deletion request; routerCalls and answer are looked up by it.
  static constexpr const char* kDeleteFriend = "tarka.velmo.friend.delete";

  // The recorder is installed before any card exists, so every messaging call a card makes lands
  // in cardMessaging. The editor is registered by InputFieldScreen::kClassName so that the card's
  // editors, made by name, resolve to a real InputFieldViewController.
  FriendInfoViewControllerTest() {
    MessagingManager::install(&cardMessaging);
    ScreenRegistry::shared().add(InputFieldScreen::kClassName,
                                 [] { return std::make_shared<InputFieldViewController>(); });
  }

  // A non-friend profile with every shown field filled; tests change single fields, such as the
  // id, the gender or the last-seen time, to pick the case they check.
  static DBUserInfoModel friendInfoCardUser() {
    DBUserInfoModel user;
    user.userId = "u-7";
    user.nickName = "王芳";
    user.area = "深圳 南山";
    user.introduction = "新来的邻居";
    user.logo = "http://127.0.0.1:1/u-7.png";
    user.gender = "0";
    user.distance = "0.5km";
    return user;
  }

  // The record and the friend flag are both set before push, so the card appears with its final
  // state; runUntilIdle then lets it finish laying out before the test reads its views.
  std::shared_ptr<FriendInfoViewController> open(const DBUserInfoModel& user, bool isFriend) {
    auto card = std::make_shared<FriendInfoViewController>();
    card->setFriendInfo(user);
    card->setIsFriend(isFriend);
    push(card);
    app.runUntilIdle();
    return card;
  }

  // The rows as "title value".
  static std::vector<std::string> friendInfoCardRows(FriendInfoViewController& card) {
    std::vector<std::string> rows;
    auto& table = *card.infoTableView();
    // Only section 0 is read, and each cell comes from the card's own data source method. Cells
    // that are not FriendInfoCell are skipped, so the result holds only the info rows.
    for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<FriendInfoCell>(card.cellForRowAtIndexPath(table, {0, row}));
      if (cell) rows.push_back(cell->titleLabel()->text() + " " + cell->detailLabel()->text());
    }
    return rows;
  }

  std::shared_ptr<InputFieldViewController> shownEditor() {
    // The stack holds one controller below the card, so a size of three means an editor sits on
    // top. The wait's result is ignored, so a caller must check that the returned pointer is not
    // null.
    app.runUntil([&] { return navigation->viewControllers().size() == 3; });
    return std::dynamic_pointer_cast<InputFieldViewController>(navigation->topViewController());
  }

  // The chat store's writes done (they run on a thread of their own) and what they reported back handled.
  void cardSettleStore() {
    // Background writes are waited for first, then the main context is saved, then the run loop
    // handles what they posted; reading the store before all three could still show the old rows.
    app.process().waitForBackgroundWork();
    VelmoChatModel::mainContext().saveAndWait();
    app.runUntilIdle();
  }

  // A member, so it outlives every card a test opens; its address is installed in the constructor.
  FriendInfoCardMessaging cardMessaging;
};

TEST_F(FriendInfoViewControllerTest, TheOwnCardHasNoButtonsAndTheTableTakesTheWholeHeight) {
  DBUserInfoModel own = friendInfoCardUser();
  // With the id u-1 the same profile opens as the own card, whatever the friend flag says.
  own.userId = "u-1";
  auto card = open(own, false);
  EXPECT_EQ(card->title(), "详细资料");
  for (const auto& hidden : {std::static_pointer_cast<ui::View>(card->sendButton()),
                             std::static_pointer_cast<ui::View>(card->sendMsgImageView()),
                             std::static_pointer_cast<ui::View>(card->addFriendButton()),
                             std::static_pointer_cast<ui::View>(card->addImageView()),
                             std::static_pointer_cast<ui::View>(card->rightButton())}) {
    EXPECT_TRUE(hidden->isHidden());
  }
  const ui::Rect screen = ui::Screen::mainBounds();
  // With no buttons, the table spans the full screen width and the screen height less 64.
  EXPECT_EQ(card->infoTableView()->frame(), ui::Rect(0, 0, screen.size.width, screen.size.height - 64));
  // Called directly because the hidden button cannot be tapped; the own card builds no sheet even
  // then.
  card->onTapRightButton();
  EXPECT_FALSE(card->moreSheet());
}

TEST_F(FriendInfoViewControllerTest, AFriendsCardChatsWithTheNicknameAndTheRemarkShowsOnReturn) {
  auto card = open(friendInfoCardUser(), true);
  EXPECT_FALSE(card->sendButton()->isHidden());
  EXPECT_TRUE(card->addFriendButton()->isHidden());
  EXPECT_TRUE(card->addImageView()->isHidden());
  EXPECT_FALSE(card->rightButton()->isHidden());
  const ui::Rect screen = ui::Screen::mainBounds();
  // The bar is 44 tall and sits just above the bottom 64 points: on a 667-point screen its top is
  // 667 - 64 - 44 = 559.
  EXPECT_EQ(card->sendButton()->frame(), ui::Rect(0, screen.size.height - 64 - 44, screen.size.width, 44));
  EXPECT_EQ(card->sendMsgImageView()->frame(), ui::Rect(110, screen.size.height - 64 - 32, 20, 20));
  EXPECT_EQ(card->nickNameLabel()->text(), "王芳");
  EXPECT_EQ(card->distanceLabel()->text(), "0.5km");
  // With no remark there is no nickname row, only the area and the signature.
  EXPECT_EQ(friendInfoCardRows(*card), (std::vector<std::string>{"地区 深圳 南山", "签名 新来的邻居"}));

  ASSERT_ACTS(ui::tap(*card->rightButton()));
  auto sheet = card->moreSheet();
  ASSERT_TRUE(sheet);
  // Three actions with the cancel entry last; index 2 is the deletion used by the tests below.
  EXPECT_EQ(sheet->numberOfButtons(), 4);
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), "备注信息");
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), "发给好友");
  EXPECT_EQ(sheet->buttonTitleAtIndex(2), "删除好友");
  EXPECT_EQ(sheet->buttonTitleAtIndex(3), "取消");
  // "发给好友" does nothing.
  ASSERT_ACTS(ui::tap(*sheet->buttonAtIndex(1)));
  app.runUntilIdle();
  EXPECT_EQ(navigation->topViewController(), card);
  EXPECT_TRUE(routerCalls(kDeleteFriend).empty());

  // The sheet is opened again before its first entry is chosen.
  ASSERT_ACTS(ui::tap(*card->rightButton()));
  ASSERT_ACTS(ui::tap(*card->moreSheet()->buttonAtIndex(0)));
  auto editor = shownEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->type(), InputFieldScreen::kTypeRemark);
  EXPECT_EQ(editor->userId(), "u-7");
  ASSERT_TRUE(editor->friendInfo());
  // What the remark editor does on success: the new remark into the card's own record.
  editor->friendInfo()->remark = "芳芳";
  // Popping the editor makes the card appear again and reread the remark: the name label shows the
  // remark, and a nickname row is added ahead of the other two rows.
  navigation->popViewControllerAnimated(false);
  app.runUntilIdle();
  EXPECT_TRUE(card->isMarked());
  EXPECT_EQ(card->nickNameLabel()->text(), "芳芳");
  EXPECT_EQ(friendInfoCardRows(*card),
            (std::vector<std::string>{"昵称 王芳", "地区 深圳 南山", "签名 新来的邻居"}));

  ASSERT_ACTS(ui::tap(*card->sendButton()));
  app.runUntilIdle();
  // Exactly one lookup, for u-7, precedes the chat being opened.
  EXPECT_EQ(cardMessaging.fetched, std::vector<std::string>{"u-7"});
  // The chat is titled with the nickname, not the remark.
  EXPECT_EQ(cardMessaging.openedChats, std::vector<std::string>{"single-u-7 王芳 http://127.0.0.1:1/u-7.png"});
}

TEST_F(FriendInfoViewControllerTest, AChatWhoseConversationCannotBeHadLeavesTheUserOnTheCard) {
  // Set before open, so the single send tap below meets the failing lookup.
  cardMessaging.fetchFails = true;
  auto card = open(friendInfoCardUser(), true);
  ASSERT_ACTS(ui::tap(*card->sendButton()));
  app.runUntilIdle();
  // The lookup was made once; without a room, no chat opens and the card stays on top.
  EXPECT_EQ(cardMessaging.fetched.size(), 1u);
  EXPECT_TRUE(cardMessaging.openedChats.empty());
  EXPECT_EQ(navigation->topViewController(), card);
}

TEST_F(FriendInfoViewControllerTest, ANonFriendsCardSendsARequestThroughTheEditorAndHasNoMoreSheet) {
  auto card = open(friendInfoCardUser(), false);
  EXPECT_FALSE(card->sendButton()->isHidden());
  EXPECT_FALSE(card->addFriendButton()->isHidden());
  // A non-friend has no more button, and calling its handler directly still builds no sheet.
  EXPECT_TRUE(card->rightButton()->isHidden());
  card->onTapRightButton();
  EXPECT_FALSE(card->moreSheet());
  ASSERT_ACTS(ui::tap(*card->addFriendButton()));
  auto editor = shownEditor();
  ASSERT_TRUE(editor);
  // The add button opens the editor as a friend request for this user, under its own title.
  EXPECT_EQ(editor->type(), InputFieldScreen::kTypeFriendRequest);
  EXPECT_EQ(editor->userId(), "u-7");
  EXPECT_EQ(editor->title(), "添加好友");
}

TEST_F(FriendInfoViewControllerTest, TheLastSeenTextAndTheGenderBadge) {
  using std::chrono::minutes;
  const auto now = platform::currentWallTime();
  struct Case {
    std::optional<std::string> updated;
    const char* shown;
  };
  // Each case is an update time relative to now and the bucket it must show. Ten minutes already
  // falls in the second bucket, 59 minutes in the hour bucket, 48 hours in the oldest dated one,
  // and a time 30 minutes ahead in the first. Missing, empty, unparsable or out-of-range text all
  // give the month text.
  const Case cases[] = {
      {date_utils::stringFromDate(now - minutes(3)), "10分钟以内"},
      {date_utils::stringFromDate(now - minutes(10)), "20分钟以内"},
      {date_utils::stringFromDate(now - minutes(25)), "30分钟以内"},
      {date_utils::stringFromDate(now - minutes(59)), "一个小时以内"},
      {date_utils::stringFromDate(now - minutes(60 * 23)), "一天以内"},
      {date_utils::stringFromDate(now - minutes(60 * 48)), "一天前"},
      {date_utils::stringFromDate(now + minutes(30)), "10分钟以内"},
      {std::nullopt, "一个月以前"},
      {"", "一个月以前"},
      {"yesterday", "一个月以前"},
      {"2026-13-45 99:99:99", "一个月以前"},
  };
  for (const Case& c : cases) {
    // Failures are labelled with the input text, or with "(none)" when it is missing.
    SCOPED_TRACE(c.updated.value_or("(none)"));
    DBUserInfoModel user = friendInfoCardUser();
    user.disUpdateTime = c.updated;
    auto card = open(user, true);
    EXPECT_EQ(card->updateTimeLabel()->text(), c.shown);
    // Each card is popped before the next opens, so every case starts from the same stack.
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }

  // "1" gets one badge colour; "0" and a missing gender both get the other.
  const struct {
    std::optional<std::string> gender;
    ui::Color badge;
  } genders[] = {{"1", ui::Color::rgb255(153, 204, 255)},
                 {"0", ui::Color::rgb255(255, 153, 199)},
                 {std::nullopt, ui::Color::rgb255(255, 153, 199)}};
  for (const auto& g : genders) {
    DBUserInfoModel user = friendInfoCardUser();
    user.gender = g.gender;
    // With no distance, the distance label is empty rather than keeping any earlier text.
    user.distance.reset();
    auto card = open(user, false);
    EXPECT_EQ(card->sexAndEageView()->backgroundColor(), g.badge);
    // The badge's corner radius stays 10 whatever the gender.
    EXPECT_EQ(card->sexAndEageView()->cornerRadius(), 10);
    EXPECT_EQ(card->distanceLabel()->text(), "");
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

TEST_F(FriendInfoViewControllerTest, DeletingAFriendTellsTheServerThenCleansTheChatTellsTheFriendAndPops) {
  // The cache is seeded first, so the card starts as a friend's and the user store reports u-7 as
  // a friend.
  cache.setFriendsArrayWithFriendInfoList({friendInfoCardUser()});
  ASSERT_TRUE(UserDataHelper::instance().isFriend("u-7"));
  auto& store = MessageDataHelper::instance();
  // The message and its conversation are stored under the same id that the deletion must clear.
  DBMessageModel text{.msgId = "m-1", .msgType = kMessageTypeText, .senderId = "u-7", .senderName = "王芳"};
  text.convId = "single-u-7";
  text.receiverId = "single-u-7";
  text.sendTime = "2026-12-12 09:00:00";
  text.msgBody = "你好";
  text.convType = kConversationTypeSingleChat;
  store.saveMessage(text);
  store.saveCommonConversation(text);
  // Settled before the preconditions are checked, since the writes run off the main thread.
  cardSettleStore();
  ASSERT_EQ(store.findMessagesByConvId("single-u-7").size(), 1u);
  ASSERT_TRUE(store.findConversationById("single-u-7"));

  // The success answer is set before the card opens, so the single deletion request meets it.
  answer(kDeleteFriend, routerSuccess());
  auto card = open(friendInfoCardUser(), true);
  ASSERT_ACTS(ui::tap(*card->rightButton()));
  ASSERT_ACTS(ui::tap(*card->moreSheet()->buttonAtIndex(2)));
  // The stack returns to one controller once the card pops itself after a successful deletion.
  ASSERT_TRUE(app.runUntil([&] { return navigation->viewControllers().size() == 1; }));
  // Settled again, because the chat cleanup also goes through the store's background writes.
  cardSettleStore();
  const auto sent = routerCalls(kDeleteFriend);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].formValue("friendId"), "u-7");
  // The friend is told with state "9" through handleFriendRequest, after the server accepted the
  // request.
  EXPECT_EQ(cardMessaging.friendMessages, std::vector<std::string>{"u-7 9"});
  EXPECT_TRUE(cache.friendsArray().empty());
  EXPECT_FALSE(UserDataHelper::instance().isFriend("u-7"));
  EXPECT_TRUE(store.findMessagesByConvId("single-u-7").empty());
  EXPECT_FALSE(store.findConversationById("single-u-7"));
}

TEST_F(FriendInfoViewControllerTest, AFailedDeletionShowsTheServersMessageAndChangesNothing) {
  cache.setFriendsArrayWithFriendInfoList({friendInfoCardUser()});
  // The failure carries the server's text, which the card must show as a toast.
  answer(kDeleteFriend, routerFailure("好友关系不存在"));
  auto card = open(friendInfoCardUser(), true);
  ASSERT_ACTS(ui::tap(*card->rightButton()));
  ASSERT_ACTS(ui::tap(*card->moreSheet()->buttonAtIndex(2)));
  waitForToast("好友关系不存在");
  EXPECT_EQ(navigation->topViewController(), card);
  // After a refusal no friend message is sent, no conversation is looked up, and the cached friend
  // stays.
  EXPECT_TRUE(cardMessaging.friendMessages.empty());
  EXPECT_TRUE(cardMessaging.fetched.empty());
  EXPECT_EQ(cache.friendsArray().size(), 1u);
}

}  // namespace
