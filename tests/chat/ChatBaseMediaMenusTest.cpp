// The chat screen's rows between two phones: the photo browser, avatars to user cards, and the bubble menu's
// copy, delete and forward through the friend picker to a friend who receives the message.

#include "Utils/NotificationNames.h"
#include "chat/ChatMediaFixture.h"
#include "platform/runtime/NotificationCenter.h"

using namespace std::chrono_literals;

namespace {

using namespace chat_media;

// its header; and a photo is decoded once for its bubble, both caches and the browser.
TEST_F(ChatMediaTest, PeersPicturesComeFromTheServiceOrThePublicAndAreDecodedOnceWithinBounds) {
  velmo_test::FakeBackend phonesOwn;  // on this phone's loopback, and none of the service's hosts
  phonesOwn.onPrefix("GET", "/", velmo_test::pngReply(velmo_test::solidPng(8, 8)));
  backend.on("GET", "/pictures/bomb.png", velmo_test::pngReply(velmo_test::pngBomb(8192, 4096)));
  backend.on("GET", "/pictures/photo.png", velmo_test::pngReply(velmo_test::solidPng(48, 32)));
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    const std::pair<std::string, std::string> photos[] = {{"p-own", phonesOwn.url("/photo.png")},
                                                          {"p-bomb", backend.url("/pictures/bomb.png")},
                                                          {"p-photo", backend.url("/pictures/photo.png")}};
    int minute = 0;
    for (const auto& [id, url] : photos) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeImage,
                                       .senderId = bob.user.userId,
                                       .senderLogo = phonesOwn.url("/avatar.png"),
                                       .sendTime = "2026-12-12 09:0" + std::to_string(++minute) + ":00",
                                       .senderName = "Bob",
                                       .imageUrl = url,
                                       .convId = convId});
    }
  }
  settle();
  const size_t decodedBefore = platform::imaging::sharedDecodeCount();
  auto mine = open(alice, convId);
  std::shared_ptr<YMViewImagesViewController> browser;
  {
    auto in = alice.enter();
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 2)->messageBubbleView()->bubblePhotoImageView()));
    alice.app.advance(1s);
    browser = std::dynamic_pointer_cast<YMViewImagesViewController>(navigation->topViewController());
    ASSERT_TRUE(browser);
    ASSERT_EQ(browser->imagesArray->size(), 3u);
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return browser->pageAt(2)->imageView()->image() != nullptr; }));
  ASSERT_TRUE(settleUntil(alice, [&] { return platform::net::HttpClient::transfersInFlight() == 0; }));
  auto in = alice.enter();
  alice.app.process().waitForBackgroundWork();
  alice.app.runUntilIdle();
  EXPECT_EQ(phonesOwn.requestCount(), 0u) << "nothing reaches the phone's own loopback";
  EXPECT_EQ(platform::imaging::sharedDecodeCount() - decodedBefore, 1u) << "the photo once, the bomb never";
  const auto shown = browser->pageAt(2)->imageView()->image();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixelWidth(), 48);
  EXPECT_FALSE(browser->pageAt(1)->imageView()->image()) << "no picture for the bomb";
}

TEST_F(ChatMediaTest, APhotoOpensTheBrowserAtItsPlaceAndOneWithoutAnAddressOpensNothing) {
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const std::string id : {"p1", "p2"}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeImage,
                                       .senderId = bob.user.userId,
                                       .sendTime = "2026-12-12 09:0" + std::string(id == "p1" ? "1" : "2") + ":00",
                                       .imageUrl = "http://img.example/" + id + ".png",
                                       .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  auto in = alice.enter();
  // The third was just sent: it shows from its file and has no address yet (its upload's answer is held).
  uploadsHeld = true;
  mine->didSendMessageWithPhoto(ui::Image::withData(velmo_test::solidPng(20, 20)));
  ASSERT_EQ(mine->messages().size(), 3u);
  EXPECT_ACTS(ui::tap(*rowOf(*mine, 2)->messageBubbleView()->bubblePhotoImageView()));
  alice.app.advance(1s);
  EXPECT_EQ(navigation->topViewController(), mine) << "nothing opens for a photo without an address";

  EXPECT_ACTS(ui::tap(*rowOf(*mine, 1)->messageBubbleView()->bubblePhotoImageView()));
  alice.app.advance(1s);
  auto browser = std::dynamic_pointer_cast<YMViewImagesViewController>(navigation->topViewController());
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->navTitle, "共2张图片");
  ASSERT_TRUE(browser->imagesArray);
  ASSERT_EQ(browser->imagesArray->size(), 2u);
  EXPECT_EQ(browser->selectedImageIndex, 1u);
}

