// The chat room screen on a phone of its own against the fake backend: its title and bar buttons for single
// chats, rooms and guests, the room's history with each message once, the room's mute bell, the option menu
// (active members, saving and removing the room, quitting it) and the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TwoPhones.h"
#include "Utils/NotificationNames.h"
#include "chat/ActiveMembersViewController.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/SingleChatConfigViewController.h"
#include "chatkit/XHMessageTableView.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/ChatGroup.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/DBUserGroupModel.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/storage/ObjectStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "support/UiTest.h"
#include "views/CustomPopMenu.h"
#include "views/CustomToastView.h"

using namespace std::chrono_literals;
using velmo_test::Phone;
using velmo_test::Reply;

namespace {

constexpr const char* kChatRoomCollect = "tarka.velmo.group.collect.add";
constexpr const char* kChatRoomUncollect = "tarka.velmo.group.collect.delete";

Reply chatRoomSuccess() { return Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[]})"); }

Reply chatRoomFailure(const std::string& description) {
  return Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":")" +
                     description + R"(","pkInfo":""}]})");
}

// The phone's chat store writes nothing while this lives: its saves wait, as on a loaded phone where a save is
// reported late, while every reader goes on.
class HeldStoreWrites {
 public:
  explicit HeldStoreWrites(Phone& phone) {
    auto in = phone.enter();
    platform::storage::ObjectStore& store = VelmoChatModel::setupStore().store();
    held_ = store.isOpen();
    release_ = store.holdSaves();
  }
  ~HeldStoreWrites() { release_(); }
  HeldStoreWrites(const HeldStoreWrites&) = delete;
  HeldStoreWrites& operator=(const HeldStoreWrites&) = delete;
  bool held() const { return held_; }

 private:
  std::function<void()> release_;
  bool held_ = false;
};

class ChatRoomScreenTest : public velmo_test::TwoPhones {
 protected:
  ChatRoomScreenTest() {
    backend.on("POST", "/forward/api/rest/router", [this](const velmo_test::RecordedRequest& request) {
      const std::string method = request.formValue("method").value_or("");
      std::lock_guard lock(mutex_);
      calls_.push_back(method + " " + request.formValue("groupId").value_or("(none)"));
      auto found = replies_.find(method);
      return found != replies_.end() ? found->second : chatRoomFailure("未知的接口");
    });
    std::vector<std::string> members{"u-alice"};
    for (int i = 1; i < 12; ++i) members.push_back("u-" + std::to_string(i));
    room = service->createConversation("咖啡店", members,
                                       platform::Json{{"type", 1}, {"logo", "http://img.example/room.png"}});
    alice.record({kReloadHotChatListNotification});
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~ChatRoomScreenTest() override { backend.stop(); }

  void answer(const std::string& method, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // The screen of the conversation as its openers set it up, pushed over a first screen on Alice's phone.
  std::shared_ptr<ChatRoomViewController> open(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                               long chatType, const std::string& name) {
    auto screen = push(conversation, chatType, name);
    settle();
    return screen;
  }
  // As open, but nothing more runs: the screen's view has loaded and its history read has begun.
  std::shared_ptr<ChatRoomViewController> push(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                               long chatType, const std::string& name) {
    auto screen = std::make_shared<ChatRoomViewController>();
    auto in = alice.enter();
    screen->conversation = conversation;
    screen->chatType = chatType;
    screen->name = name;
    screen->memberCount = static_cast<long>(screen->conversation->members().size());
    if (!navigation) {
      navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      alice.window->setRootViewController(navigation);
    }
    navigation->pushViewController(screen, false);
    return screen;
  }
  std::shared_ptr<ChatRoomViewController> openRoom() {
    if (!roomConversation) roomConversation = alice.conversation(room);
    return open(roomConversation, kConversationTypeGroup, "咖啡店");
  }

  // The room's row on Alice's conversation list, with one stored message in it.
  void storeRoomWithAMessage() {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    store.createGroupChatConversation(*alice.conversation(room), "咖啡店", "http://img.example/room.png");
    DBMessageModel message{.msgId = "20261212090000000000", .msgType = kMessageTypeText, .senderId = "u-3"};
    message.convId = room;
    message.receiverId = room;
    message.convType = kConversationTypeGroup;
    message.sendTime = "2026-12-12 09:00:00";
    message.msgBody = "有人吗";
    store.saveMessage(message);
  }

  // What someone in the room says, as the messaging service carries it.
  static std::string said(const std::string& msgId, const std::string& from, const std::string& text) {
    return ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = msgId,
                                                               .msgType = kMessageTypeText,
                                                               .senderId = from,
                                                               .sendTime = "2026-12-12 09:00:00",
                                                               .msgBody = text,
                                                               .senderName = from});
  }
  // The texts the screen's rows show, top to bottom, and how many rows its table has.
  std::pair<std::vector<std::string>, long> rows(ChatRoomViewController& screen) {
    auto in = alice.enter();
    std::vector<std::string> texts;
    for (const auto& row : screen.messages()) texts.push_back(row->text());
    return {texts, screen.messageTableView()->numberOfRowsInSection(0)};
  }

