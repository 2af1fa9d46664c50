// The chat screen's rows between two phones: a received voice message fetched, stored as fetched and played,
// the photo browser, avatars to user cards, and the bubble menu's copy, delete and forward through the friend
// picker to a friend who receives the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/SelectSingleFriendViewController.h"
#include "chatkit/XHAudioPlayerHelper.h"
#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/chat/VoiceConverter.h"
#include "core/network/DBUserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/FriendInfoViewController.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/imaging/SharedDecoder.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "support/TestPictures.h"
#include "support/TestSounds.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/YMViewImagesViewController.h"

using namespace std::chrono_literals;
using velmo_test::Phone;

namespace {

constexpr const char* kChatMediaRouterPath = "/forward/api/rest/router";
constexpr const char* kChatMediaFindUser = "tarka.velmo.user.find.id";

DBUserInfoModel chatMediaFriend(const std::string& userId, const std::string& nickName, const std::string& logo) {
  DBUserInfoModel friendInfo;
  friendInfo.userId = userId;
  friendInfo.nickName = nickName;
  friendInfo.logo = logo;
  return friendInfo;
}

class ChatMediaTest : public velmo_test::TwoPhones {
 protected:
  ChatMediaTest() {
    // Uploads are kept and served back at their address; the user lookup knows Bob.
    backend.on("POST", kChatMediaRouterPath, [this](const velmo_test::RecordedRequest& request) {
      if (const auto* file = request.part("file")) {
        const std::string name = file->filename.value_or("file");
        std::lock_guard lock(filesMutex);
        files["/files/chat/" + name] = file->bytes;
        return velmo_test::Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"url":")" +
                                       backend.url("/files/chat/" + name) + R"("})");
      }
      if (request.formValue("method") == kChatMediaFindUser) {
        return velmo_test::Reply::json(
            R"({"successCount":"1","errorCount":"0","errInfoList":[],"friendInfoDto":{"id":"u-bob","nickName":"Bob",)"
            R"("area":"深圳"}})");
      }
      return velmo_test::Reply::json(R"({"errInfoList":[]})");
    });
    backend.onPrefix("GET", "/files/chat/", [this](const velmo_test::RecordedRequest& request) {
      std::lock_guard lock(filesMutex);
      auto found = files.find(request.path);
      if (found == files.end()) return velmo_test::Reply::text("missing", 404);
      auto reply = velmo_test::Reply::text(found->second);
      reply.contentType = "audio/amr";
      return reply;
    });
    chat = alice.singleChatWith(bob.user.userId);
  }
  // An upload still on its way when a test ends must not reach the files after they are gone.
  ~ChatMediaTest() override { backend.stop(); }

  // The phone's chat screen of the conversation, pushed on a stack of its own with its history installed.
  std::shared_ptr<ChatRoomViewController> open(Phone& phone, const std::string& convId, long chatType = 0) {
    auto screen = std::make_shared<ChatRoomViewController>();
    {
      auto in = phone.enter();
      screen->conversation = phone.conversation(convId);
      screen->chatType = chatType;
      screen->name = chatType == 0 ? "Friend" : "Room";
      navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      phone.window->setRootViewController(navigation);
      navigation->pushViewController(screen, false);
    }
    settle();
    return screen;
  }

  static std::shared_ptr<XHMessageTableViewCell> rowOf(ChatBaseViewController& screen, long row) {
    return std::dynamic_pointer_cast<XHMessageTableViewCell>(
        screen.messageTableView()->cellForRowAtIndexPath({0, row}));
  }

  std::string toast(Phone& phone) {
    auto in = phone.enter();
    auto toasts = CustomToastView::toastForView(*phone.window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  // A voice message sent by Bob in the single chat, as Bob's screen sends it; its message id.
  std::string bobSendsVoice(ChatBaseViewController& bobs) {
    auto in = bob.enter();
    const auto wav = platform::fs::cachesDirectory() / "20261213-MySound.wav";
    EXPECT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(3, 3000)));
    const auto amr = (platform::fs::cachesDirectory() / "20261213-MySound.amr").string();
    EXPECT_EQ(VoiceConverter::wavToAmr(wav.string(), amr), 0);
    bobs.didSendMessageWithVoice(amr, "3");
    return bobs.messages().back()->msgId();
  }

  std::optional<DBMessageModel> stored(Phone& phone, const std::string& msgId, const std::string& convId) {
    auto in = phone.enter();
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, convId);
    if (!record) return std::nullopt;
    return Message::record(*record);
  }

  size_t fetchesOf(const std::string& path) { return backend.requestsTo(path).size(); }

  std::vector<velmo_test::RecordedRequest> lookups() {
    std::vector<velmo_test::RecordedRequest> found;
    for (const auto& request : backend.requestsTo(kChatMediaRouterPath)) {
      if (request.formValue("method") == kChatMediaFindUser) found.push_back(request);
    }
    return found;
  }

  size_t uploads() {
    size_t count = 0;
    for (const auto& request : backend.requestsTo(kChatMediaRouterPath)) count += request.part("file") ? 1 : 0;
    return count;
  }

  std::mutex filesMutex;
  std::map<std::string, std::string> files;
  std::shared_ptr<platform::im::ImConversation> chat;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(ChatMediaTest, AReceivedVoiceIsFetchedStoredAsPlayedAndThenPlaysFromItsFile) {
  auto bobs = open(bob, chat->conversationId());
  const std::string msgId = bobSendsVoice(*bobs);
  ASSERT_TRUE(settleUntil(bob, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, chat->conversationId());
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const std::string path = "/files/chat/" + msgId + ".amr";
  auto mine = open(alice, chat->conversationId());
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 1u);
    auto cell = rowOf(*mine, 0);
    ASSERT_TRUE(cell);
    auto bubble = cell->messageBubbleView();
    EXPECT_FALSE(bubble->voiceUnreadDotView()->isHidden());
    EXPECT_ACTS(ui::tap(*bubble->bubbleImageView()));
    EXPECT_TRUE(bubble->voiceUnreadDotView()->isHidden());
    EXPECT_EQ(mine->currentSelectedCell(), cell);
    EXPECT_TRUE(bubble->animationVoiceImageView()->isAnimating()) << "animates while it is fetched";
  }
  ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
  EXPECT_EQ(fetchesOf(path), 1u);
  auto fetched = stored(alice, msgId, chat->conversationId());
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->voiceStatus, kVoiceStatusPlayed);
  EXPECT_EQ(fetched->voicePath, "u-bob_" + msgId + ".amr") << "named by its sender and id";
  {
    auto in = alice.enter();
    const auto file = platform::fs::documentationDirectory() / "files" / chat->conversationId() / "audio" /
                      ("u-bob_" + msgId + ".amr");
    EXPECT_EQ(platform::fs::readFile(file).value_or("").substr(0, 6), "#!AMR\n");
    // A second tap stops it.
    auto cell = rowOf(*mine, 0);
    EXPECT_ACTS(ui::tap(*cell->messageBubbleView()->bubbleImageView()));
    EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying());
    EXPECT_FALSE(mine->currentSelectedCell());
    EXPECT_FALSE(cell->messageBubbleView()->animationVoiceImageView()->isAnimating());
  }
  // Opened again: played, no dot, and the file plays without a fetch.
  auto again = open(alice, chat->conversationId());
  auto in = alice.enter();
  auto cell = rowOf(*again, 0);
  EXPECT_TRUE(cell->messageBubbleView()->voiceUnreadDotView()->isHidden());
  EXPECT_ACTS(ui::tap(*cell->messageBubbleView()->bubbleImageView()));
  EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying()) << "its copy is made off the main thread first";
  EXPECT_TRUE(cell->messageBubbleView()->animationVoiceImageView()->isAnimating());
  alice.app.process().waitForBackgroundWork();
  alice.app.runUntilIdle();
  EXPECT_TRUE(XHAudioPlayerHelper::shareInstance().isPlaying());
  EXPECT_EQ(fetchesOf(path), 1u);
  // Leaving the chat stops the voice and its animation.
  navigation->popViewControllerAnimated(false);
  EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying());
  EXPECT_FALSE(again->currentSelectedCell());
}

