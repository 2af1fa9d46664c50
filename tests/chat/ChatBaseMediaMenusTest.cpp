// The chat screen's rows between two phones: a received voice message fetched, stored as fetched and played,
// the photo browser, avatars to user cards, and the bubble menu's copy, delete and forward through the friend
// picker to a friend who receives the message.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
#include "core/network/HttpServiceWrapper.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/FriendInfoViewController.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/imaging/SharedDecoder.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PeerAddressPolicy.h"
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

// This machine's IPv4 address on its network (not its loopback), when it has one that is not public.
std::optional<std::string> chatMediaAddressOnTheNetwork() {
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (const ifaddrs* entry = all; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK) ||
        !(entry->ifa_flags & IFF_UP)) {
      continue;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    if (!platform::net::peer_address_policy::isPublic(text)) found = text;
  }
  ::freeifaddrs(all);
  return found;
}

// Whether a connection to that address and port is taken when no policy stands in the way: some machines refuse
// connections to their own address on the network, and there a refusal would tell nothing.
bool chatMediaReachable(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const timeval bound{2, 0};  // a connection attempt that is dropped rather than refused ends here
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  const bool reached = ::inet_pton(AF_INET, address.c_str(), &to.sin_addr) == 1 &&
                       ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return reached;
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

  // An AMR voice of that many seconds, made on the phone as its recorder would.
  std::string voiceOf(Phone& phone, double seconds) {
    auto in = phone.enter();
    const auto wav = platform::fs::cachesDirectory() / "made-MySound.wav";
    EXPECT_TRUE(platform::fs::writeFileAtomically(wav, velmo_test::toneWav(seconds, 3000)));
    const auto amr = (platform::fs::cachesDirectory() / "made-MySound.amr").string();
    EXPECT_EQ(VoiceConverter::wavToAmr(wav.string(), amr), 0);
    std::string bytes = platform::fs::readFile(amr).value_or("");
    platform::fs::removeItem(wav);
    platform::fs::removeItem(amr);
    return bytes;
  }

  // A voice message as its sender's phone writes it, its file served at `path` of the backend.
  std::string voiceEnvelope(const std::string& senderId, const std::string& msgId, const std::string& path,
                            const std::string& bytes, const std::string& sendTime = "2026-12-12 09:00:00") {
    {
      std::lock_guard lock(filesMutex);
      files[path] = bytes;
    }
    return ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = msgId,
                                                               .msgType = kMessageTypeVoice,
                                                               .senderId = senderId,
                                                               .sendTime = sendTime,
                                                               .senderName = senderId,
                                                               .voiceUrl = backend.url(path),
                                                               .voiceDuration = "1",
                                                               .fileName = msgId});
  }

  // Taps the voice bubble of that row on Alice's screen and waits for it to play: the seconds it plays, or -1.
  double playRow(ChatBaseViewController& screen, long row) {
    {
      auto in = alice.enter();
      XHAudioPlayerHelper::shareInstance().stopAudio();
      screen.messageTableView()->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
      auto cell = rowOf(screen, row);
      EXPECT_TRUE(cell) << "row " << row;
      if (!cell) return -1;
      EXPECT_ACTS(ui::tap(*cell->messageBubbleView()->bubbleImageView()));
    }
    if (!settleUntil(alice, [] { return XHAudioPlayerHelper::shareInstance().isPlaying(); })) return -1;
    auto in = alice.enter();
    return XHAudioPlayerHelper::shareInstance().player()->duration();
  }

  std::optional<DBMessageModel> stored(Phone& phone, const std::string& msgId, const std::string& convId) {
    auto in = phone.enter();
    auto record = MessageDataHelper::instance().getMessageByMsgId(msgId, convId);
    if (!record) return std::nullopt;
    return Message::record(*record);
  }

  size_t toasts(Phone& phone) {
    auto in = phone.enter();
    return CustomToastView::toastForView(*phone.window).size();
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
  EXPECT_EQ(fetched->voicePath, ChatBaseViewController::fetchedVoiceFileName("u-bob", msgId))
      << "named by its sender and id";
  {
    auto in = alice.enter();
    const auto file = platform::fs::documentationDirectory() / "files" / chat->conversationId() / "audio" /
                      ChatBaseViewController::fetchedVoiceFileName("u-bob", msgId);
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
    EXPECT_EQ(
        platform::fs::readFile(audio / ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, id)).value_or(""),
        bobsBytes);
    auto bobs = MessageDataHelper::instance().getMessageByMsgId(id, convId, bob.user.userId);
    auto own = MessageDataHelper::instance().getMessageByMsgId(id, convId, alice.user.userId);
    ASSERT_TRUE(bobs && own);
    EXPECT_EQ(bobs->get(Message::voicePath), ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, id));
    EXPECT_EQ(own->get(Message::voicePath), id + ".amr");
  }
  auto again = open(alice, convId);
  play(*again, bob.user.userId);
  play(*again, alice.user.userId);
  EXPECT_EQ(fetchesOf("/files/chat/bob.amr"), 1u) << "the second time from its own file";
}