  std::string toast() {
    auto in = alice.enter();
    auto toasts = CustomToastView::toastForView(*alice.window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }
  std::string imageName(const std::shared_ptr<ui::Button>& button) {
    auto image = button ? button->imageForState(ui::ControlState::Normal) : nullptr;
    return image ? image->name() : std::string();
  }
  // Opens the option menu and chooses the row that shows `item`.
  void choose(ChatRoomViewController& screen, const std::string& item) {
    auto in = alice.enter();
    ASSERT_ACTS(ui::tap(*screen.btnOption()));
    alice.app.advance(200ms);
    ASSERT_ACTS(ui::tapText(item));
    alice.app.advance(200ms);
  }
  std::vector<std::string> menuItems(ChatRoomViewController& screen) {
    auto in = alice.enter();
    return screen.popMenu()->itemsArray();
  }
  bool saved() {
    auto in = alice.enter();
    return UserDataHelper::instance().isChatGroupExists(room);
  }
  // Until the progress overlay the request showed is hidden again, and gone.
  void waitForReply(ChatRoomViewController& screen) {
    ASSERT_TRUE(settleUntil(alice, [&] {
      for (const auto& hud : ui::ProgressHUD::allHUDsForView(*screen.view())) {
        if (hud->isShowing()) return false;
      }
      return true;
    }));
    auto in = alice.enter();
    alice.app.advance(500ms);
  }

  std::string room;
  // As Alice's chat client found it.
  std::shared_ptr<platform::im::ImConversation> roomConversation;
  std::shared_ptr<ui::NavigationController> navigation;

 private:
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> calls_;
};

TEST_F(ChatRoomScreenTest, TheTitleAndBarButtonsFollowTheChatTypeAndTheLogin) {
  auto single = open(alice.singleChatWith(bob.user.userId), kConversationTypeSingleChat, "Bob");
  {
    auto in = alice.enter();
    EXPECT_EQ(single->title(), "Bob");
    EXPECT_EQ(imageName(single->rightButton()), "icon_set");
    EXPECT_FALSE(single->btnMute());
    // The settings of the single chat.
    ASSERT_ACTS(ui::tap(*single->rightButton()));
  }
  settle();
  {
    auto in = alice.enter();
    auto settings = std::dynamic_pointer_cast<SingleChatConfigViewController>(navigation->topViewController());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->conversation(), single->conversation);
    navigation->popToRootViewControllerAnimated(false);
  }