// A message id is only its sender's clock: Bob's voice may carry the id of Alice's own, sent earlier. Each row
// stays its own message and plays its own sound, also after the chat is opened again.
TEST_F(ChatMediaTest, VoicesOfTwoMembersWithOneIdEachPlayTheirOwnAudio) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  std::string id;
  std::string ownBytes;
  {
    auto in = alice.enter();
    const auto wav = platform::fs::cachesDirectory() / "20261213-MySound.wav";
    ASSERT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(3, 3000)));
    const auto amr = (platform::fs::cachesDirectory() / "20261213-MySound.amr").string();
    ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), amr), 0);
    mine->didSendMessageWithVoice(amr, "3");
    id = mine->messages().back()->msgId();
  }
  ASSERT_TRUE(settleUntil(alice, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(id, convId);
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();
  {
    auto in = alice.enter();
    ownBytes = platform::fs::readFile(audio / (id + ".amr")).value_or("");
    ASSERT_FALSE(ownBytes.empty());
  }
  // Bob's five seconds, at an address of its own, under Alice's id and an older time.
  std::string bobsBytes;
  {
    auto in = bob.enter();
    const auto wav = platform::fs::cachesDirectory() / "bob-MySound.wav";
    ASSERT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(5, 6000)));
    const auto amr = (platform::fs::cachesDirectory() / "bob-MySound.amr").string();
    ASSERT_EQ(VoiceConverter::wavToAmr(wav.string(), amr), 0);
    bobsBytes = platform::fs::readFile(amr).value_or("");
  }
  {
    std::lock_guard lock(filesMutex);
    files["/files/chat/bob.amr"] = bobsBytes;
  }
  deliver(convId, bob.user.userId,
          ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = id,
                                                              .msgType = kMessageTypeVoice,
                                                              .senderId = bob.user.userId,
                                                              .sendTime = "2015-03-12 10:15:30",
                                                              .senderName = "Bob",
                                                              .voiceUrl = backend.url("/files/chat/bob.amr"),
                                                              .voiceDuration = "5",
                                                              .fileName = id}));
  settle();

  auto play = [&](ChatBaseViewController& screen, const std::string& sender) {
    SCOPED_TRACE("the voice of " + sender);
    {
      auto in = alice.enter();
      XHAudioPlayerHelper::shareInstance().stopAudio();
      long row = -1;
      for (size_t i = 0; i < screen.messages().size(); ++i) {
        if (screen.messages()[i]->senderId() == sender) row = static_cast<long>(i);
      }
      ASSERT_GE(row, 0);
      EXPECT_ACTS(ui::tap(*rowOf(screen, row)->messageBubbleView()->bubbleImageView()));
    }
    ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
    auto in = alice.enter();
    EXPECT_NEAR(XHAudioPlayerHelper::shareInstance().player()->duration(), sender == bob.user.userId ? 5 : 3, 0.1);
  };
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u) << "Bob's message is shown, not a second copy of Alice's";
    EXPECT_EQ(mine->messages()[0]->senderId(), alice.user.userId);
    EXPECT_EQ(mine->messages()[1]->senderId(), bob.user.userId);
    EXPECT_EQ(mine->messages()[1]->bubbleMessageType(), XHBubbleSide::Receiving);
  }
  play(*mine, bob.user.userId);
  play(*mine, alice.user.userId);
  {
    auto in = alice.enter();
    EXPECT_EQ(platform::fs::readFile(audio / (id + ".amr")).value_or(""), ownBytes) << "Alice's file is untouched";
    EXPECT_EQ(platform::fs::readFile(audio / ("u-bob_" + id + ".amr")).value_or(""), bobsBytes);
    auto bobs = MessageDataHelper::instance().getMessageByMsgId(id, convId, bob.user.userId);
    auto own = MessageDataHelper::instance().getMessageByMsgId(id, convId, alice.user.userId);
    ASSERT_TRUE(bobs && own);
    EXPECT_EQ(bobs->get(Message::voicePath), "u-bob_" + id + ".amr");
    EXPECT_EQ(own->get(Message::voicePath), id + ".amr");
  }
  auto again = open(alice, convId);
  play(*again, bob.user.userId);
  play(*again, alice.user.userId);
  EXPECT_EQ(fetchesOf("/files/chat/bob.amr"), 1u) << "the second time from its own file";
}