// A photo's upload answer gives its address to the user's own row of the message, and not to a row of the same id
// from another sender (a peer reusing the id) that came after it, which keeps its own photo.
TEST_F(ChatMediaTest, APhotosUploadAnswerGoesToTheUsersOwnRowNotAnotherSendersOfItsId) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  uploadsSlowed = true;
  std::string id;
  {
    auto in = alice.enter();
    mine->didSendMessageWithPhoto(ui::Image::withData(velmo_test::solidPng(20, 20)));
    ASSERT_EQ(mine->messages().size(), 1u);
    id = mine->messages().back()->msgId();
  }
  deliver(convId, bob.user.userId,
          photoEnvelope(bob.user.userId, id, "http://img.example/bobs.png", "2099-03-12 10:15:30"));
  settle();
  const auto messageAt = [&](long row) {
    auto in = alice.enter();
    return std::dynamic_pointer_cast<XHMessage>(mine->messages().at(static_cast<size_t>(row)));
  };
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u) << "Bob's photo of the same id after Alice's";
  }
  const auto own = messageAt(0);
  const auto bobs = messageAt(1);
  ASSERT_TRUE(own && bobs);
  ASSERT_EQ(bobs->senderId(), bob.user.userId);
  ASSERT_TRUE(own->thumbnailUrl().empty()) << "the answer is still on its way";
  ASSERT_TRUE(settleUntil(alice, [&] { return !own->thumbnailUrl().empty(); })) << "Alice's photo takes its address";
  EXPECT_NE(own->thumbnailUrl().find("/files/chat/"), std::string::npos) << own->thumbnailUrl();
  EXPECT_EQ(bobs->thumbnailUrl(), "http://img.example/bobs.png");

  // Alice's photo opens the browser at its own place.
  auto in = alice.enter();
  EXPECT_ACTS(ui::tap(*rowOf(*mine, 0)->messageBubbleView()->bubblePhotoImageView()));
  alice.app.advance(1s);
  auto browser = std::dynamic_pointer_cast<YMViewImagesViewController>(navigation->topViewController());
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->selectedImageIndex, 0u);
}

TEST_F(ChatMediaTest, AvatarsOpenTheOwnCardAtOnceAndAPeersAfterTheLookup) {
  auto bobs = open(bob, chat->conversationId());
  {
    auto in = bob.enter();
    bobs->didSendMessageWithText("hi Alice");
  }
  settle();
  auto mine = open(alice, chat->conversationId());
  {
    auto in = alice.enter();
    mine->didSendMessageWithText("hi Bob");
  }
  settle();
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 1)->avatarButton()));
    alice.app.advance(1s);
    auto own = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->friendInfo().userId, alice.user.userId);
    EXPECT_TRUE(lookups().empty()) << "the own card asks nobody";
    navigation->popViewControllerAnimated(false);
    UserDataHelper::instance().saveFriends(chatMediaFriend(bob.user.userId, "Bob", ""));
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 0)->avatarButton()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] {
    return std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController()) != nullptr;
  }));
  auto in = alice.enter();
  auto card = std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  EXPECT_EQ(card->friendInfo().userId, bob.user.userId);
  EXPECT_EQ(card->friendInfo().area, "深圳");
  EXPECT_TRUE(card->isFriend()) << "the local friend store says so";
  ASSERT_EQ(lookups().size(), 1u);
  EXPECT_EQ(lookups()[0].formValue("queryUserId"), bob.user.userId);
}

