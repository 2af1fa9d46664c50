// Hold-to-talk on the chat screens' base, on the manual clock with a tone at the microphone: a press released on
// the button sends the converted voice, a release off it deletes the recording, the recorder's limit sends with
// the finger still down and swallows the release that follows (and only that one), and a user who is not logged
// in is sent to the login screen with the recording dropped. However a recording ends, no WAV file stays behind
// and the sound leaves the earpiece.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "accounts/LoginViewController.h"
#include "chatkit/VoiceTestSupport.h"
#include "chatkit/XHMessageTableViewController.h"
#include "chatkit/XHVoiceRecordHUD.h"
#include "chatkit/XHVoiceRecordHelper.h"
#include "core/session/AppDataService.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "support/UiTest.h"

using namespace std::chrono_literals;
namespace media = platform::media;

namespace {

class ChatVoiceScreen : public XHMessageTableViewController {
 public:
  std::vector<std::string> voices;  // "path duration"
  void didSendVoice(const std::string& voicePath, const std::string& voiceDuration, const std::optional<std::string>&,
                    platform::WallTime) override {
    voices.push_back(voicePath + " " + voiceDuration);
  }
};

class XHMessageTableViewControllerVoiceTest : public velmo_test::UiTest {
 protected:
  void SetUp() override {
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.microphone = {platform::MicrophoneSource::Kind::Tone, 440, -20, ""};
    });
    AppDataService::instance().setIsLogin(true);
    screen = std::make_shared<ChatVoiceScreen>();
    navigation = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(navigation);
    app.runUntilIdle();
    ASSERT_ACTS(ui::tap(*screen->messageInputView()->voiceChangeButton()));
    app.advance(1s);
    hold = screen->messageInputView()->holdDownButton();
  }

  // The clock in the meter's steps, the recorder's queue settling after each.
  void run(std::chrono::milliseconds span) {
    for (auto passed = 0ms; passed < span; passed += 50ms) {
      app.advance(50ms);
      voice_test::settle(app);
    }
  }

  std::vector<std::string> cached(const std::string& suffix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platform::fs::cachesDirectory())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(name);
    }
    return names;
  }

  std::shared_ptr<XHVoiceRecordHUD> shownHUD() {
    for (const auto& view : screen->view()->subviews()) {
      if (auto hud = std::dynamic_pointer_cast<XHVoiceRecordHUD>(view)) return hud;
    }
    return nullptr;
  }

  static media::AudioSession& session() { return media::AudioSession::sharedInstance(); }

  static std::string hint(const char* key) {
    return platform::Bundle::main().localizedString(key, "", "ChatPanelKitString");
  }

  std::shared_ptr<ChatVoiceScreen> screen;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<ui::Button> hold;
};