// A fetched voice is named by a digest of its sender and id: a sender id holding "_", a sender and id longer than
// a plain name, and ids that are no plain names (a path out of the folder, an absolute path, a NUL) each play
// their own audio from a file of their own inside the chat's audio folder, and from that file again once the
// chat is opened anew.
TEST_F(ChatMediaTest, EverySendersVoiceIsFetchedIntoTheChatsFolderUnderANameOfItsOwn) {
  const std::string convId = "room-voices";
  ASSERT_TRUE(service->createConversationWithId(convId, "Voices", {alice.user.userId, bob.user.userId},
                                                platform::Json{{"type", 1}}, bob.user.userId));
  struct Case {
    const char* what;
    std::string senderId;
    std::string msgId;
  };
  const std::vector<Case> cases = {
      {"a sender id holding \"_\"", "u_b", "c"},
      {"the same characters split elsewhere", "u", "b_c"},
      {"a sender and id of 60 characters together", std::string(30, 's'), std::string(30, '7')},
      {"an id of 300 characters", bob.user.userId, std::string(300, '7')},
      {"a path out of the folder", bob.user.userId, "../../../Library/escaped"},
      {"an absolute path", bob.user.userId, "/etc/passwd"},
      {"a NUL in the id", bob.user.userId, std::string("a\0b", 3)},
      {"the folder itself", bob.user.userId, ".."},
  };
  std::vector<std::string> voices;
  for (size_t i = 0; i < cases.size(); ++i) {
    // Each its own length, so that each bubble is heard to play its own.
    voices.push_back(voiceOf(alice, static_cast<double>(i + 1)));
    deliver(convId, cases[i].senderId,
            voiceEnvelope(cases[i].senderId, cases[i].msgId, "/files/chat/voice-" + std::to_string(i) + ".amr",
                          voices.back(), "2026-12-12 09:0" + std::to_string(i) + ":00"));
  }
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();

  auto mine = open(alice, convId, 1);
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), cases.size());
  }
  std::set<std::string> names;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(playRow(*mine, static_cast<long>(i)), static_cast<double>(i + 1), 0.1);
    EXPECT_EQ(toast(alice), "");
    const std::string name = ChatBaseViewController::fetchedVoiceFileName(c.senderId, c.msgId);
    names.insert(name);
    auto in = alice.enter();
    auto stored = MessageDataHelper::instance().getMessageByMsgId(c.msgId, convId, c.senderId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get(Message::voicePath), name);
    EXPECT_EQ(stored->get(Message::voiceStatus), kVoiceStatusPlayed);
    EXPECT_EQ(platform::fs::readFile(audio / name).value_or(""), voices[i]);
  }
  EXPECT_EQ(names.size(), cases.size()) << "no two messages share a file";
  {
    auto in = alice.enter();
    EXPECT_EQ(platform::fs::contentsOfDirectory(audio).value_or(std::vector<std::string>{}).size(), cases.size());
    // Whatever the ids said, each voice lies in the chat's audio folder and nowhere else.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::fs::homeDirectory())) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = platform::fs::readFile(entry.path()).value_or("");
      if (std::find(voices.begin(), voices.end(), bytes) == voices.end()) continue;
      EXPECT_EQ(entry.path().parent_path(), audio) << entry.path();
    }
  }

  // Opened again: each plays from its own file, with no fetch.
  auto again = open(alice, convId, 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_NEAR(playRow(*again, static_cast<long>(i)), static_cast<double>(i + 1), 0.1);
    EXPECT_EQ(fetchesOf("/files/chat/voice-" + std::to_string(i) + ".amr"), 1u);
  }
  // The names: a digest in 52 letters and digits, the same for the same sender and id, another for another.
  const std::string name = ChatBaseViewController::fetchedVoiceFileName("u-bob", "20150312101530123000");
  EXPECT_EQ(name.size(), 56u);
  EXPECT_TRUE(ChatBaseViewController::isSafeFileId(name));
  EXPECT_EQ(name, ChatBaseViewController::fetchedVoiceFileName("u-bob", "20150312101530123000"));
  EXPECT_NE(name, ChatBaseViewController::fetchedVoiceFileName("u-bo", "b20150312101530123000"));
  EXPECT_NE(name, ChatBaseViewController::fetchedVoiceFileName("", "u-bob20150312101530123000"));
  EXPECT_NE(name, ChatBaseViewController::fetchedVoiceFileName("", "20150312101530123000"));
}