  auto shown = openRoom();
  {
    auto in = alice.enter();
    EXPECT_EQ(shown->title(), "咖啡店(12)");
    EXPECT_EQ(imageName(shown->btnMute()), "icon_bell");
    EXPECT_EQ(imageName(shown->btnOption()), "icon_more");
    EXPECT_EQ(shown->btnMute()->frame(), ui::Rect(0, 0, 32, 32));
    EXPECT_EQ(shown->btnMute()->imageEdgeInsets(), (ui::EdgeInsets{0, 8, 0, -8}));
    // The option button is the outer one, at the bar's right edge.
    EXPECT_GT(shown->btnOption()->convertPoint({0, 0}, nullptr).x, shown->btnMute()->convertPoint({0, 0}, nullptr).x);
    navigation->popToRootViewControllerAnimated(false);
  }

  // A guest reads the room without the buttons; after a login the next appearance has them.
  alice.asGuest();
  auto guest = openRoom();
  {
    auto in = alice.enter();
    EXPECT_EQ(guest->title(), "咖啡店(12)");
    EXPECT_FALSE(guest->btnMute());
    EXPECT_FALSE(guest->btnOption());
    EXPECT_FALSE(guest->navigationItem().rightBarButtonItem());
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  }
  alice.logIn();
  {
    auto in = alice.enter();
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(guest->btnMute());
    EXPECT_TRUE(guest->btnOption());
  }
}

// The room's history reaches its screen by two paths: the screen's read of the store as it opens, and the
// announcement of each message the receive path stores. The read sees a save the store has begun, whose report
// (and the announcement with it) may come only after the history is on screen, as on a loaded phone whose store
// writes late; the service may also hand the phone a message it already has, as a room's recent history is handed
// again to a member who joins anew. Whichever path comes first, the person sees each message once, and what is
// said next below it.
TEST_F(ChatRoomScreenTest, EachMessageOfTheRoomShowsOnceWhicheverWayItComesFirst) {
  alice.record({kMessageSendNotification});
  // Alice was in the room before: something was said while she looked.
  auto before = openRoom();
  deliver(room, "u-3", said("20261212090000000001", "u-3", "早上好"));
  EXPECT_EQ(rows(*before), std::make_pair(std::vector<std::string>{"早上好"}, 1L));
  {
    auto in = alice.enter();
    navigation->popToRootViewControllerAnimated(false);
  }
  settle();

  // More is said, and the room opened again, while the store's writes wait.
  std::shared_ptr<ChatRoomViewController> screen;
  {
    HeldStoreWrites late(alice);
    ASSERT_TRUE(late.held());
    ASSERT_TRUE(service->deliverMessage(room, "u-4", said("20261212090000000002", "u-4", "有拿铁吗")));
    ASSERT_TRUE(service->deliverMessage(room, "u-3", said("20261212090000000003", "u-3", "有的")));
    {
      auto in = alice.enter();
      ASSERT_TRUE(alice.app.runUntil([this] {
        return MessageDataHelper::instance().getMessageByMsgId("20261212090000000003", room, "u-3") != nullptr;
      })) << "the receive path handed both to the store";
    }
    screen = push(roomConversation, kConversationTypeGroup, "咖啡店");
    auto in = alice.enter();
    ASSERT_TRUE(alice.app.runUntil([&] { return screen->messages().size() >= 3; })) << "the history read saw both";
    ASSERT_EQ(alice.posted.size(), 1u) << "the store has reported neither save yet";
  }
  settle();
  EXPECT_EQ(alice.posted.size(), 3u) << "both saves were reported and announced after the history was shown";
  const std::vector<std::string> history{"早上好", "有拿铁吗", "有的"};
  EXPECT_EQ(rows(*screen), std::make_pair(history, 3L));

  deliver(room, "u-4", said("20261212090000000002", "u-4", "有拿铁吗"));
  EXPECT_EQ(alice.posted.size(), 4u) << "stored again, and announced again";
  EXPECT_EQ(rows(*screen), std::make_pair(history, 3L));

  deliver(room, "u-4", said("20261212090000000004", "u-4", "来一杯"));
  EXPECT_EQ(rows(*screen), std::make_pair(std::vector<std::string>{"早上好", "有拿铁吗", "有的", "来一杯"}, 4L));
}

