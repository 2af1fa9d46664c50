// The conversation list of the message centre over the chat store and an in-process messaging service: what
// each row shows, where a tap leads (the friend-request inbox, a single chat, a room joined first), what a
// failed lookup or join does, and the swipe that deletes a row but keeps its messages.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Utils/DateUtils.h"
#include "Utils/NotificationNames.h"
#include "Utils/StringUtils.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/PrivateMessageView.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/NewFriendMsgViewController.h"
#include "platform/im/ImConversation.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/PrivateMessageCell.h"

namespace im = platform::im;
using namespace std::chrono_literals;
using platform::Json;

namespace {

// What a stored conversation row holds, as far as the list reads it.
struct PrivateMessageRow {
  // The id is empty for the friend-request row.
  std::string convId;
  // The tests use three values: 0 for a single chat, 1 for a room and 2 for the friend-request
  // row.
  int64_t convType = 0;
  std::string convName;
  std::string lastMsg;
  // When it is nullopt, a room row shows an empty sender before the colon, as in ": [图片]".
  std::optional<std::string> senderName;
  // The store's date-time string, built with privateMessageTime.
  std::string lastMsgTime;
  // Any value above zero shows the unread dot.
  int64_t unreadCount = 0;
  // A value of 1 pins the row above newer rows.
  int64_t isOnTop = 0;
  std::string logo;
};

// Today's (or an earlier day's) date at that time of day, as the store keeps it.
std::string privateMessageTime(const std::string& timeOfDay, int daysBack = 0) {
  // The first ten characters of the formatted current time are kept as the day part, and the time
  // of day is then appended to them.
  const std::string today = date_utils::stringFromDate(platform::currentWallTime()).substr(0, 10);
  // value() requires the parse to succeed. Each day back subtracts 24 hours, so ("09:00:00", 1)
  // gives yesterday at nine.
  const auto at = string_utils::dateFromString(today + " " + timeOfDay).value() - std::chrono::hours(24 * daysBack);
  return date_utils::stringFromDate(at);
}

// 韩梅梅's "你好" in her single chat "c-2", sent at ten today.
DBMessageModel privateMessageHello() {
  DBMessageModel said;
  said.msgId = "m-1";
  said.convId = "c-2";
  said.convType = 0;
  said.msgType = "text/plain";
  said.msgBody = "你好";
  said.senderId = "u-2";
  said.senderName = "韩梅梅";
  said.sendTime = privateMessageTime("10:00:00");
  return said;
}

class PrivateMessageViewTest : public velmo_test::UiTest {
 protected:
  PrivateMessageViewTest() {
    im::ImService::setCurrent(service);
    // Nothing the screens this list opens ask for leaves the machine.
    for (const char* host : {"ROUTER_BASE_URL", "APP_SERVER_BASE_URL"}) {
      // Both base URLs point at the fake backend, so any request made by the opened screens
      // reaches it.
      platform::Settings::shared().override(host, backend.baseUrl());
    }
    // The router answers every POST with one error and no successes.
    backend.on("POST", "/forward/api/rest/router",
               velmo_test::Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[]})"));
    LoginInfoModel reply;
    reply.token = "tok";
    reply.userId = "u-1";
    AppDataService::instance().saveUserInfo(reply);
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = "u-1";
    profile->nickName = "小维";
    AppDataService::instance().setUserInfo(profile);
    AppDataService::instance().setIsLogin(true);
    // The session opens as u-1 before any list is shown, so taps can look up and join rooms.
    ImSessionManager::instance().openWithClientId("u-1");
    app.runUntilIdle();

    root = std::make_shared<ui::ViewController>();
    // As the message centre does: the list starts under the navigation bar.
    root->setEdgesForExtendedLayout(ui::RectEdge::None);
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
  }
  // Background work is waited for, so none of it outlives the fixture.
  ~PrivateMessageViewTest() override { app.process().waitForBackgroundWork(); }