TEST_F(ChatMediaTest, TheMenuCopiesAndDeletesTheMessageItWasOpenedOnAndTellsAGuestToLogIn) {
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const std::string id : {"a", "b", "c"}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeText,
                                       .senderId = bob.user.userId,
                                       .sendTime = "2026-12-12 09:00:0" + std::to_string(id[0] - 'a'),
                                       .msgBody = "text " + id,
                                       .senderName = "Bob",
                                       .convId = convId});
    }
    store.saveCommonConversation(DBMessageModel{.msgId = "c",
                                                .msgType = kMessageTypeText,
                                                .senderId = bob.user.userId,
                                                .convType = 0,
                                                .sendTime = "2026-12-12 09:00:02",
                                                .msgBody = "text c",
                                                .senderName = "Bob",
                                                .convId = convId});
  }
  settle();
  auto mine = open(alice, convId);
  auto& menu = ui::MenuController::shared();
  {
    auto in = alice.enter();
    // Copy: the text on the pasteboard.
    EXPECT_ACTS(ui::longPress(*rowOf(*mine, 0)));
    EXPECT_ACTS(ui::tapMenuItem("复制"));
    EXPECT_EQ(ui::Pasteboard::general().string(), "text a");

    // The menu opened on "b"; while it shows, "a" goes and the list is loaded anew, so "b" moves up a row.
    EXPECT_ACTS(ui::longPress(*rowOf(*mine, 1)));
    ASSERT_TRUE(menu.isMenuVisible());
    MessageDataHelper::instance().deleteMessageByMsgId(std::string("a"), convId);
    mine->loadMessageData();
  }
  settle();
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_ACTS(ui::tapMenuItem("删除"));
    ASSERT_EQ(mine->messages().size(), 1u);
    EXPECT_EQ(mine->messages()[0]->msgId(), "c") << "the message the menu was opened on went, not the row's";
    EXPECT_FALSE(MessageDataHelper::instance().getMessageByMsgId(std::string("b"), convId));
    EXPECT_TRUE(MessageDataHelper::instance().getMessageByMsgId(std::string("c"), convId));

    // Deleting the last one leaves an empty list; the conversation keeps its last message.
    EXPECT_ACTS(ui::longPress(*rowOf(*mine, 0)));
    EXPECT_ACTS(ui::tapMenuItem("删除"));
    EXPECT_TRUE(mine->messages().empty());
    auto row = MessageDataHelper::instance().findConversationById(convId);
    ASSERT_TRUE(row);
  }
  // A guest is told to log in, and nothing goes.
  {
    auto in = alice.enter();
    MessageDataHelper::instance().saveMessage(DBMessageModel{.msgId = "d",
                                                             .msgType = kMessageTypeText,
                                                             .senderId = bob.user.userId,
                                                             .sendTime = "2026-12-12 09:01:00",
                                                             .msgBody = "text d",
                                                             .convId = convId});
  }
  settle();
  auto again = open(alice, convId);
  alice.asGuest();
  auto in = alice.enter();
  ASSERT_EQ(again->messages().size(), 1u);
  for (const char* item : {"转发", "删除"}) {
    EXPECT_ACTS(ui::longPress(*rowOf(*again, 0)));
    EXPECT_ACTS(ui::tapMenuItem(item));
    EXPECT_EQ(toast(alice), ChatBaseViewController::kLoginToSendText);
    EXPECT_EQ(again->messages().size(), 1u);
    EXPECT_FALSE(navigation->presentedViewController());
  }
}