TEST_F(ChatRoomScreenTest, TheBellMutesAndUnmutesAtOnce) {
  storeRoomWithAMessage();
  auto screen = openRoom();
  auto storedMute = [&] {
    auto in = alice.enter();
    return MessageDataHelper::instance().findConversationById(room)->get(Conversation::isMute).value_or(false);
  };
  auto serviceMute = [&] { return service->conversation(room)->mutedBy.contains("u-alice"); };
  struct Step {
    const char* image;
    const char* toast;
    bool muted;
  };
  for (const Step& step :
       {Step{"icon_shut_down", "仅接收消息但不提醒", true}, Step{"icon_bell", "取消免打扰", false}}) {
    SCOPED_TRACE(step.image);
    {
      auto in = alice.enter();
      ASSERT_ACTS(ui::tap(*screen->btnMute()));
      EXPECT_EQ(imageName(screen->btnMute()), step.image) << "before the service answers";
      EXPECT_EQ(screen->isMute(), step.muted);
    }
    EXPECT_EQ(toast(), step.toast);
    settle();
    EXPECT_EQ(storedMute(), step.muted);
    EXPECT_EQ(serviceMute(), step.muted);
  }

  // The bell reads the service's flag again at the next appearance.
  service->failNextOperation({"im", 1, "offline"}, "u-alice");
  {
    auto in = alice.enter();
    ASSERT_ACTS(ui::tap(*screen->btnMute()));
  }
  settle();
  EXPECT_TRUE(storedMute()) << "the stored flag keeps the tap whatever the service says";
  EXPECT_FALSE(serviceMute());
  auto in = alice.enter();
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(imageName(screen->btnMute()), "icon_bell");
}

TEST_F(ChatRoomScreenTest, SavingAndRemovingTheRoomFollowTheServer) {
  auto screen = openRoom();
  EXPECT_EQ(menuItems(*screen), (std::vector<std::string>{"最近活跃成员", "保存到通讯录", "退出热聊"}));

  // Refused: the server's message, nothing kept.
  answer(kChatRoomCollect, chatRoomFailure("操作太频繁"));
  choose(*screen, "保存到通讯录");
  waitForReply(*screen);
  EXPECT_EQ(toast(), "操作太频繁");
  EXPECT_FALSE(saved());

  answer(kChatRoomCollect, chatRoomSuccess());
  choose(*screen, "保存到通讯录");
  waitForReply(*screen);
  EXPECT_EQ(toast(), "成功保存到通讯录");
  ASSERT_TRUE(saved());
  {
    auto in = alice.enter();
    auto group = UserDataHelper::instance().findChatGroupById(room);
    EXPECT_EQ(group->get(ChatGroup::groupName), "咖啡店");
    EXPECT_EQ(group->get(ChatGroup::logo), "http://img.example/room.png");
    EXPECT_EQ(screen->currentGroupModel().groupMemberCount, "12");
  }
  EXPECT_TRUE(screen->isGroupExistsInLocal());
  EXPECT_EQ(menuItems(*screen)[1], "从通讯录移除");

  answer(kChatRoomUncollect, chatRoomFailure("网络繁忙"));
  choose(*screen, "从通讯录移除");
  waitForReply(*screen);
  EXPECT_EQ(toast(), "网络繁忙");
  EXPECT_TRUE(saved());

  answer(kChatRoomUncollect, chatRoomSuccess());
  choose(*screen, "从通讯录移除");
  waitForReply(*screen);
  EXPECT_EQ(toast(), "已从通讯录移除");
  EXPECT_FALSE(saved());
  EXPECT_EQ(alice.posted, std::vector<std::string>{kReloadHotChatListNotification});
  EXPECT_EQ(menuItems(*screen)[1], "保存到通讯录");
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         std::string(kChatRoomCollect) + " " + room, std::string(kChatRoomCollect) + " " + room,
                         std::string(kChatRoomUncollect) + " " + room, std::string(kChatRoomUncollect) + " " + room}));
}