// Voices fetched before were stored under the names of their time (the message id, then sender and id): each still
// plays from its file without a fetch, and one whose file is gone is fetched again under its new name.
TEST_F(ChatMediaTest, VoicesStoredUnderEarlierNamesStillPlay) {
  const std::string convId = chat->conversationId();
  struct Case {
    std::string msgId;
    std::string storedName;
    bool fileKept;
  };
  const std::vector<Case> cases = {{"v-first", "v-first.amr", true},
                                   {"v-second", "u-bob_v-second.amr", true},
                                   {"v-gone", "u-bob_v-gone.amr", false}};
  std::vector<std::string> voices;
  for (size_t i = 0; i < cases.size(); ++i) voices.push_back(voiceOf(alice, static_cast<double>(i + 1)));
  {
    auto in = alice.enter();
    const auto audio = platform::fs::documentationDirectory() / "files" / convId / "audio";
    ASSERT_TRUE(platform::fs::createDirectories(audio));
    for (size_t i = 0; i < cases.size(); ++i) {
      {
        std::lock_guard lock(filesMutex);
        files["/files/chat/" + cases[i].msgId + ".amr"] = voices[i];
      }
      if (cases[i].fileKept) {
        ASSERT_TRUE(platform::fs::writeFileAtomically(audio / cases[i].storedName, voices[i]));
      }
      MessageDataHelper::instance().saveMessage(
          DBMessageModel{.msgId = cases[i].msgId,
                         .msgType = kMessageTypeVoice,
                         .senderId = bob.user.userId,
                         .sendTime = "2026-12-12 09:0" + std::to_string(i) + ":00",
                         .senderName = "Bob",
                         .voiceUrl = backend.url("/files/chat/" + cases[i].msgId + ".amr"),
                         .voicePath = cases[i].storedName,
                         .voiceStatus = kVoiceStatusPlayed,
                         .voiceDuration = std::to_string(i + 1),
                         .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.msgId);
    EXPECT_NEAR(playRow(*mine, static_cast<long>(i)), static_cast<double>(i + 1), 0.1);
    EXPECT_EQ(fetchesOf("/files/chat/" + c.msgId + ".amr"), c.fileKept ? 0u : 1u);
    auto in = alice.enter();
    auto stored = MessageDataHelper::instance().getMessageByMsgId(c.msgId, convId, bob.user.userId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get(Message::voicePath),
              c.fileKept ? c.storedName : ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, c.msgId));
  }
}

// The remote history's rows carry no sender. A voice among them is fetched and plays, named and kept as played by
// the stored copy of that message (its id at its address), so the chat opened again shows it played and plays it
// from its file. A row that no stored copy answers for (the newest message of its id is another member's) plays
// too, and no stored message is taken for it.
TEST_F(ChatMediaTest, VoicesOfTheRemoteHistoryWithoutASenderPlay) {
  const std::string convId = "room-history";
  ASSERT_TRUE(service->createConversationWithId(convId, "History", {alice.user.userId, bob.user.userId, "u-carol"},
                                                platform::Json{{"type", 1}}, bob.user.userId));
  const std::string bobs = voiceOf(alice, 2);
  const std::string carols = voiceOf(alice, 3);
  deliver(convId, bob.user.userId,
          voiceEnvelope(bob.user.userId, "v-same", "/files/chat/bob.amr", bobs, "2026-12-12 09:00:00"));
  deliver(convId, "u-carol",
          voiceEnvelope("u-carol", "v-same", "/files/chat/carol.amr", carols, "2026-12-12 09:05:00"));
  {
    auto in = alice.enter();
    MessageDataHelper::instance().deleteAllMessageFromConversation(convId);
  }
  settle();
  auto mine = open(alice, convId, 1);
  {
    auto in = alice.enter();
    ASSERT_TRUE(mine->messages().empty());
    // The history is asked on a background thread, which waits for the service's answer on the main loop.
    mine->loadMessageWithRemote();
    ASSERT_TRUE(alice.app.runUntil([&] { return mine->messages().size() == 2; }));
  }
  settle();
  auto rowOfSender = [&](ChatBaseViewController& screen, const std::string& name) {
    auto in = alice.enter();
    for (size_t i = 0; i < screen.messages().size(); ++i) {
      if (screen.messages()[i]->sender() == name) return static_cast<long>(i);
    }
    return -1L;
  };
  {
    auto in = alice.enter();
    for (const auto& row : mine->messages()) EXPECT_EQ(row->senderId(), "") << "the remote history names no sender";
  }
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();
  auto storedOf = [&](const std::string& sender) {
    auto in = alice.enter();
    auto record = MessageDataHelper::instance().getMessageByMsgId("v-same", convId, sender);
    return record ? std::optional<DBMessageModel>(Message::record(*record)) : std::nullopt;
  };

  EXPECT_NEAR(playRow(*mine, rowOfSender(*mine, "u-carol")), 3, 0.1);
  const std::string carolsName = ChatBaseViewController::fetchedVoiceFileName("u-carol", "v-same");
  ASSERT_TRUE(storedOf("u-carol"));
  EXPECT_EQ(storedOf("u-carol")->voicePath, carolsName);
  EXPECT_EQ(storedOf("u-carol")->voiceStatus, kVoiceStatusPlayed);
  EXPECT_NEAR(playRow(*mine, rowOfSender(*mine, bob.user.userId)), 2, 0.1);
  ASSERT_TRUE(storedOf(bob.user.userId));
  EXPECT_FALSE(storedOf(bob.user.userId)->voicePath) << "Carol's copy is the newest of that id, not Bob's";
  EXPECT_EQ(storedOf(bob.user.userId)->voiceStatus, kVoiceStatusUnplayed);
  {
    auto in = alice.enter();
    EXPECT_EQ(platform::fs::readFile(audio / carolsName).value_or(""), carols) << "Carol's file is Carol's voice";
  }

  // Opened again, from the store: Carol's plays from its file, Bob's is fetched as the stored history names it.
  auto again = open(alice, convId, 1);
  {
    auto in = alice.enter();
    EXPECT_TRUE(rowOf(*again, rowOfSender(*again, "u-carol"))->messageBubbleView()->voiceUnreadDotView()->isHidden());
  }
  EXPECT_NEAR(playRow(*again, rowOfSender(*again, "u-carol")), 3, 0.1);
  EXPECT_EQ(fetchesOf("/files/chat/carol.amr"), 1u);
  EXPECT_NEAR(playRow(*again, rowOfSender(*again, bob.user.userId)), 2, 0.1);
  EXPECT_EQ(fetchesOf("/files/chat/bob.amr"), 2u);
  EXPECT_EQ(storedOf(bob.user.userId)->voicePath,
            ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, "v-same"));
}

