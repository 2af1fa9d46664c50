// The single-chat settings between two phones: pinning one chat at a time, notifications on the messaging
// service and in the store, a chat that has no stored row yet, and clearing the history.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/NotificationNames.h"
#include "chat/ImSessionManager.h"
#include "chat/PrivateMessageView.h"
#include "chat/SingleChatConfigViewController.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "platform/im/ImConversation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/PrivateMessageCell.h"

using velmo_test::Phone;

namespace {

using SingleChatConfigConversation = std::shared_ptr<platform::im::ImConversation>;

// Alice has a single chat with Bob's phone and one with "u-carol", a user who has no phone here.
// record makes every refresh notification on Alice's phone append to alice.posted, which the tests
// clear and compare.
class SingleChatConfigTest : public velmo_test::TwoPhones {
 protected:
  SingleChatConfigTest() {
    withBob = alice.singleChatWith(bob.user.userId);
    withCarol = alice.singleChatWith("u-carol");
    alice.record({kConversationRefreshNotification});
  }

  // A message of the peer in the chat, with the chat's row on the list when there is none yet.
  void store(const SingleChatConfigConversation& chat, const std::string& peer, const std::string& msgId) {
    // Everything in the store runs under Alice's enter() guard, held until the function returns.
    auto in = alice.enter();
    // The chat id is used both as convId and as receiverId, so that the message files under the
    // chat.
    DBMessageModel message{.msgId = msgId, .msgType = kMessageTypeText, .senderId = peer};
    message.convId = chat->conversationId();
    message.receiverId = chat->conversationId();
    message.convType = kConversationTypeSingleChat;
    message.sendTime = "2026-12-12 09:00:00";
    message.msgBody = "你好";
    auto& chats = MessageDataHelper::instance();
    chats.saveMessage(message);
    // The row is created only when missing. Storing "m-1" then "m-2" in the chat with Bob gives
    // one row holding two messages.
    if (!chats.isConversationExists(chat->conversationId())) chats.createSingleChatConversation(message, peer, "");
  }

  // Each call makes a new screen and a new navigation root and replaces Alice's window root, so a
  // reopened screen reads its state afresh. settle lets any loading it starts finish before the
  // test looks.
  std::shared_ptr<SingleChatConfigViewController> openSettings(const SingleChatConfigConversation& chat) {
    auto screen = std::make_shared<SingleChatConfigViewController>();
    {
      auto in = alice.enter();
      screen->setConversation(chat);
      auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      alice.window->setRootViewController(navigation);
      navigation->pushViewController(screen, false);
    }
    settle();
    return screen;
  }

  // The switch is the cell's accessory view. The result is null when the row has no cell or when
  // its accessory is not a switch, as with row 2, whose accessory is an image view.
  std::shared_ptr<ui::Switch> toggle(SingleChatConfigViewController& screen, long row) {
    auto cell = screen.configTableView()->cellForRowAtIndexPath({0, row});
    return cell ? std::dynamic_pointer_cast<ui::Switch>(cell->accessoryView()) : nullptr;
  }
  // If an ASSERT fails, flip returns before settle runs.
  void flip(SingleChatConfigViewController& screen, long row) {
    {
      auto in = alice.enter();
      auto control = toggle(screen, row);
      ASSERT_TRUE(control);
      ASSERT_ACTS(ui::tap(*control));
    }
    settle();
  }