TEST_F(ChatRoomScreenTest, ARoomTheServerHasAlreadyCountsAsSaved) {
  // The screen read the saved groups when it loaded: one saved on another screen meanwhile is not seen twice.
  auto screen = openRoom();
  answer(kChatRoomCollect, chatRoomFailure("已添加"));
  choose(*screen, "保存到通讯录");
  waitForReply(*screen);
  EXPECT_EQ(toast(), "成功保存到通讯录");
  EXPECT_TRUE(saved());
  EXPECT_EQ(menuItems(*screen)[1], "从通讯录移除");
}

TEST_F(ChatRoomScreenTest, QuittingLeavesTheRoomAndForgetsIt) {
  storeRoomWithAMessage();
  answer(kChatRoomCollect, chatRoomSuccess());
  auto screen = openRoom();
  choose(*screen, "保存到通讯录");
  waitForReply(*screen);
  ASSERT_TRUE(saved());

  // The server refuses: the user stays.
  answer(kChatRoomUncollect, chatRoomFailure("退出失败"));
  choose(*screen, "退出热聊");
  waitForReply(*screen);
  EXPECT_EQ(toast(), "退出失败");
  EXPECT_EQ(service->conversation(room)->members.size(), 12u);

  answer(kChatRoomUncollect, chatRoomSuccess());
  choose(*screen, "退出热聊");
  waitForReply(*screen);
  settle();
  auto in = alice.enter();
  alice.app.advance(1s);
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "only this screen closed";
  const auto members = service->conversation(room)->members;
  EXPECT_EQ(std::count(members.begin(), members.end(), "u-alice"), 0);
  EXPECT_FALSE(UserDataHelper::instance().isChatGroupExists(room));
  EXPECT_FALSE(MessageDataHelper::instance().isConversationExists(room));
  EXPECT_TRUE(MessageDataHelper::instance().findMessagesByConvId(room).empty());
  EXPECT_EQ(alice.posted, std::vector<std::string>{kReloadHotChatListNotification});
  auto toasts = CustomToastView::toastForView(*alice.window);
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back()->textLabel()->text(), "您已退出热聊");
}

TEST_F(ChatRoomScreenTest, AFailedQuitKeepsTheScreenButNotTheSavedRoom) {
  storeRoomWithAMessage();
  answer(kChatRoomCollect, chatRoomSuccess());
  answer(kChatRoomUncollect, chatRoomSuccess());
  auto screen = openRoom();
  choose(*screen, "保存到通讯录");
  waitForReply(*screen);
  service->failNextOperation({"im", 1, "offline"}, "u-alice");
  choose(*screen, "退出热聊");
  waitForReply(*screen);
  settle();
  EXPECT_EQ(toast(), "退出热聊失败，网络好像有问题哦");
  auto in = alice.enter();
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_FALSE(UserDataHelper::instance().isChatGroupExists(room));
  EXPECT_TRUE(MessageDataHelper::instance().isConversationExists(room));
  EXPECT_EQ(MessageDataHelper::instance().findMessagesByConvId(room).size(), 1u);
}

TEST_F(ChatRoomScreenTest, TheMenuOpensTheActiveMembersAndBackReturnsToTheFirstScreen) {
  auto screen = openRoom();
  choose(*screen, "最近活跃成员");
  settle();
  {
    auto in = alice.enter();
    auto members = std::dynamic_pointer_cast<ActiveMembersViewController>(navigation->topViewController());
    ASSERT_TRUE(members);
    EXPECT_EQ(members->conversation(), screen->conversation);
    navigation->popViewControllerAnimated(false);
  }

  // A chat opened over another (as forwarding opens one) goes back to the first screen, not to the other chat.
  auto over = open(alice.singleChatWith(bob.user.userId), kConversationTypeSingleChat, "Bob");
  auto in = alice.enter();
  ASSERT_EQ(navigation->viewControllers().size(), 3u);
  ASSERT_ACTS(ui::tap(*over->backButton()));
  alice.app.advance(1s);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

}  // namespace