// A name that another stored message already plays is not fetched over, whatever the history's length: the store
// is asked, no history read.
TEST_F(ChatMediaTest, AVoiceIsNeverFetchedOverAFileAnotherMessagePlays) {
  const std::string convId = chat->conversationId();
  {
    std::lock_guard lock(filesMutex);
    files["/files/chat/any.amr"] = velmo_test::toneWav(1);
  }
  {
    auto in = alice.enter();
    MessageDataHelper::instance().saveMessage(
        DBMessageModel{.msgId = "earlier",
                       .msgType = kMessageTypeVoice,
                       .senderId = alice.user.userId,
                       .sendTime = "2026-12-12 08:00:00",
                       .voicePath = ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, "taken"),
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

// A voice is no longer than the player plays (VoiceConverter::kMaxAmrFileSize, under 1 MB), far below what other
// downloads may bring: a reply one byte past it is refused whether its length is announced or not, and nothing of
// it stays; one of just that size is fetched.
TEST_F(ChatMediaTest, AVoiceFetchStopsOneBytePastTheLongestVoice) {
  static_assert(VoiceConverter::kMaxAmrFileSize * 2 < int64_t{HttpServiceWrapper::kDefaultMaxDownloadBytes});
  const std::string convId = chat->conversationId();
  const auto longest = static_cast<uint64_t>(VoiceConverter::kMaxAmrFileSize);
  struct Case {
    std::string msgId;
    uint64_t bytes;
    bool announced;
    bool fetched;
  };
  const std::vector<Case> cases = {{"v-past-announced", longest + 1, true, false},
                                   {"v-past-unannounced", longest + 1, false, false},
                                   {"v-longest", longest, true, true}};
  {
    auto in = alice.enter();
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      auto reply = velmo_test::Reply::streamed(c.bytes);
      reply.announceLength = c.announced;
      backend.on("GET", "/files/" + c.msgId + ".amr", reply);
      MessageDataHelper::instance().saveMessage(
          DBMessageModel{.msgId = c.msgId,
                         .msgType = kMessageTypeVoice,
                         .senderId = bob.user.userId,
                         .sendTime = "2026-12-12 09:0" + std::to_string(i) + ":00",
                         .senderName = "Bob",
                         .voiceUrl = backend.url("/files/" + c.msgId + ".amr"),
                         .voiceStatus = kVoiceStatusUnplayed,
                         .voiceDuration = "3",
                         .convId = convId});
    }
  }
  settle();
  const auto audio = [&] {
    auto in = alice.enter();
    return platform::fs::documentationDirectory() / "files" / convId / "audio";
  }();
  auto mine = open(alice, convId);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.msgId);
    {
      auto in = alice.enter();
      alice.app.advance(5s);  // the toast of the row before has gone
      ASSERT_EQ(toasts(alice), 0u);
      EXPECT_ACTS(ui::tap(*rowOf(*mine, static_cast<long>(i))->messageBubbleView()->bubbleImageView()));
    }
    // A fetched file that is no voice stops the player as it is converted.
    ASSERT_TRUE(settleUntil(alice, [&] { return !mine->currentSelectedCell(); }));
    EXPECT_EQ(backend.requestsTo("/files/" + c.msgId + ".amr").size(), 1u);
    const auto file = audio / ChatBaseViewController::fetchedVoiceFileName(bob.user.userId, c.msgId);
    auto in = alice.enter();
    EXPECT_EQ(stored(alice, c.msgId, convId)->voiceStatus, c.fetched ? kVoiceStatusPlayed : kVoiceStatusUnplayed);
    EXPECT_EQ(platform::fs::exists(file) ? platform::fs::totalSize(file) : 0, c.fetched ? longest : 0);
    EXPECT_EQ(toasts(alice), c.fetched ? 0u : 1u) << "a refusal is told";
    for (const auto& name :
         platform::fs::contentsOfDirectory(platform::fs::cachesDirectory()).value_or(std::vector<std::string>{})) {
      EXPECT_EQ(name.find("download"), std::string::npos) << name;
    }
  }
}

