// The chat's files in the app's container as a person meets them: Caches swapped for a link to a folder outside
// while a voice is recorded, and photos, voices and attachment folders found open to others.
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <tuple>

#include "chat/ChatMediaFixture.h"
#include "platform/device/Device.h"

using namespace std::chrono_literals;

namespace {

using namespace chat_media;

class ChatContainerFilesTest : public ChatMediaTest {
 protected:
  ~ChatContainerFilesTest() override {
    std::error_code ec;
    std::filesystem::remove_all(outside(), ec);
  }

  std::filesystem::path outside() const {
    return alice.app.container().parent_path() / (alice.app.container().filename().string() + "-outside");
  }

  // Alice's clock in the recorder's meter steps, her queues settling after each.
  void aliceRuns(std::chrono::milliseconds span) {
    for (auto passed = 0ms; passed < span; passed += 50ms) {
      alice.app.advance(50ms);
      alice.app.process().waitForBackgroundWork();
      alice.app.runUntilIdle();
    }
  }

  static unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  // The row of Alice's screen that shows a message of that kind.
  long aliceRowOf(ChatBaseViewController& screen, XHMessageMediaKind kind) {
    auto in = alice.enter();
    for (size_t i = 0; i < screen.messages().size(); ++i) {
      if (screen.messages()[i]->messageMediaType() == kind) return static_cast<long>(i);
    }
    return -1;
  }

  bool aliceLogged(const std::string& piece) {
    const auto lines = alice.app.process().console().captured();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(piece) != l.npos; });
  }
};

// What happened in a watched folder: one "name mask" per event, nothing when nothing happened.
std::vector<std::string> chatFilesEvents(int watch) {
  std::vector<std::string> seen;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      seen.push_back(std::string(event->len > 0 ? event->name : ".") + " " + std::to_string(event->mask));
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return seen;
}

// Library/Caches swapped for a link to a folder outside while the app runs, before a voice is held on the chat's
// bar or while it is held (someone having put a recording of the same name out there), the finger lifted on the
// button or slid off it first: nothing outside is written, read, changed or removed, the link is kept aside with
// a console line, and the voice held next is recorded in a real Caches and sent.
TEST_F(ChatContainerFilesTest, CachesSwappedForALinkWhileAVoiceIsRecordedTakesNothingOutside) {
  auto mine = open(alice, chat->conversationId());
  auto in = alice.enter();
  const auto caches = platform::fs::cachesDirectory();
  const auto moved = caches.parent_path() / "Caches-moved";
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
    p.microphone = {platform::MicrophoneSource::Kind::Tone, 440, -20, ""};
  });
  ASSERT_ACTS(ui::tap(*mine->messageInputView()->voiceChangeButton()));
  alice.app.advance(1s);
  // Held on the bar's button for `seconds`, `midway` run a second into it; lifted there, or after sliding off.
  const auto holdToTalk = [&](int seconds, const std::function<void()>& midway, bool slideOff) {
    ui::HeldTouch finger;
    ASSERT_ACTS(finger.press(*mine->messageInputView()->holdDownButton()));
    aliceRuns(1s);
    if (midway) midway();
    aliceRuns(std::chrono::seconds(seconds - 1));
    if (slideOff) ASSERT_ACTS(finger.dragOut());
    ASSERT_ACTS(finger.release());
    aliceRuns(1s);
  };
  const auto sentVoices = [&] {
    std::vector<std::string> durations;
    for (const auto& row : mine->messages()) {
      if (row->messageMediaType() == XHMessageMediaKind::Voice) durations.push_back(row->voiceDuration());
    }
    return durations;
  };
  int watch = -1;
  const auto swapCaches = [&] {
    std::filesystem::rename(caches, moved);
    std::filesystem::create_directory_symlink(outside(), caches);
    watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, outside().c_str(), IN_ALL_EVENTS), 0);
  };
  // The recording's name, and someone else's five seconds under it outside; then the swap.
  const auto plantAndSwap = [&] {
    std::string recording;
    for (const auto& entry : std::filesystem::directory_iterator(caches)) {
      if (entry.path().filename().string().ends_with("-MySound.wav")) recording = entry.path().filename().string();
    }
    ASSERT_FALSE(recording.empty());
    ASSERT_TRUE(platform::fs::writeFileAtomically(outside() / recording, velmo_test::toneWav(5, 3000)));
    swapCaches();
  };

  struct Case {
    const char* when;
    bool whileHeld;
    bool slideOff;
  };
  for (const Case& c : {Case{"swapped before the voice is held", false, false},
                        Case{"swapped while the voice is held, lifted on the button", true, false},
                        Case{"swapped while the voice is held, slid off", true, true}}) {
    SCOPED_TRACE(c.when);
    std::filesystem::create_directories(outside());
    std::ofstream(outside() / "theirs.txt") << "their own words";
    const size_t voicesBefore = sentVoices().size();
    alice.app.process().console().startCapture();
    if (c.whileHeld) {
      holdToTalk(3, plantAndSwap, c.slideOff);
      settle();
      EXPECT_EQ(sentVoices().size(), voicesBefore) << "neither the recording nor theirs was sent";
    } else {
      swapCaches();
    }
    holdToTalk(2, nullptr, false);
    settle();

    EXPECT_EQ(chatFilesEvents(watch), std::vector<std::string>{}) << "nothing outside was touched";
    ::close(watch);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(caches))) << "a real Caches";
    EXPECT_TRUE(std::filesystem::is_symlink(caches.parent_path() / "Caches.damaged"));
    EXPECT_TRUE(aliceLogged("container folder Library/Caches is not a folder; kept as Caches.damaged"));
    alice.app.process().console().stopCapture();
    const auto voices = sentVoices();
    ASSERT_EQ(voices.size(), voicesBefore + 1);
    EXPECT_EQ(voices.back(), "2") << "recorded in the new Caches and sent";
    EXPECT_EQ(platform::fs::readFile(outside() / "theirs.txt"), "their own words");

    std::filesystem::remove(caches.parent_path() / "Caches.damaged");
    std::filesystem::remove_all(moved);
    std::filesystem::remove_all(outside());
  }
}