// A message id is only its sender's clock: a peer's message (or one stored without a sender) may carry the id
// of one of the user's own, dated before or after it. The menu deletes the row it was opened on, in the list
// and the store, and the other stays, also when the chat is opened again.
TEST_F(ChatMediaTest, TheMenuDeletesTheMessageItWasOpenedOnAndNotAnotherOfItsId) {
  const std::string convId = chat->conversationId();
  struct Case {
    const char* what;
    std::optional<std::string> sender;  // of the other message: Bob, or none
    const char* time;                   // the other message's, before or after Alice's own
    bool deleteOwn;
  };
  const Case cases[] = {
      {"Bob's, dated before Alice's", bob.user.userId, "2015-03-12 10:15:30", false},
      {"Alice's own, Bob's dated after it", bob.user.userId, "2099-03-12 10:15:30", true},
      {"one without a sender, dated before", std::nullopt, "2015-03-12 10:15:30", false},
  };
  auto texts = [&](ChatBaseViewController& screen) {
    auto in = alice.enter();
    std::vector<std::string> shown;
    for (const auto& row : screen.messages()) shown.push_back(row->text());
    return shown;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto mine = open(alice, convId);
    const std::string own = std::string("Alice: ") + c.what;
    const std::string other = std::string("other: ") + c.what;
    std::string id;
    {
      auto in = alice.enter();
      // Each case under an id of its own.
      alice.app.advance(1s);
      mine->didSendMessageWithText(own);
      id = mine->messages().back()->msgId();
    }
    settle();
    const DBMessageModel twin{.msgId = id,
                              .msgType = kMessageTypeText,
                              .senderId = c.sender,
                              .sendTime = std::string(c.time),
                              .msgBody = other,
                              .senderName = c.sender ? std::optional<std::string>("Bob") : std::nullopt,
                              .convId = convId};
    if (c.sender) {
      deliver(convId, *c.sender, ChatMessageEnvelope::getFinalMessage(twin));
    } else {
      auto in = alice.enter();
      MessageDataHelper::instance().saveMessage(twin);
    }
    settle();
    auto screen = open(alice, convId);
    const std::string gone = c.deleteOwn ? own : other;
    const std::string kept = c.deleteOwn ? other : own;
    {
      auto in = alice.enter();
      const auto shown = texts(*screen);
      const auto row = std::find(shown.begin(), shown.end(), gone) - shown.begin();
      ASSERT_LT(row, static_cast<long>(shown.size()));
      ASSERT_NE(std::find(shown.begin(), shown.end(), kept), shown.end());
      EXPECT_ACTS(ui::longPress(*rowOf(*screen, row)));
      EXPECT_ACTS(ui::tapMenuItem("删除"));
    }
    settle();
    const auto shown = texts(*screen);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kept), 1);
    {
      auto in = alice.enter();
      auto& store = MessageDataHelper::instance();
      auto ownStored = store.getMessageByMsgId(id, convId, alice.user.userId);
      EXPECT_EQ(!ownStored, c.deleteOwn) << "Alice's own message";
      size_t others = 0;
      for (const auto& stored : store.findMessagesByConvId(convId)) {
        if (stored->get(Message::msgId) == id && stored->get(Message::senderId) != alice.user.userId) ++others;
      }
      EXPECT_EQ(others, c.deleteOwn ? 1u : 0u) << "the other message of the id";
    }
    const auto reopened = texts(*open(alice, convId));
    EXPECT_EQ(std::count(reopened.begin(), reopened.end(), gone), 0) << "it does not come back";
    EXPECT_EQ(std::count(reopened.begin(), reopened.end(), kept), 1);
  }
}