// A peer names its voice's address. One on this phone (another of its services, by its loopback address or by the
// name "localhost", or reached by a redirect from the service's host) or at the phone's address on its network is
// never fetched: the failure is told and the voice stays unplayed.
TEST_F(ChatMediaTest, AVoiceAtAnAddressOfThisPhoneOrItsNetworkIsNotFetched) {
  const std::string convId = chat->conversationId();
  auto voice = velmo_test::Reply::text(voiceOf(alice, 1));
  voice.contentType = "audio/amr";
  velmo_test::FakeBackend phonesOwn;  // on this phone's loopback, and none of the service's hosts
  phonesOwn.onPrefix("GET", "/", voice);
  backend.on("GET", "/files/away.amr",
             velmo_test::Reply::text("", 302).withHeader("Location", phonesOwn.url("/redirected.amr")));
  struct Case {
    std::string what;
    std::string url;
  };
  std::vector<Case> cases = {
      {"this phone's loopback at another port", phonesOwn.url("/voice.amr")},
      {"this phone by its name", "http://localhost:" + std::to_string(phonesOwn.port()) + "/voice.amr"},
      {"a redirect from the service's host to this phone", backend.url("/files/away.amr")},
  };
  // The network the phone is on, where the machine has an address there that it can reach (a test machine may
  // have none).
  std::unique_ptr<velmo_test::FakeBackend> network;
  if (const auto address = chatMediaAddressOnTheNetwork()) {
    network = std::make_unique<velmo_test::FakeBackend>(velmo_test::Transport::Http, *address);
    network->onPrefix("GET", "/", voice);
    if (chatMediaReachable(*address, network->port())) {
      cases.push_back({"the phone's address on its network, " + *address, network->url("/voice.amr")});
    }
  }
  {
    auto in = alice.enter();
    for (size_t i = 0; i < cases.size(); ++i) {
      MessageDataHelper::instance().saveMessage(
          DBMessageModel{.msgId = "v-at-" + std::to_string(i),
                         .msgType = kMessageTypeVoice,
                         .senderId = bob.user.userId,
                         .sendTime = "2026-12-12 09:0" + std::to_string(i) + ":00",
                         .senderName = "Bob",
                         .voiceUrl = cases[i].url,
                         .voiceStatus = kVoiceStatusUnplayed,
                         .voiceDuration = "1",
                         .convId = convId});
    }
  }
  settle();
  auto mine = open(alice, convId);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    {
      auto in = alice.enter();
      alice.app.advance(5s);  // the toast of the row before has gone
      ASSERT_EQ(toasts(alice), 0u);
      EXPECT_ACTS(ui::tap(*rowOf(*mine, static_cast<long>(i))->messageBubbleView()->bubbleImageView()));
    }
    // Refused, or (were it fetched) playing.
    EXPECT_TRUE(settleUntil(
        alice, [&] { return !mine->currentSelectedCell() || XHAudioPlayerHelper::shareInstance().isPlaying(); }));
    EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying());
    EXPECT_EQ(toasts(alice), 1u) << "the failure is told";
    EXPECT_EQ(stored(alice, "v-at-" + std::to_string(i), convId)->voiceStatus, kVoiceStatusUnplayed);
    auto in = alice.enter();
    XHAudioPlayerHelper::shareInstance().stopAudio();
  }
  EXPECT_EQ(phonesOwn.requestCount(), 0u) << "nothing reaches the phone's own services";
  if (network) {
    EXPECT_EQ(network->requestCount(), 0u) << "nothing reaches the phone's network";
  }
  EXPECT_EQ(backend.requestsTo("/files/away.amr").size(), 1u) << "the service's host is asked";
  auto in = alice.enter();
  const auto audio = platform::fs::documentationDirectory() / "files" / convId / "audio";
  EXPECT_TRUE(platform::fs::contentsOfDirectory(audio).value_or(std::vector<std::string>{}).empty());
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