// Wherever a peer's id becomes a file name: an id that is no plain name, or a sender id that could make two
// messages' names meet, is never fetched and leaves no file.
TEST_F(ChatMediaTest, AVoiceWhoseIdsCannotNameAFileIsNotFetched) {
  const std::string convId = chat->conversationId();
  struct Case {
    const char* what;
    std::string msgId;
  };
  const std::vector<Case> cases = {
      {"a path out of the folder", "../../../Library/escaped"},
      {"a folder inside it", "sub/voice"},
      {"the folder itself", ".."},
      {"an id too long for a name", std::string(70, '7')},
  };
  {
    std::lock_guard lock(filesMutex);
    files["/files/chat/any.amr"] = velmo_test::toneWav(1);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    deliver(convId, bob.user.userId,
            ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = c.msgId,
                                                                .msgType = kMessageTypeVoice,
                                                                .senderId = bob.user.userId,
                                                                .sendTime = "2026-12-12 09:00:00",
                                                                .senderName = "Bob",
                                                                .voiceUrl = backend.url("/files/chat/any.amr"),
                                                                .voiceDuration = "1",
                                                                .fileName = "x"}));
    auto screen = open(alice, convId);
    {
      auto in = alice.enter();
      ASSERT_FALSE(screen->messages().empty());
      auto found = std::find_if(screen->messages().begin(), screen->messages().end(),
                                [&](const auto& row) { return row->msgId() == c.msgId; });
      ASSERT_NE(found, screen->messages().end());
      EXPECT_ACTS(ui::tap(*rowOf(*screen, found - screen->messages().begin())->messageBubbleView()->bubbleImageView()));
      EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
      EXPECT_FALSE(screen->currentSelectedCell());
    }
    settle();
    EXPECT_EQ(fetchesOf("/files/chat/any.amr"), 0u);
  }
  // A name that another stored message already plays is not fetched over, whatever the history's length: the
  // store is asked, no history read.
  {
    auto in = alice.enter();
    MessageDataHelper::instance().saveMessage(
        DBMessageModel{.msgId = "earlier",
                       .msgType = kMessageTypeVoice,
                       .senderId = alice.user.userId,
                       .sendTime = "2026-12-12 08:00:00",
                       .voicePath = *ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, "taken"),
                       .convId = convId});
  }
  deliver(convId, bob.user.userId,
          ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = "taken",
                                                              .msgType = kMessageTypeVoice,
                                                              .senderId = bob.user.userId,
                                                              .sendTime = "2026-12-12 09:30:00",
                                                              .senderName = "Bob",
                                                              .voiceUrl = backend.url("/files/chat/any.amr"),
                                                              .voiceDuration = "1",
                                                              .fileName = "x"}));
  auto taken = open(alice, convId);
  {
    auto in = alice.enter();
    ASSERT_EQ(taken->messages().back()->msgId(), "taken");
    const auto row = static_cast<long>(taken->messages().size()) - 1;
    EXPECT_ACTS(ui::tap(*rowOf(*taken, row)->messageBubbleView()->bubbleImageView()));
    EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
  }
  settle();
  EXPECT_EQ(fetchesOf("/files/chat/any.amr"), 0u);
  auto in = alice.enter();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::fs::homeDirectory())) {
    EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos) << entry.path();
  }
  // Names made of sender and id: unique as long as the sender has no "_", which ends it.
  EXPECT_EQ(ChatBaseViewController::fetchedVoiceFileName("u-bob", "20150312101530123000"),
            "u-bob_20150312101530123000.amr");
  EXPECT_EQ(ChatBaseViewController::fetchedVoiceFileName("u_b", "c"), std::nullopt) << "u_b_c is also u + b_c";
  EXPECT_EQ(ChatBaseViewController::fetchedVoiceFileName("", "c"), std::nullopt);
  EXPECT_EQ(ChatBaseViewController::fetchedVoiceFileName("u-bob", "a/b"), std::nullopt);
}