// A row's time shows when it is more than three minutes after the row before it: when the row between goes, the
// one that followed it shows its time at once, as the chat opened again shows it.
TEST_F(ChatMediaTest, DeletingARowShowsTheTimeOfTheRowThatFollowedItWhenItNowNeedsOne) {
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const auto& [id, time] : std::vector<std::pair<std::string, std::string>>{
             {"a", "2026-12-12 09:00:00"}, {"b", "2026-12-12 09:02:00"}, {"c", "2026-12-12 09:04:00"}}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeText,
                                       .senderId = bob.user.userId,
                                       .sendTime = time,
                                       .msgBody = "text " + id,
                                       .senderName = "Bob",
                                       .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  double before = 0;
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 3u);
    EXPECT_TRUE(rowOf(*mine, 2)->timestampLabel()->isHidden()) << "two minutes after b";
    before = mine->messageTableView()->rectForRowAtIndexPath({0, 2}).height();
    EXPECT_ACTS(ui::longPress(*rowOf(*mine, 1)));
    EXPECT_ACTS(ui::tapMenuItem("删除"));
    ASSERT_EQ(mine->messages().size(), 2u);
  }
  settle();
  std::string shownTime;
  double after = 0;
  {
    auto in = alice.enter();
    auto cell = rowOf(*mine, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(mine->messages()[1]->text(), "text c");
    EXPECT_FALSE(cell->timestampLabel()->isHidden()) << "four minutes after a";
    shownTime = cell->timestampLabel()->text();
    after = mine->messageTableView()->rectForRowAtIndexPath({0, 1}).height();
  }
  EXPECT_GT(after, before) << "measured again with its time";
  auto again = open(alice, convId);
  auto in = alice.enter();
  auto cell = rowOf(*again, 1);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(shownTime.empty());
  EXPECT_EQ(cell->timestampLabel()->text(), shownTime);
  EXPECT_EQ(again->messageTableView()->rectForRowAtIndexPath({0, 1}).height(), after);
}

// A fetched voice is never written over a file that another stored message of the chat names, be it another
// sender's message of the same id or another message of the same sender; with no other message naming it, the
// voice is fetched again.
TEST_F(ChatMediaTest, AMessageAppendedWhileTheHistoryIsReadIsShownOnce) {
  auto mine = open(alice, chat->conversationId());
  auto in = alice.enter();
  // The read ends before the message is stored, and its result is installed after the message was appended.
  mine->loadMessageData();
  alice.app.process().waitForBackgroundWork();
  mine->didSendMessageWithText("刚写的");
  ASSERT_EQ(mine->messages().size(), 1u);
  alice.app.runUntilIdle();
  ASSERT_EQ(mine->messages().size(), 1u) << "the older read does not take it away";
  // A read that already has it does not show it twice. (A message id is the sender's clock.)
  alice.app.advance(1s);
  VelmoChatModel::mainContext().saveAndWait();
  mine->loadMessageData();
  mine->didSendMessageWithText("又一条");
  alice.app.process().waitForBackgroundWork();
  VelmoChatModel::mainContext().saveAndWait();
  alice.app.runUntilIdle();
  std::vector<std::string> texts;
  for (const auto& row : mine->messages()) texts.push_back(row->text());
  EXPECT_EQ(texts, (std::vector<std::string>{"刚写的", "又一条"}));
}

// The notice that a received message was stored comes from the thread that stored it, and a history read that ran
// after the save may install the message first: the notice then finds it shown, and it shows once.
TEST_F(ChatMediaTest, AMessageTheHistoryShowedBeforeTheNoticeOfItsSavingCameIsShownOnce) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  auto in = alice.enter();
  const DBMessageModel received{.msgId = "20261212090100000000",
                                .msgType = kMessageTypeText,
                                .senderId = bob.user.userId,
                                .sendTime = "2026-12-12 09:01:00",
                                .msgBody = "早到的",
                                .convId = convId};
  MessageDataHelper::instance().saveMessage(received);
  VelmoChatModel::mainContext().saveAndWait();
  mine->loadMessageData();
  alice.app.process().waitForBackgroundWork();
  alice.app.runUntilIdle();
  ASSERT_EQ(mine->messages().size(), 1u) << "the history has it";
  platform::NotificationCenter::defaultCenter().post(kMessageSendNotification, *received.msgId,
                                                     MessageSendInfo{received.convId, received.senderId});
  alice.app.runUntilIdle();
  std::vector<std::string> texts;
  for (const auto& row : mine->messages()) texts.push_back(row->text());
  EXPECT_EQ(texts, std::vector<std::string>{"早到的"});
}