// A chat's files found open to others (an older build, or a hand, left them so) are their owner's alone once the
// app meets them: the attachment folders when the chat opens, a photo when its row shows it, a received voice
// when it plays. A voice whose file is a link to one outside plays nothing of it and leaves its mode alone.
TEST_F(ChatContainerFilesTest, AChatsFilesFoundOpenToOthersAreOwnerOnlyOnceTheChatMeetsThem) {
  const std::string convId = chat->conversationId();
  auto mine = open(alice, convId);
  auto bobs = open(bob, convId);
  std::string photoId;
  {
    auto in = alice.enter();
    mine->didSendMessageWithPhoto(ui::Image::withData(velmo_test::solidPng(24, 24)));
    ASSERT_EQ(mine->messages().size(), 1u);
    photoId = mine->messages()[0]->msgId();
  }
  const std::string voiceId = bobSendsVoice(*bobs);
  ASSERT_TRUE(settleUntil(alice, [&] {
    return MessageDataHelper::instance().getMessageByMsgId(voiceId, convId, bob.user.userId) != nullptr;
  }));
  {
    // Saved, so that the history the chat reads as it opens has it.
    auto in = alice.enter();
    VelmoChatModel::mainContext().saveAndWait();
  }
  mine = open(alice, convId);
  ASSERT_GT(playRow(*mine, aliceRowOf(*mine, XHMessageMediaKind::Voice)), 0)
      << "fetched into the chat's audio folder, and played";
  const auto [files, photo, voice] = [&] {
    auto in = alice.enter();
    XHAudioPlayerHelper::shareInstance().stopAudio();
    const auto folder = platform::fs::documentationDirectory() / "files";
    return std::tuple{folder, folder / convId / "images" / (photoId + ".png"),
                      folder / convId / "audio" / ChatBaseViewController::fetchedVoiceFileName("u-bob", voiceId)};
  }();
  const std::vector<std::filesystem::path> folders = {files, files / convId, photo.parent_path(), voice.parent_path()};
  for (const auto& folder : folders) ASSERT_EQ(::chmod(folder.c_str(), 0777), 0) << folder;
  ASSERT_EQ(::chmod(photo.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(voice.c_str(), 0666), 0);

  mine = open(alice, convId);
  for (const auto& folder : folders) EXPECT_EQ(modeOf(folder), 0700u) << folder;
  {
    auto in = alice.enter();
    ASSERT_EQ(mine->messages().size(), 2u);
    const long photoRow = aliceRowOf(*mine, XHMessageMediaKind::Photo);
    ASSERT_GE(photoRow, 0);
    EXPECT_TRUE(mine->messages()[static_cast<size_t>(photoRow)]->photo()) << "the photo shows from its file";
  }
  EXPECT_EQ(modeOf(photo), 0600u);
  const long voiceRow = aliceRowOf(*mine, XHMessageMediaKind::Voice);
  EXPECT_NEAR(playRow(*mine, voiceRow), 3, 0.1);
  EXPECT_EQ(modeOf(voice), 0600u);

  // The voice's file replaced by a link to someone else's voice of five seconds.
  std::filesystem::create_directories(outside());
  const auto theirs = outside() / "theirs.amr";
  {
    auto in = alice.enter();
    XHAudioPlayerHelper::shareInstance().stopAudio();
    std::ofstream(theirs, std::ios::binary) << voiceOf(alice, 5);
  }
  ASSERT_EQ(::chmod(theirs.c_str(), 0644), 0);
  std::filesystem::remove(voice);
  std::filesystem::create_symlink(theirs, voice);
  {
    auto in = alice.enter();
    EXPECT_ACTS(ui::tap(*rowOf(*mine, voiceRow)->messageBubbleView()->bubbleImageView()));
    alice.app.process().waitForBackgroundWork();
    alice.app.runUntilIdle();
    EXPECT_FALSE(XHAudioPlayerHelper::shareInstance().isPlaying()) << "nothing of theirs plays";
  }
  EXPECT_EQ(modeOf(theirs), 0644u);
}

}  // namespace