TEST_F(ChatMediaTest, AVoiceWithoutAFileOrAnAddressToastsAndKeepsItsDot) {
  const std::string convId = chat->conversationId();
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const auto& [id, url] : std::vector<std::pair<std::string, std::string>>{
             {"v-gone", backend.url("/files/chat/nothing.amr")}, {"v-none", ""}}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeVoice,
                                       .senderId = bob.user.userId,
                                       .sendTime = "2026-12-12 09:00:00",
                                       .senderName = "Bob",
                                       .voiceUrl = url,
                                       .voiceStatus = kVoiceStatusUnplayed,
                                       .voiceDuration = "3",
                                       .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 1)->messageBubbleView()->bubbleImageView()));
    EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
    EXPECT_FALSE(mine->currentSelectedCell());
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 0)->messageBubbleView()->bubbleImageView()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return !mine->currentSelectedCell(); }));
  EXPECT_FALSE(toast(alice).empty());
  EXPECT_NE(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText) << "the failure's own description";
  EXPECT_EQ(stored(alice, "v-gone", convId)->voiceStatus, kVoiceStatusUnplayed);
  auto again = open(alice, convId);
  auto in = alice.enter();
  EXPECT_FALSE(rowOf(*again, 0)->messageBubbleView()->voiceUnreadDotView()->isHidden());
  EXPECT_FALSE(rowOf(*again, 0)->messageBubbleView()->animationVoiceImageView()->isAnimating());
}