class ChatForwardTest : public ChatMediaTest {
 protected:
  ChatForwardTest() {
    EXPECT_TRUE(service->createConversationWithId("room-f", "Cafe", {alice.user.userId, "u-carol"},
                                                  platform::Json{{"type", 1}}, "u-carol"));
    auto in = alice.enter();
    UserDataHelper::instance().saveFriends(chatMediaFriend(bob.user.userId, "Bob", "http://img.example/bob.png"));
  }

  // The friend picker as Alice opens it on the room's row with the menu's "转发"; null when none came.
  std::shared_ptr<SelectSingleFriendViewController> openPicker(ChatBaseViewController& room, long row) {
    auto in = alice.enter();
    EXPECT_ACTS(ui::longPress(*rowOf(room, row)));
    EXPECT_ACTS(ui::tapMenuItem("转发"));
    alice.app.advance(1s);
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(navigation->presentedViewController());
    EXPECT_TRUE(presented);
    if (!presented) return nullptr;
    auto picker = std::dynamic_pointer_cast<SelectSingleFriendViewController>(presented->topViewController());
    EXPECT_TRUE(picker);
    return picker;
  }

  // A text from Carol in the room, listed on its open screen.
  void carolSaysInTheRoom(ChatBaseViewController& room) {
    {
      auto in = alice.enter();
      MessageDataHelper::instance().saveMessage(DBMessageModel{.msgId = "r1",
                                                               .msgType = kMessageTypeText,
                                                               .senderId = "u-carol",
                                                               .sendTime = "2026-12-12 09:00:00",
                                                               .msgBody = "周末一起喝咖啡",
                                                               .senderName = "Carol",
                                                               .convId = std::string("room-f")});
      room.loadMessageData();
    }
    settle();
  }

  // Alice forwards the room's row through the menu and the picker to Bob; the chat it lands in.
  std::shared_ptr<ChatRoomViewController> forwardToBob(ChatBaseViewController& room, long row) {
    auto picker = openPicker(room, row);
    if (!picker) return nullptr;
    {
      auto in = alice.enter();
      EXPECT_ACTS(ui::selectRow(*picker->friendsTableView(), {0, 0}));
    }
    settleUntil(alice, [&] {
      auto top = navigation->topViewController();
      return std::dynamic_pointer_cast<ChatRoomViewController>(top) && top.get() != &room;
    });
    auto in = alice.enter();
    alice.app.advance(1s);
    EXPECT_FALSE(navigation->presentedViewController()) << "the picker closed";
    return std::dynamic_pointer_cast<ChatRoomViewController>(navigation->topViewController());
  }
};