  void store(const PrivateMessageRow& row) {
    auto& context = VelmoChatModel::mainContext();
    auto object = context.create(Conversation::entity());
    object->set(Conversation::convId, row.convId);
    object->set(Conversation::convType, row.convType);
    object->set(Conversation::convName, row.convName);
    object->set(Conversation::lastMsg, row.lastMsg);
    object->set(Conversation::senderName, row.senderName);
    object->set(Conversation::lastMsgTime, row.lastMsgTime);
    object->set(Conversation::unreadCount, row.unreadCount);
    object->set(Conversation::isOnTop, row.isOnTop);
    object->set(Conversation::logo, row.logo);
    // Every row belongs to u-1, the logged-in user, which is why logging out later empties the
    // list.
    object->set(Conversation::userId, std::string("u-1"));
    // The save is waited for, so show() reads the rows right away.
    context.saveAndWait();
  }

  // The list in the root screen's view, as the message centre lays it out.
  void show() {
    // 320 by 519 points, the frame the message centre gives the list.
    list = PrivateMessageView::initWithFrame({0, 0, 320, 519});
    list->setMessageViewController(root);
    root->view()->addSubview(list);
    ui::describe();
  }

  // Null if the row's cell is not a PrivateMessageCell.
  std::shared_ptr<PrivateMessageCell> cell(long row) {
    return std::dynamic_pointer_cast<PrivateMessageCell>(
        list->privateMsgTableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
  std::vector<std::string> names() {
    std::vector<std::string> shown;
    // Only section 0 is read, and rows are read in display order.
    for (long row = 0; row < list->privateMsgTableView()->numberOfRowsInSection(0); ++row) {
      shown.push_back(cell(row)->nameLabel()->text());
    }
    return shown;
  }
  // Taps the row and lets lookups, joins and the push finish.
  void tapRow(long row) {
    // The loop is drained and time advanced after the tap because the lookup, any join and the
    // push run later.
    ASSERT_ACTS(ui::selectRow(*list->privateMsgTableView(), ui::IndexPath{0, row}));
    app.runUntilIdle();
    app.advance(1s);
  }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }
  std::shared_ptr<ChatRoomViewController> openedRoom() const {
    return std::dynamic_pointer_cast<ChatRoomViewController>(navigation->topViewController());
  }

  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<PrivateMessageView> list;
};

TEST_F(PrivateMessageViewTest, RowsShowEachKindOfConversationNewestFirstWithThePinnedOneOnTop) {
  store({"g-1", 1, "Velmo咖啡", "今天的耶加雪菲很赞", "阿杰", privateMessageTime("09:30:00"), 2, 0, ""});
  store({"g-2", 1, "湘味小馆", "小维 加入热聊", "小维", privateMessageTime("09:00:00", 1), 0, 0, ""});
  store({"g-3", 1, "轻氧健身", "[图片]", std::nullopt, privateMessageTime("08:00:00", 3), 0, 0, ""});
  store({"", 2, "新的朋友", "Mia请求添加您为好友", "Mia", privateMessageTime("07:00:00", 4), 1, 0, ""});
  store({"c-1", 0, "李雷", "[名片] 和 [语音]", "李雷", privateMessageTime("06:00:00", 5), 0, 1, ""});
  store({"g-4", 1, "空房间", "", "阿杰", privateMessageTime("05:00:00", 6), 0, 0, ""});
  show();

  // The pinned c-1 row comes first although it is the second oldest, and the other rows follow
  // newest first.
  EXPECT_EQ(names(), (std::vector<std::string>{"李雷", "Velmo咖啡", "湘味小馆", "轻氧健身", "新的朋友", "空房间"}));
  struct Expected {
    std::string text;
    std::optional<std::string> highlighted;  // the part in green 14 pt
    std::string time;
    bool dot;
  };
  // Rows older than yesterday show the first 16 characters of the stored time, which is the date
  // with hours and minutes.
  const std::string earlier = privateMessageTime("06:00:00", 5).substr(0, 16);
  const std::vector<Expected> expected = {
      {"[名片] 和 [语音]", "[语音]", earlier, false},
      {"阿杰: 今天的耶加雪菲很赞", std::nullopt, "09:30", true},
      {"小维 加入热聊", std::nullopt, "昨天 09:00", false},
      {": [图片]", "[图片]", privateMessageTime("08:00:00", 3).substr(0, 16), false},
      {"Mia请求添加您为好友", std::nullopt, privateMessageTime("07:00:00", 4).substr(0, 16), true},
      {"", std::nullopt, privateMessageTime("05:00:00", 6).substr(0, 16), false},
  };
  for (long row = 0; row < static_cast<long>(expected.size()); ++row) {
    SCOPED_TRACE(row);
    auto shown = cell(row);
    const auto& want = expected[static_cast<size_t>(row)];
    EXPECT_EQ(shown->msgLabel()->text(), want.text);
    const auto& attributed = shown->msgLabel()->attributedText();
    if (want.highlighted) {
      ASSERT_TRUE(attributed);
      const auto expectedText = string_utils::attributedMsgText(want.text, *want.highlighted);
      EXPECT_EQ(*attributed, expectedText);
    } else {
      EXPECT_FALSE(attributed) << "plain text";
    }
    EXPECT_EQ(shown->timeLabel()->text(), want.time);
    // The dot shows exactly where unreadCount is above zero, which is rows 1 (unread 2) and 4
    // (unread 1).
    EXPECT_EQ(!shown->maskView()->isHidden(), want.dot);
  }
  EXPECT_EQ(cell(0)->backgroundColor(), color::colorFromHexRGB("ebeff5")) << "the pinned row";
  EXPECT_EQ(cell(1)->backgroundColor(), ui::Color::clearColor());
  EXPECT_EQ(cell(4)->headImageView()->image(), ui::Image::named("icon_new_friend"));
  // The room row has an empty logo, so it falls back to the room placeholder.
  EXPECT_EQ(cell(1)->headImageView()->image(), ui::Image::named("icon_busine_head")) << "a room without a logo";
  EXPECT_EQ(cell(0)->headImageView()->image(), ui::Image::named("img_head_mr2")) << "a user without an avatar";
  EXPECT_EQ(list->privateMsgTableView()->rectForRowAtIndexPath({0, 0}).height(), 72);
  EXPECT_EQ(cell(0)->maskView()->cornerRadius(), cell(0)->maskView()->frame().height() / 2) << "the dot is round";
}

TEST_F(PrivateMessageViewTest, TheFirstMediaTagIsHighlightedInTheOrderVoicePhotoCard) {
  store({"c-1", 0, "李雷", "", "李雷", privateMessageTime("06:00:00"), 0, 0, ""});
  show();
  auto row = cell(0);
  // The priority order voice, photo, card decides which tag is highlighted, whatever the tags'
  // positions in the text: in "[名片]和[语音]" the later [语音] wins.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"[名片]和[语音]", "[语音]"},
      {"[图片][图片]", "[图片]"},
      {"名片 [名片]", "[名片]"},
      {"没有标签", std::nullopt},
  };
  for (const auto& [text, tag] : cases) {
    row->configMessageLabel(text);
    EXPECT_EQ(row->msgLabel()->text(), text);
    if (tag) {
      ASSERT_TRUE(row->msgLabel()->attributedText()) << text;
      EXPECT_EQ(*row->msgLabel()->attributedText(), string_utils::attributedMsgText(text, *tag)) << text;
    } else {
      EXPECT_FALSE(row->msgLabel()->attributedText()) << text;
    }
  }
}