// A peer's voice message at a server that sends without end fills no disk: the fetch stops at the longest voice
// the player plays, and nothing of it stays; one that drips its bytes is dropped when the chat closes.
TEST_F(ChatMediaTest, AVoiceFetchIsBoundByTheLongestVoiceAndEndsWhenTheChatCloses) {
  const std::string convId = chat->conversationId();
  backend.on("GET", "/files/endless.amr", velmo_test::Reply::streamed(uint64_t{300} << 20));
  backend.on("GET", "/files/drips.amr", velmo_test::Reply::dripped(100'000, 50ms));
  {
    auto in = alice.enter();
    auto& store = MessageDataHelper::instance();
    for (const auto& [id, path] : std::vector<std::pair<std::string, std::string>>{{"v-endless", "/files/endless.amr"},
                                                                                   {"v-drips", "/files/drips.amr"}}) {
      store.saveMessage(DBMessageModel{.msgId = id,
                                       .msgType = kMessageTypeVoice,
                                       .senderId = bob.user.userId,
                                       .sendTime = "2026-12-12 09:00:00",
                                       .senderName = "Bob",
                                       .voiceUrl = backend.url(path),
                                       .voiceStatus = kVoiceStatusUnplayed,
                                       .voiceDuration = "3",
                                       .convId = convId});
    }
  }
  settle();
  auto leftovers = [&] {
    auto in = alice.enter();
    std::vector<std::string> found;
    const auto audio = platform::fs::documentationDirectory() / "files" / convId / "audio";
    for (const auto& folder : {platform::fs::cachesDirectory(), audio}) {
      for (const auto& name : platform::fs::contentsOfDirectory(folder).value_or(std::vector<std::string>{})) {
        if (name.find("amr") != std::string::npos || name.find("download") != std::string::npos) found.push_back(name);
      }
    }
    return found;
  };

  auto mine = open(alice, convId);
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 0)->messageBubbleView()->bubbleImageView()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return !mine->currentSelectedCell(); }));
  EXPECT_FALSE(toast(alice).empty()) << "the failure is told";
  EXPECT_EQ(stored(alice, "v-endless", convId)->voiceStatus, kVoiceStatusUnplayed);
  EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());

  {
    auto in = alice.enter();
    EXPECT_ACTS(ui::tap(*rowOf(*mine, 1)->messageBubbleView()->bubbleImageView()));
  }
  ASSERT_TRUE(settleUntil(alice, [&] { return !backend.requestsTo("/files/drips.amr").empty(); }));
  size_t toasts = 0;
  {
    auto in = alice.enter();
    toasts = CustomToastView::toastForView(*alice.window).size();
    EXPECT_GE(platform::net::HttpClient::transfersInFlight(), 1u) << "the dripping fetch runs";
    navigation->popViewControllerAnimated(false);
  }
  ASSERT_TRUE(settleUntil(alice, [] { return platform::net::HttpClient::transfersInFlight() == 0; }))
      << "closing the chat ends its fetch";
  EXPECT_EQ(stored(alice, "v-drips", convId)->voiceStatus, kVoiceStatusUnplayed);
  EXPECT_TRUE(leftovers().empty()) << ::testing::PrintToString(leftovers());
  auto in = alice.enter();
  EXPECT_LE(CustomToastView::toastForView(*alice.window).size(), toasts) << "no toast for a chat that has closed";
}