TEST_F(ChatForwardTest, AForwardedTextOpensTheFriendsChatAndReachesTheFriend) {
  auto bobs = open(bob, chat->conversationId());
  auto room = open(alice, "room-f", 1);
  carolSaysInTheRoom(*room);
  auto single = forwardToBob(*room, 0);
  ASSERT_TRUE(single);
  ASSERT_TRUE(settleUntil(alice, [&] {
    return !single->messages().empty() &&
           MessageDataHelper::instance().getMessageByMsgId(single->messages().back()->msgId(),
                                                           chat->conversationId()) &&
           Message::record(*MessageDataHelper::instance().getMessageByMsgId(single->messages().back()->msgId(),
                                                                            chat->conversationId()))
                   .sendStatus == kMessageSendStatusSent;
  }));
  std::string msgId;
  {
    auto in = alice.enter();
    EXPECT_EQ(single->conversation->conversationId(), chat->conversationId()) << "the existing single chat";
    EXPECT_EQ(single->chatType, kConversationTypeSingleChat);
    EXPECT_EQ(single->name, "Bob");
    EXPECT_EQ(single->logo, "http://img.example/bob.png");
    ASSERT_EQ(single->messages().size(), 1u) << "shown once, whichever came first: the history or the message";
    EXPECT_EQ(single->messages()[0]->text(), "周末一起喝咖啡");
    EXPECT_EQ(single->messages()[0]->bubbleMessageType(), XHBubbleSide::Sending);
    msgId = single->messages()[0]->msgId();
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "the room stays under the friend's chat";
  }
  auto sent = stored(alice, msgId, chat->conversationId());
  EXPECT_EQ(sent->senderId, alice.user.userId);
  EXPECT_EQ(sent->senderName, "Alice");
  EXPECT_EQ(sent->convType, kConversationTypeSingleChat);
  EXPECT_FALSE(sent->groupName);
  auto received = stored(bob, msgId, chat->conversationId());
  ASSERT_TRUE(received) << "Bob receives it";
  EXPECT_EQ(received->msgBody, "周末一起喝咖啡");
  auto in = bob.enter();
  ASSERT_EQ(bobs->messages().size(), 1u);
  EXPECT_EQ(bobs->messages()[0]->text(), "周末一起喝咖啡");
}

// A forward made at the same moment of the clock as a text before it gets an id of its own, as every message does:
// taken from the clock alone it would be the text's, and the one would stand in for the other on both phones.
TEST_F(ChatForwardTest, AForwardAtTheMomentOfATextGetsAnIdOfItsOwn) {
  auto bobs = open(bob, chat->conversationId());
  auto single = open(alice, chat->conversationId());
  {
    auto in = alice.enter();
    single->didSendMessageWithText("先说的话");
    single->transpondMessage(
        std::make_shared<XHMessage>(XHMessage::initWithText("转发的话", "Carol", std::nullopt)),
        XHMessageMediaKind::Text);
  }
  ASSERT_TRUE(settleUntil(bob, [&] { return bobs->messages().size() >= 2; })) << "Bob gets both";
  std::vector<std::string> ids;
  {
    auto in = alice.enter();
    ASSERT_EQ(single->messages().size(), 2u);
    for (const auto& row : single->messages()) ids.push_back(row->msgId());
  }
  ASSERT_NE(ids[0], ids[1]);
  EXPECT_EQ(stored(alice, ids[0], chat->conversationId())->msgBody, "先说的话");
  EXPECT_EQ(stored(alice, ids[1], chat->conversationId())->msgBody, "转发的话");
  EXPECT_EQ(stored(bob, ids[0], chat->conversationId())->msgBody, "先说的话");
  EXPECT_EQ(stored(bob, ids[1], chat->conversationId())->msgBody, "转发的话");
}

// The picker's search bar heads its list below the navigation bar, where a finger reaches it and types.
TEST_F(ChatForwardTest, ThePickersSearchBarLiesBelowTheNavigationBarAndTakesTheFinger) {
  auto room = open(alice, "room-f", 1);
  carolSaysInTheRoom(*room);
  auto picker = openPicker(*room, 0);
  ASSERT_TRUE(picker);
  auto in = alice.enter();
  auto& bar = picker->navigationController()->navigationBar();
  const ui::Rect barFrame = bar.convertRect(bar.bounds(), nullptr);
  EXPECT_EQ(barFrame, ui::Rect(0, 20, 320, 44));
  auto& list = *picker->friendsTableView();
  EXPECT_EQ(list.convertRect(list.bounds(), nullptr), ui::Rect(0, 64, 320, 504)) << "from the bar to the foot";
  auto& search = *picker->searchBar();
  const ui::Rect searchFrame = search.convertRect(search.bounds(), nullptr);
  EXPECT_EQ(searchFrame.minY(), barFrame.maxY()) << ui::describe(alice.window.get());
  EXPECT_EQ(searchFrame.width(), 320);
  auto& field = *search.textField();
  EXPECT_GE(field.convertRect(field.bounds(), nullptr).minY(), barFrame.maxY());
  EXPECT_ACTS(ui::tap(field));
  EXPECT_ACTS(ui::type(field, "bo"));
  auto& results = *picker->searchDisplayController()->searchResultsTableView();
  ASSERT_EQ(results.numberOfRowsInSection(0), 1);
  EXPECT_GE(results.convertRect(results.bounds(), nullptr).minY(), searchFrame.maxY()) << "the results hang below";
}