TEST_F(XHMessageTableViewControllerVoiceTest, RecordingFlows) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "wait" 1 s, "out", "in"; the finger is lifted after the last
    bool sent;
    // The session's category before the press: the platform's own, or the loudspeaker a played voice left.
    media::AudioSessionCategory before;
  };
  const auto fresh = media::AudioSessionCategory::SoloAmbient;
  const auto played = media::AudioSessionCategory::Playback;
  const std::vector<Case> cases = {
      {"lifted before the recorder was ready", {}, false, played},
      {"held 3 s and lifted on the button", {"wait", "wait", "wait"}, true, fresh},
      {"held 3 s after a played voice", {"wait", "wait", "wait"}, true, played},
      {"dragged off and lifted there", {"wait", "out"}, false, fresh},
      {"dragged off and lifted there after a played voice", {"wait", "out"}, false, played},
      {"dragged off and back, lifted on the button", {"wait", "out", "in", "wait", "wait"}, true, fresh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(session().setCategory(c.before));
    screen->voices.clear();
    ui::HeldTouch finger;
    ASSERT_ACTS(finger.press(*hold));
    if (!c.steps.empty()) {
      voice_test::settle(app);
      EXPECT_EQ(session().outputRoute(), media::AudioOutputRoute::Receiver) << "recording";
      auto hud = shownHUD();
      ASSERT_TRUE(hud);
      EXPECT_EQ(hud->center(), screen->view()->bounds().center());
      EXPECT_EQ(hud->remindLabel()->text(), hint("SlideToCancel"));
      ASSERT_EQ(cached("-MySound.wav").size(), 1u);
      EXPECT_TRUE(std::regex_match(cached(".wav")[0], std::regex(R"(\d{17}-MySound\.wav)")));
    }
    for (const auto& step : c.steps) {
      if (step == "wait") run(1s);
      if (step == "out") {
        ASSERT_ACTS(finger.dragOut());
        EXPECT_EQ(shownHUD()->remindLabel()->text(), hint("ReleaseToCancel"));
      }
      if (step == "in") {
        ASSERT_ACTS(finger.dragIn());
        EXPECT_EQ(shownHUD()->remindLabel()->text(), hint("SlideToCancel"));
      }
    }
    if (!c.steps.empty()) {
      EXPECT_GT(shownHUD()->peakPower(), 0.3) << "the tone's level reaches the HUD";
    }
    ASSERT_ACTS(finger.release());
    voice_test::settle(app);
    app.advance(1s);
    voice_test::settle(app);
    EXPECT_FALSE(shownHUD()) << "faded out";
    EXPECT_FALSE(screen->hasVoiceRecordHUD());
    EXPECT_TRUE(cached(".wav").empty()) << "the recording's WAV file is gone, sent or not";
    if (c.sent) {
      ASSERT_EQ(screen->voices.size(), 1u);
      EXPECT_TRUE(std::regex_match(screen->voices[0], std::regex(R"(.*/\d{17}-MySound\.amr 3)"))) << screen->voices[0];
      const std::string amr = screen->voices[0].substr(0, screen->voices[0].find(' '));
      EXPECT_TRUE(platform::fs::exists(amr)) << "the AMR file is the delegate's";
      platform::fs::removeItem(amr);
    } else {
      EXPECT_TRUE(screen->voices.empty());
    }
    EXPECT_TRUE(cached(".amr").empty());
    EXPECT_FALSE(screen->voiceRecordHelper()->hasRecorder()) << "the microphone is off";
    EXPECT_EQ(session().category(), c.before) << "the session is given back as it was";
    EXPECT_EQ(session().outputRoute(), media::AudioOutputRoute::Speaker);
  }
}

TEST_F(XHMessageTableViewControllerVoiceTest, TheLimitSendsWithTheFingerDownAndSwallowsOnlyItsOwnRelease) {
  for (bool liftedOff : {false, true}) {
    SCOPED_TRACE(liftedOff ? "lifted off the button" : "lifted on the button");
    screen->voices.clear();
    ui::HeldTouch finger;
    ASSERT_ACTS(finger.press(*hold));
    voice_test::settle(app);
    run(59s);
    EXPECT_TRUE(screen->voices.empty());
    run(2s);
    ASSERT_EQ(screen->voices.size(), 1u) << "sent at the limit, the finger still down";
    EXPECT_TRUE(screen->voices[0].ends_with(" 60")) << screen->voices[0];
    EXPECT_TRUE(finger.isDown());
    EXPECT_TRUE(screen->isMaxTimeStop());
    EXPECT_FALSE(hold->isHighlighted());
    EXPECT_FALSE(hold->isSelected());
    EXPECT_EQ(session().outputRoute(), media::AudioOutputRoute::Speaker) << "the recording ended at the limit";
    const std::string sentAmr = screen->voices[0].substr(0, screen->voices[0].find(' '));

    if (liftedOff) ASSERT_ACTS(finger.dragOut());
    ASSERT_ACTS(finger.release());
    voice_test::settle(app);
    app.advance(1s);
    EXPECT_EQ(screen->voices.size(), 1u) << "the release after the limit sends nothing";
    EXPECT_FALSE(screen->isMaxTimeStop());
    EXPECT_TRUE(platform::fs::exists(sentAmr)) << "the release deletes nothing of the sent voice";
    EXPECT_TRUE(cached(".wav").empty());

    // The next recording's release on the button is its own again.
    ui::HeldTouch next;
    ASSERT_ACTS(next.press(*hold));
    voice_test::settle(app);
    run(2s);
    ASSERT_ACTS(next.release());
    voice_test::settle(app);
    EXPECT_EQ(screen->voices.size(), 2u);
    app.advance(1s);
  }
}