  // Returns -1 when the chat has no stored row or no pin value, which sets it apart from 0, a row
  // that is not pinned.
  int64_t pinOf(const SingleChatConfigConversation& chat) {
    auto in = alice.enter();
    auto row = MessageDataHelper::instance().findConversationById(chat->conversationId());
    return row ? row->get(Conversation::isOnTop).value_or(-1) : -1;
  }
  // A chat with no stored row counts as not muted.
  bool storedMute(const SingleChatConfigConversation& chat) {
    auto in = alice.enter();
    auto row = MessageDataHelper::instance().findConversationById(chat->conversationId());
    return row && row->get(Conversation::isMute).value_or(false);
  }
  // Reads the service's own record of which users muted the chat, by Alice's id. It dereferences
  // without checking, so the chat must exist on the service.
  bool serviceMute(const SingleChatConfigConversation& chat) {
    return service->conversation(chat->conversationId())->mutedBy.contains("u-alice");
  }
  size_t storedMessages(const SingleChatConfigConversation& chat) {
    auto in = alice.enter();
    return MessageDataHelper::instance().findMessagesByConvId(chat->conversationId()).size();
  }
  // Returns the newest toast's text on Alice's window, or an empty string when no toast is shown.
  std::string toast() {
    auto in = alice.enter();
    auto toasts = CustomToastView::toastForView(*alice.window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  SingleChatConfigConversation withBob;
  SingleChatConfigConversation withCarol;
};

// Only one message is stored, so the chat with Bob has a row before the screen opens.
TEST_F(SingleChatConfigTest, TheRowsAreThePinTheNotificationsAndTheClearing) {
  store(withBob, bob.user.userId, "m-1");
  auto screen = openSettings(withBob);
  auto in = alice.enter();
  EXPECT_EQ(screen->title(), "聊天设置");
  auto& table = *screen->configTableView();
  ASSERT_EQ(table.numberOfRowsInSection(0), 3);
  EXPECT_EQ(screen->heightForRowAtIndexPath(table, {0, 0}), 44);
  EXPECT_EQ(screen->heightForHeaderInSection(table, 0), 20);
  const char* titles[] = {"置顶聊天", "显示通知", "清空聊天记录"};
  // Checks row order by title and checks the font of each of the three rows.
  for (long row = 0; row < 3; ++row) {
    auto cell = table.cellForRowAtIndexPath({0, row});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), titles[row]);
    EXPECT_EQ(cell->textLabel()->font(), ui::Font::systemFont(15));
  }
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->reuseIdentifier(), "switchCell");
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  auto trash = std::dynamic_pointer_cast<ui::ImageView>(table.cellForRowAtIndexPath({0, 2})->accessoryView());
  ASSERT_TRUE(trash);
  EXPECT_EQ(trash->image()->name(), "icon_trash");
  EXPECT_EQ(trash->frame().size, (ui::Size{24, 24}));
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->reuseIdentifier(), "clearRecordCell");
  // A fresh chat starts unpinned and with notifications on, meaning the notify switch is on while
  // the chat is unmuted.
  EXPECT_FALSE(toggle(*screen, 0)->isOn());
  EXPECT_TRUE(toggle(*screen, 1)->isOn());
  EXPECT_EQ(toggle(*screen, 1)->tag(), 1);
}

// Only one chat may be pinned at a time: pinning Carol's chat sets Bob's value back to 0.
TEST_F(SingleChatConfigTest, PinningAChatUnpinsTheOneBefore) {
  store(withBob, bob.user.userId, "m-1");
  store(withCarol, "u-carol", "m-2");
  auto bobSettings = openSettings(withBob);
  alice.posted.clear();
  flip(*bobSettings, SingleChatConfigViewController::kPinRow);
  EXPECT_EQ(pinOf(withBob), 1);
  // Exactly one refresh notification is posted for a pin.
  EXPECT_EQ(alice.posted, std::vector<std::string>{kConversationRefreshNotification});

  auto carolSettings = openSettings(withCarol);
  {
    auto in = alice.enter();
    EXPECT_FALSE(toggle(*carolSettings, 0)->isOn());
  }
  flip(*carolSettings, SingleChatConfigViewController::kPinRow);
  EXPECT_EQ(pinOf(withBob), 0);
  EXPECT_EQ(pinOf(withCarol), 1);
  {
    auto in = alice.enter();
    // The stored list puts the pinned chat first.
    auto rows = MessageDataHelper::instance().findAllConversation();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front()->get(Conversation::convId), withCarol->conversationId()) << "the pinned chat on top";
  }
  // Reopened, the screen shows the pin; switched off, no chat is pinned.
  carolSettings = openSettings(withCarol);
  {
    auto in = alice.enter();
    EXPECT_TRUE(toggle(*carolSettings, 0)->isOn());
  }
  // Cleared, so that the check below sees only the unpinning's notification.
  alice.posted.clear();
  flip(*carolSettings, SingleChatConfigViewController::kPinRow);
  EXPECT_EQ(pinOf(withCarol), 0);
  EXPECT_EQ(alice.posted, std::vector<std::string>{kConversationRefreshNotification});
}