TEST_F(ChatForwardTest, PhotosAndVoicesGoOnByTheirAddressesAndOnesStillSendingToast) {
  const std::string room = "room-f";
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    store.saveMessage(DBMessageModel{.msgId = "p",
                                     .msgType = kMessageTypeImage,
                                     .senderId = "u-carol",
                                     .sendTime = "2026-12-12 09:00:00",
                                     .imageUrl = "http://img.example/latte.png",
                                     .convId = room});
    store.saveMessage(DBMessageModel{.msgId = "v",
                                     .msgType = kMessageTypeVoice,
                                     .senderId = "u-carol",
                                     .sendTime = "2026-12-12 09:00:01",
                                     .voiceUrl = "http://files.example/v.amr",
                                     .voiceStatus = kVoiceStatusUnplayed,
                                     .voiceDuration = "4",
                                     .convId = room});
  }
  settle();
  auto roomScreen = open(alice, room, 1);
  auto photo = forwardToBob(*roomScreen, 0);
  ASSERT_TRUE(photo);
  {
    auto in = alice.enter();
    navigation->popToViewController(*roomScreen, false);
  }
  auto voice = forwardToBob(*roomScreen, 1);
  ASSERT_TRUE(voice);
  settle();
  std::optional<platform::Process::Scope> in;
  in.emplace(alice.app.process());
  std::vector<DBMessageModel> forwarded;
  for (const auto& row : voice->messages()) {
    forwarded.push_back(
        Message::record(*MessageDataHelper::instance().getMessageByMsgId(row->msgId(), chat->conversationId())));
  }
  ASSERT_EQ(forwarded.size(), 2u);
  EXPECT_EQ(forwarded[0].msgType, kMessageTypeImage);
  EXPECT_EQ(forwarded[0].imageUrl, "http://img.example/latte.png");
  EXPECT_EQ(forwarded[0].fileName, forwarded[0].msgId);
  EXPECT_FALSE(forwarded[0].imagePath);
  EXPECT_EQ(forwarded[1].msgType, kMessageTypeVoice);
  EXPECT_EQ(forwarded[1].voiceUrl, "http://files.example/v.amr");
  EXPECT_EQ(forwarded[1].voiceDuration, "4");
  EXPECT_EQ(forwarded[1].voiceStatus, kVoiceStatusOwn);
  EXPECT_FALSE(forwarded[1].voicePath);
  EXPECT_EQ(uploads(), 0u) << "nothing is uploaded again";

  // A photo still being sent (its upload's answer held) has no address yet: the friend's chat opens and says so,
  // and nothing more is sent.
  uploadsHeld = true;
  navigation->popToViewController(*roomScreen, false);
  roomScreen->didSendMessageWithPhoto(ui::Image::withData(velmo_test::solidPng(10, 10)));
  const long sentPhoto = static_cast<long>(roomScreen->messages().size()) - 1;
  in.reset();
  auto third = forwardToBob(*roomScreen, sentPhoto);
  ASSERT_TRUE(third);
  settle();
  EXPECT_EQ(toast(alice), ChatBaseViewController::kPhotoStillSendingText);
  auto after = alice.enter();
  EXPECT_EQ(third->messages().size(), 2u);
  EXPECT_EQ(MessageDataHelper::instance().findMessagesByConvId(chat->conversationId()).size(), 2u);
}

}  // namespace