TEST_F(PrivateMessageViewTest, TheListFollowsTheStoreAndTheLoginState) {
  show();
  EXPECT_TRUE(names().empty());
  // The empty list shows its picture.
  EXPECT_FALSE(list->privateMsgTableView()->noResultImageView()->isHidden()) << "the empty list's picture";

  DBMessageModel said = privateMessageHello();
  MessageDataHelper::instance().saveCommonConversation(said);
  // The list reloads on the store's refresh notification after the save, so the test waits until
  // the name appears.
  EXPECT_TRUE(app.runUntil([&] { return names() == std::vector<std::string>{"韩梅梅"}; }))
      << "the store's refresh notification, after the save, reloads the list";
  EXPECT_TRUE(list->privateMsgTableView()->noResultImageView()->isHidden());

  AppDataService::instance().setUserInfo(nullptr);
  AppDataService::instance().setIsLogin(false);
  // The list rereads the store only when the account-status notification is posted, after the
  // login state has been cleared.
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  app.runUntilIdle();
  EXPECT_TRUE(names().empty()) << "nobody's conversations";
}

TEST_F(PrivateMessageViewTest, ARowOpensTheInboxOrItsChatAndARoomIsJoinedFirst) {
  // A single chat of type 0 that u-1 is already in.
  const std::string single = service->createConversation("", {"u-1", "u-2"}, Json{{"type", 0}});
  const std::string logo = backend.url("/img/room.png");
  const std::string avatar = backend.url("/img/u-2.png");
  // u-1 is not a member of this room, so tapping it makes a join.
  const std::string room = service->createConversation("Velmo咖啡", {"u-3"}, Json{{"type", 1}, {"logo", logo}});
  store({"", 2, "新的朋友", "Mia请求添加您为好友", "Mia", privateMessageTime("07:00:00"), 0, 0, ""});
  store({single, 0, "李雷", "你好", "李雷", privateMessageTime("08:00:00"), 0, 0, avatar});
  store({room, 1, "Velmo咖啡", "欢迎", "阿杰", privateMessageTime("09:00:00"), 0, 0, logo});
  show();
  // Newest first: the room at nine, the single chat at eight, the friend-request row at seven.
  ASSERT_EQ(names(), (std::vector<std::string>{"Velmo咖啡", "李雷", "新的朋友"}));

  // The friend-request row (empty id, type 2) opens the friend-request inbox, not a chat.
  tapRow(2);
  EXPECT_TRUE(std::dynamic_pointer_cast<NewFriendMsgViewController>(navigation->topViewController()));
  navigation->popToRootViewControllerAnimated(false);

  tapRow(1);
  auto chat = openedRoom();
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->conversation->conversationId(), single);
  EXPECT_EQ(chat->chatType, 0);
  EXPECT_EQ(chat->name, "李雷");
  // The logo comes from the stored row's avatar URL.
  EXPECT_EQ(chat->logo, avatar);
  navigation->popToRootViewControllerAnimated(false);

  tapRow(0);
  auto joined = openedRoom();
  ASSERT_TRUE(joined) << "the room opens once joined";
  EXPECT_EQ(joined->chatType, 1);
  // The count is taken before the join, so it is 1 although the room now has two members.
  EXPECT_EQ(joined->memberCount, 1) << "counted before the join";
  EXPECT_EQ(service->conversation(room)->members, (std::vector<std::string>{"u-3", "u-1"}));
  // A successful join shows no toast.
  EXPECT_EQ(toast(), "");
}