// Switching notifications off mutes the chat on the service and in the store alike.
TEST_F(SingleChatConfigTest, NotificationsOffMuteTheServiceAndTheStoredChat) {
  store(withBob, bob.user.userId, "m-1");
  auto screen = openSettings(withBob);
  alice.posted.clear();
  flip(*screen, SingleChatConfigViewController::kNotifyRow);
  EXPECT_TRUE(serviceMute(withBob));
  EXPECT_TRUE(storedMute(withBob));
  EXPECT_TRUE(alice.posted.empty()) << "the mute flag refreshes no list";

  // A new message leaves the flag alone, and the screen opened again shows it.
  deliver(withBob->conversationId(), bob.user.userId,
          "<message><id>20261212093000000000</id><from>" + bob.user.userId + "</from><to>" + withBob->conversationId() +
              "</to><type>text/plain</type><logo></logo><name>Bob</name><time>2026-12-12 09:30:00</time>"
              "<identity></identity><friendstatus></friendstatus><body><![CDATA[再来一条]]></body></message>");
  // The delivered message joins "m-1", making two messages, and the stored mute flag survives it.
  ASSERT_EQ(storedMessages(withBob), 2u);
  EXPECT_TRUE(storedMute(withBob));
  // The reopened screen reads the mute from the store: isMuted is true and the switch is off.
  screen = openSettings(withBob);
  {
    auto in = alice.enter();
    EXPECT_TRUE(screen->isMuted());
    EXPECT_FALSE(toggle(*screen, 1)->isOn());
  }

  // A failed unmute on the service still keeps the user's choice in the store.
  service->failNextOperation({"im", 1, "offline"}, "u-alice");
  flip(*screen, SingleChatConfigViewController::kNotifyRow);
  EXPECT_FALSE(storedMute(withBob));
  EXPECT_TRUE(serviceMute(withBob));
  // Two more flips mute and then unmute again, and the service succeeds this time, which leaves
  // neither side muted.
  flip(*screen, SingleChatConfigViewController::kNotifyRow);
  flip(*screen, SingleChatConfigViewController::kNotifyRow);
  EXPECT_FALSE(serviceMute(withBob));
  EXPECT_FALSE(storedMute(withBob));
}

// Carol's chat has no stored message, so it has no row either. The screen has no conv(), and the
// pin switch changes nothing: no row is made and no notification is posted.
TEST_F(SingleChatConfigTest, AChatWithoutAStoredRowChangesOnlyTheServiceMute) {
  auto screen = openSettings(withCarol);
  alice.posted.clear();
  {
    auto in = alice.enter();
    EXPECT_FALSE(screen->conv());
    EXPECT_FALSE(toggle(*screen, 0)->isOn());
    EXPECT_TRUE(toggle(*screen, 1)->isOn());
  }
  flip(*screen, SingleChatConfigViewController::kPinRow);
  EXPECT_EQ(pinOf(withCarol), -1) << "no row made";
  EXPECT_TRUE(alice.posted.empty());
  // The mute goes to the service even without a row.
  flip(*screen, SingleChatConfigViewController::kNotifyRow);
  EXPECT_TRUE(serviceMute(withCarol));
  EXPECT_EQ(pinOf(withCarol), -1);

  // Without a row, the notifications switch starts from the service's flag.
  screen = openSettings(withCarol);
  // With no row to read, the reopened switch follows the service's mute flag, which is now set, so
  // the switch is off.
  auto in = alice.enter();
  EXPECT_FALSE(toggle(*screen, 1)->isOn());
}

// Three messages are stored over two chats: two in Bob's and one in Carol's. Tapping the first two
// rows' titles must not toggle their switches.
TEST_F(SingleChatConfigTest, OnlyTheClearRowClearsTheHistory) {
  store(withBob, bob.user.userId, "m-1");
  store(withBob, bob.user.userId, "m-2");
  store(withCarol, "u-carol", "m-3");
  auto screen = openSettings(withBob);
  {
    auto in = alice.enter();
    ASSERT_ACTS(ui::tapText("置顶聊天"));
    ASSERT_ACTS(ui::tapText("显示通知"));
  }
  settle();
  EXPECT_EQ(storedMessages(withBob), 2u);
  EXPECT_EQ(pinOf(withBob), 0) << "a tap on a row's body changes nothing";
  EXPECT_EQ(toast(), "");

  {
    auto in = alice.enter();
    ASSERT_ACTS(ui::selectRow(*screen->configTableView(), {0, 2}));
    // The clear row is deselected at once after the tap.
    EXPECT_FALSE(screen->configTableView()->indexPathForSelectedRow());
  }
  settle();
  EXPECT_EQ(storedMessages(withBob), 0u);
  // Only the open chat's history is deleted; Carol's one message stays.
  EXPECT_EQ(storedMessages(withCarol), 1u);
  EXPECT_EQ(toast(), "已清空聊天记录");
  {
    auto in = alice.enter();
    EXPECT_TRUE(MessageDataHelper::instance().isConversationExists(withBob->conversationId())) << "the row stays";
    // Hides the first toast and lets its time run out, so that the second check cannot see it.
    CustomToastView::hideAllToastsForView(*alice.window);
    alice.app.advance(std::chrono::seconds(3));
  }

  // Nothing left to clear: no toast.
  {
    auto in = alice.enter();
    // A second clearing finds no messages to delete.
    ASSERT_ACTS(ui::selectRow(*screen->configTableView(), {0, 2}));
  }
  settle();
  EXPECT_EQ(toast(), "");
}