// A chat names its peers' avatars and photos by address: one at this phone's own loopback (another service of
// the phone, not the service's host) is never fetched; a picture that would decode to 128 MB is refused from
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
  // The third was just sent: it shows from its file and has no address yet.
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
TEST_F(ChatMediaTest, AVoiceIsNotFetchedOverAFileAnotherStoredMessagePlays) {
  const std::string convId = chat->conversationId();
  auto bobs = open(bob, convId);
  const std::string msgId = bobSendsVoice(*bobs);
  ASSERT_TRUE(settleUntil(bob, [&] {
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, convId);
    return record && Message::record(*record).sendStatus == kMessageSendStatusSent;
  }));
  const std::string path = "/files/chat/" + msgId + ".amr";
  auto tapBobsVoice = [&](ChatBaseViewController& screen) {
    auto in = alice.enter();
    XHAudioPlayerHelper::shareInstance().stopAudio();
    CustomToastView::hideAllToastsForView(*alice.window);
    const auto& rows = screen.messages();
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
      return row->msgId() == msgId && row->senderId() == bob.user.userId;
    });
    ASSERT_NE(found, rows.end());
    EXPECT_ACTS(ui::tap(*rowOf(screen, found - rows.begin())->messageBubbleView()->bubbleImageView()));
  };
  auto first = open(alice, convId);
  tapBobsVoice(*first);
  ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
  ASSERT_EQ(fetchesOf(path), 1u);
  // Whatever name the fetch gave the file, as the store keeps it.
  std::string fileName;
  std::filesystem::path file;
  {
    auto in = alice.enter();
    auto fetched = MessageDataHelper::instance().getMessageByMsgId(msgId, convId, bob.user.userId);
    ASSERT_TRUE(fetched);
    fileName = fetched->get(Message::voicePath).value_or("");
    ASSERT_FALSE(fileName.empty());
    file = platform::fs::documentationDirectory() / "files" / convId / "audio" / fileName;
  }
  struct Case {
    const char* what;
    std::string senderId;
    std::string msgId;
  };
  const Case cases[] = {
      {"Alice's message of the same id", alice.user.userId, msgId},
      {"another message of Bob's", bob.user.userId, "another"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto in = alice.enter();
      MessageDataHelper::instance().saveMessage(DBMessageModel{.msgId = c.msgId,
                                                               .msgType = kMessageTypeVoice,
                                                               .senderId = c.senderId,
                                                               .sendTime = "2026-12-12 08:00:00",
                                                               .voicePath = fileName,
                                                               .convId = convId});
      // Gone from the phone, so that a tap fetches it again.
      std::filesystem::remove(file);
    }
    settle();
    auto screen = open(alice, convId);
    tapBobsVoice(*screen);
    settle();
    EXPECT_EQ(toast(alice), ChatBaseViewController::kInvalidVoiceUrlText);
    EXPECT_EQ(fetchesOf(path), 1u);
    auto in = alice.enter();
    EXPECT_FALSE(screen->currentSelectedCell());
    MessageDataHelper::instance().deleteMessageByKey(convId, c.senderId, c.msgId);
  }
  auto last = open(alice, convId);
  tapBobsVoice(*last);
  ASSERT_TRUE(settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); }));
  EXPECT_EQ(fetchesOf(path), 2u) << "no other message names the file: fetched again";
}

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

  // A photo still being sent shows no address until the chat is opened again: the friend's chat opens and says
  // so, and nothing more is sent.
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
