// Two phones on one messaging service with the chat screen open between them, for the tests of its media rows
// (voices fetched and played, photos, avatars) and its bubble menu.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

namespace chat_media {

using namespace std::chrono_literals;
using velmo_test::Phone;

constexpr const char* kChatMediaRouterPath = "/forward/api/rest/router";
constexpr const char* kChatMediaFindUser = "tarka.velmo.user.find.id";

inline DBUserInfoModel chatMediaFriend(const std::string& userId, const std::string& nickName,
                                       const std::string& logo) {
  DBUserInfoModel friendInfo;
  friendInfo.userId = userId;
  friendInfo.nickName = nickName;
  friendInfo.logo = logo;
  return friendInfo;
}

// This machine's IPv4 address on its network (not its loopback), when it has one that is not public.
inline std::optional<std::string> chatMediaAddressOnTheNetwork() {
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
inline bool chatMediaReachable(const std::string& address, int port) {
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
        auto reply = velmo_test::Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"url":")" +
                                             backend.url("/files/chat/" + name) + R"("})");
        if (uploadsHeld) {
          reply.after(velmo_test::FakeBackend::kMaxDelay);
        } else if (uploadsSlowed) {
          reply.after(std::chrono::seconds(1));
        }
        return reply;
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

  // A photo message as its sender's phone writes it, its picture at `url`.
  static std::string photoEnvelope(const std::string& senderId, const std::string& msgId, const std::string& url,
                                   const std::string& sendTime = "2026-12-12 09:00:00") {
    return ChatMessageEnvelope::getFinalMessage(DBMessageModel{.msgId = msgId,
                                                               .msgType = kMessageTypeImage,
                                                               .senderId = senderId,
                                                               .sendTime = sendTime,
                                                               .senderName = senderId,
                                                               .imageUrl = url,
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

  // While set, an upload's answer is held until the backend stops: what is sent stays on its way.
  std::atomic<bool> uploadsHeld{false};
  // While set, an upload's answer comes a second after its request: what the test does meanwhile comes first.
  std::atomic<bool> uploadsSlowed{false};
  std::mutex filesMutex;
  std::map<std::string, std::string> files;
  std::shared_ptr<platform::im::ImConversation> chat;
  std::shared_ptr<ui::NavigationController> navigation;
};

}  // namespace chat_media