// The conversation list follows the clearing at once, as it follows a new message: the row stays where it was,
// without the cleared message's text or an unread mark, until the next message fills it again.
TEST_F(SingleChatConfigTest, ClearingTheHistoryEmptiesTheListsRowUntilTheNextMessage) {
  // Here the message comes from Bob's phone through his manager and the service, as in real use,
  // not by writing into Alice's store.
  const std::string chatId = withBob->conversationId();
  // Each message is sent on Bob's phone, then both phones settle so that Alice receives it.
  auto bobSays = [&](const std::string& id, const std::string& text) {
    {
      auto in = bob.enter();
      bob.manager().sendCommonMessage(
          std::make_shared<DBMessageModel>(DBMessageModel{.msgId = id,
                                                          .msgType = kMessageTypeText,
                                                          .senderId = bob.user.userId,
                                                          .receiverId = chatId,
                                                          .convType = kConversationTypeSingleChat,
                                                          .sendTime = "2026-12-12 09:00:00",
                                                          .msgBody = text,
                                                          .senderName = bob.user.nickName,
                                                          .isSent = 0,
                                                          .isRead = 1,
                                                          .sendStatus = kMessageSendStatusSending,
                                                          .convId = chatId}));
    }
    settle();
  };
  bobSays("b-1", "拉花做好了");
  auto screen = openSettings(withBob);
  // The 私信 page under the settings, as the message centre keeps it.
  std::shared_ptr<PrivateMessageView> list;
  {
    auto in = alice.enter();
    auto root = screen->navigationController()->viewControllers().front();
    // The list page is placed on the navigation root's view, under the settings screen, so that it
    // updates while the settings are open.
    list = PrivateMessageView::initWithFrame({0, 64, 320, 455});
    list->setMessageViewController(root);
    root->view()->addSubview(list);
  }
  // Finds Bob's row by the name label among the rows the table has, or returns null when there is
  // none.
  auto bobsRow = [&]() -> std::shared_ptr<PrivateMessageCell> {
    auto in = alice.enter();
    auto table = list->privateMsgTableView();
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto cell = std::dynamic_pointer_cast<PrivateMessageCell>(table->cellForRowAtIndexPath({0, row}));
      if (cell && cell->nameLabel()->text() == "Bob") return cell;
    }
    return nullptr;
  };
  // Earlier toasts are hidden first, so that toast() reads only this clearing's toast.
  auto clear = [&] {
    {
      auto in = alice.enter();
      CustomToastView::hideAllToastsForView(*alice.window);
      ASSERT_ACTS(ui::tapText("清空聊天记录"));
    }
    settle();
  };
  ASSERT_TRUE(bobsRow());
  EXPECT_EQ(bobsRow()->msgLabel()->text(), "拉花做好了");
  // The mask view is shown while a chat has unread messages.
  EXPECT_FALSE(bobsRow()->maskView()->isHidden()) << "unread";

  clear();
  EXPECT_EQ(toast(), "已清空聊天记录");
  ASSERT_TRUE(bobsRow()) << "the row stays";
  EXPECT_EQ(bobsRow()->msgLabel()->text(), "");
  EXPECT_TRUE(bobsRow()->maskView()->isHidden());
  {
    auto in = alice.enter();
    auto row = MessageDataHelper::instance().findConversationById(chatId);
    ASSERT_TRUE(row);
    // After clearing, the row keeps lastMsgTime, so its sort position is unchanged, while the
    // last-message fields are emptied and the unread count drops to 0.
    EXPECT_FALSE(row->get(Conversation::lastMsg));
    EXPECT_FALSE(row->get(Conversation::lastMsgId));
    EXPECT_FALSE(row->get(Conversation::senderId));
    EXPECT_EQ(row->get(Conversation::unreadCount), 0);
    EXPECT_EQ(row->get(Conversation::lastMsgTime), "2026-12-12 09:00:00") << "its place in the list";
  }

  bobSays("b-2", "再来一杯");
  ASSERT_TRUE(bobsRow());
  EXPECT_EQ(bobsRow()->msgLabel()->text(), "再来一杯");

  // Its last message deleted alone, as the bubble menu does, the row still shows it; the clearing, with nothing
  // left to delete, empties the row all the same.
  {
    auto in = alice.enter();
    // Deleting a single message does not refresh the row's preview.
    MessageDataHelper::instance().deleteMessageByKey(chatId, bob.user.userId, std::string("b-2"));
  }
  settle();
  EXPECT_EQ(bobsRow()->msgLabel()->text(), "再来一杯");
  clear();
  EXPECT_EQ(toast(), "") << "nothing was deleted";
  EXPECT_EQ(bobsRow()->msgLabel()->text(), "");
}

}  // namespace