TEST_F(XHMessageTableViewControllerVoiceTest, AReleaseAndAPressInOneTurnSendBothVoicesEachWithItsOwnAudio) {
  ui::HeldTouch first;
  ASSERT_ACTS(first.press(*hold));
  voice_test::settle(app);
  run(3s);
  // Lifted and pressed again before the main loop turns: the first recording's stop is queued behind the second
  // press's preparation of a new file.
  ASSERT_ACTS(first.release());
  ui::HeldTouch second;
  ASSERT_ACTS(second.press(*hold));
  voice_test::settle(app);
  ASSERT_EQ(screen->voices.size(), 1u) << "the first voice is sent while the second records";
  run(2s);
  ASSERT_ACTS(second.release());
  voice_test::settle(app);
  app.advance(1s);
  voice_test::settle(app);

  ASSERT_EQ(screen->voices.size(), 2u);
  std::vector<std::string> paths;
  for (const auto& [voice, seconds] : {std::pair{screen->voices[0], 3}, std::pair{screen->voices[1], 2}}) {
    SCOPED_TRACE(voice);
    const std::string path = voice.substr(0, voice.find(' '));
    EXPECT_EQ(voice.substr(voice.find(' ') + 1), std::to_string(seconds));
    // 50 frames of 32 bytes a second after the 6-byte header: the file holds this press's sound, give or take
    // the meter's steps at its ends.
    std::error_code error;
    const auto size = static_cast<long>(std::filesystem::file_size(path, error));
    ASSERT_FALSE(error);
    EXPECT_NEAR(size - 6, seconds * 50 * 32, 10 * 32);
    paths.push_back(path);
  }
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_TRUE(cached("-MySound.wav").empty());
}

// Names go to the millisecond: a press in the same millisecond as the release before it records into the name
// of the recording that release ended. The ended recording's WAV file goes once it is converted, but not the file
// the new press is recording into.
TEST_F(XHMessageTableViewControllerVoiceTest, APressInTheMillisecondOfTheLastReleaseKeepsItsRecording) {
  ui::HeldTouch first;
  ASSERT_ACTS(first.press(*hold));
  voice_test::settle(app);
  ASSERT_EQ(cached("-MySound.wav").size(), 1u);
  const std::string name = cached("-MySound.wav")[0];
  ASSERT_ACTS(first.release());
  ui::HeldTouch second;
  ASSERT_ACTS(second.press(*hold));
  voice_test::settle(app);
  EXPECT_TRUE(screen->voices.empty()) << "nothing was recorded before the release";
  EXPECT_EQ(cached("-MySound.wav"), std::vector<std::string>{name}) << "the second press records into that name";
  run(2s);
  ASSERT_ACTS(second.release());
  voice_test::settle(app);
  app.advance(1s);
  voice_test::settle(app);
  ASSERT_EQ(screen->voices.size(), 1u);
  EXPECT_TRUE(screen->voices[0].ends_with(" 2")) << screen->voices[0];
  EXPECT_TRUE(cached("-MySound.wav").empty());
  EXPECT_EQ(cached(".amr").size(), 1u) << "only the sent voice's";
}

TEST_F(XHMessageTableViewControllerVoiceTest, WithoutALoginTheLoginScreenOpensAndTheRecordingIsDropped) {
  AppDataService::instance().setIsLogin(false);
  ui::HeldTouch finger;
  ASSERT_ACTS(finger.press(*hold));
  voice_test::settle(app);
  app.advance(1s);
  voice_test::settle(app);
  auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->topViewController());
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->shouldJoinGroupChat());
  EXPECT_FALSE(shownHUD());
  EXPECT_FALSE(screen->voiceRecordHelper()->hasRecorder()) << "the microphone does not stay on";
  EXPECT_TRUE(cached(".wav").empty());
  run(1s);
  EXPECT_FALSE(shownHUD()) << "no metering either";

  // The finger comes up later, on a button the login screen has covered: it ends a touch that never recorded.
  EXPECT_FALSE(screen->messageInputView()->isRecording());
  EXPECT_FALSE(finger.release().ok);
  voice_test::settle(app);
  app.advance(1s);
  EXPECT_TRUE(screen->voices.empty());
  EXPECT_TRUE(cached(".amr").empty());
}

}  // namespace