TEST_F(PrivateMessageViewTest, FailedLookupsToastWhyAndAFailedJoinOpensNothing) {
  const std::string room = service->createConversation("Velmo咖啡", {"u-3"}, Json{{"type", 1}});
  store({"", 0, "无id", "", "", privateMessageTime("07:00:00"), 0, 0, ""});
  store({"gone", 0, "已删除", "", "", privateMessageTime("08:00:00"), 0, 0, ""});
  store({room, 1, "Velmo咖啡", "", "", privateMessageTime("09:00:00"), 0, 0, ""});
  show();
  ASSERT_EQ(names(), (std::vector<std::string>{"Velmo咖啡", "已删除", "无id"}));

  struct Case {
    long row;
    bool failLookup;
    const char* toast;
  };
  // Row 2 has an empty id and row 1 an id unknown to the service; both show the server-error
  // toast. Row 0 exists but its lookup is made to fail.
  for (const Case& c : {Case{2, false, "服务端异常，请您稍后再试"}, Case{1, false, "服务端异常，请您稍后再试"},
                        Case{0, true, "网络连接失败，请检查网络设置"}}) {
    SCOPED_TRACE(c.row);
    CustomToastView::hideAllToastsForView(*window);
    if (c.failLookup) service->failNextOperation({"im", 1, "offline"});
    tapRow(c.row);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(toast(), c.toast);
  }

  // The lookup succeeds and the join after it is refused: the person is told.
  CustomToastView::hideAllToastsForView(*window);
  ASSERT_ACTS(ui::selectRow(*list->privateMsgTableView(), ui::IndexPath{0, 0}));
  // The failure is armed from a loop task that runs after the tap's lookup, so it hits the join
  // for u-1.
  app.loop().post([this] { service->failNextOperation({"im", 2, "refused"}, "u-1"); });
  app.runUntilIdle();
  app.advance(1s);
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "no room screen";
  EXPECT_EQ(toast(), "加入热聊失败，请您稍后再试");
  // The refused join leaves the room's members unchanged.
  EXPECT_EQ(service->conversation(room)->members, std::vector<std::string>{"u-3"});
}

TEST_F(PrivateMessageViewTest, ASwipeDeletesTheRowFromTheStoreAndItsMessagesStay) {
  DBMessageModel said = privateMessageHello();
  MessageDataHelper::instance().saveMessage(said);
  MessageDataHelper::instance().saveCommonConversation(said);
  store({"", 2, "新的朋友", "Mia请求添加您为好友", "Mia", privateMessageTime("07:00:00"), 0, 0, ""});
  // The store's own saves and their notifications are over before the list is watched.
  ASSERT_TRUE(app.runUntil([] { return !VelmoChatModel::mainContext().hasSavesInFlight(); }));
  app.runUntilIdle();
  show();
  ASSERT_EQ(names(), (std::vector<std::string>{"韩梅梅", "新的朋友"}));

  std::vector<std::string> posted;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kConversationRefreshNotification, [&posted](const platform::Notification& n) { posted.push_back(n.name); });
  ASSERT_ACTS(ui::swipeToDelete(*list->privateMsgTableView(), {0, 0}));
  // The swipe only reveals the button, and tapping 删除 performs the delete.
  ASSERT_ACTS(ui::tapText("删除"));
  app.runUntilIdle();
  EXPECT_EQ(names(), std::vector<std::string>{"新的朋友"});
  EXPECT_TRUE(posted.empty()) << "the list deletes quietly";
  EXPECT_FALSE(MessageDataHelper::instance().findConversationById(std::string("c-2")));
  // Deleting the row removes only the conversation, and the message saved for c-2 is still stored.
  EXPECT_EQ(MessageDataHelper::instance().findMessagesByConvId(std::string("c-2")).size(), 1u) << "messages stay";

  ASSERT_ACTS(ui::swipeToDelete(*list->privateMsgTableView(), {0, 0}));
  ASSERT_ACTS(ui::tapText("删除"));
  app.runUntilIdle();
  EXPECT_TRUE(names().empty());
  // Deleting the last row brings back the empty list's picture.
  EXPECT_FALSE(list->privateMsgTableView()->noResultImageView()->isHidden());

  // The next message brings its conversation back.
  said.msgId = "m-2";
  said.msgBody = "还在吗";
  // Saving the conversation alone recreates the deleted row, and the refresh notification brings
  // it back into the list.
  MessageDataHelper::instance().saveCommonConversation(said);
  EXPECT_TRUE(app.runUntil([&] { return names() == std::vector<std::string>{"韩梅梅"}; }));
}

}  // namespace
