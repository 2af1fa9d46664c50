/*
 * Drives the shared audio player helper with a delegate that logs each begin, stop and pause
 * report. WAV files play at once; other files are first converted on a background queue into a WAV
 * copy in Caches, which the tests count by its -MySound.wav ending and expect gone once playback
 * ends or is replaced. Between steps the tests advance the manual clock and settle the queues, and
 * they also check how the proximity sensor moves the sound between speaker and earpiece.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chatkit/VoiceTestSupport.h"
#include "chatkit/XHAudioPlayerHelper.h"
#include "core/chat/VoiceConverter.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioSession.h"
#include "support/TestProcess.h"
#include "support/TestSounds.h"

using namespace std::chrono_literals;
namespace media = platform::media;

namespace {

// A chat screen as the player's delegate: what it heard, in order, and whether a player came with it.
class Listener : public XHAudioPlayerHelperDelegate {
 public:
  void didAudioPlayerBeginPlay(const std::shared_ptr<media::AudioPlayer>& player) override { note("begin", player); }
  void didAudioPlayerStopPlay(const std::shared_ptr<media::AudioPlayer>& player) override { note("stop", player); }
  void didAudioPlayerPausePlay(const std::shared_ptr<media::AudioPlayer>& player) override { note("pause", player); }
  std::vector<std::string> heard;

 private:
  // A report that comes without a player is logged with (none), which marks a file that could not
  // be played.
  void note(const std::string& event, const std::shared_ptr<media::AudioPlayer>& player) {
    heard.push_back(player ? event : event + "(none)");
  }
};

class XHAudioPlayerHelperTest : public velmo_test::ProcessTest {
 protected:
  // The helper is one shared instance, so each test binds it to a fresh listener; the one-second
  // AMR file is converted from a tone, the converter answering 0 when it succeeds.
  void SetUp() override {
    listener = std::make_shared<Listener>();
    helper().setPlayDelegate(listener);
    wav2s = voice_test::writeFile(app, "two.wav", velmo_test::toneWav(2));
    const auto wav1s = voice_test::writeFile(app, "one.wav", velmo_test::toneWav(1));
    amr1s = (app.container() / "one.amr").string();
    ASSERT_EQ(VoiceConverter::wavToAmr(wav1s, amr1s), 0);
  }

  XHAudioPlayerHelper& helper() { return XHAudioPlayerHelper::shareInstance(); }
  platform::Device& device() { return platform::Device::current(); }
  // The WAV copies of played files waiting in Caches.
  size_t copies() {
    size_t count = 0;
    for (const auto& name :
         platform::fs::contentsOfDirectory(platform::fs::cachesDirectory()).value_or(std::vector<std::string>{})) {
      count += name.ends_with("-MySound.wav");
    }
    return count;
  }

  std::shared_ptr<Listener> listener;
  std::string wav2s;
  std::string amr1s;
};

TEST_F(XHAudioPlayerHelperTest, AWavFilePlaysToItsEndAndTheStopIsHeardTwice) {
  helper().managerAudioWithFileName(wav2s, true);
  EXPECT_TRUE(helper().isPlaying());
  EXPECT_EQ(helper().playingFileName(), wav2s);
  EXPECT_EQ(copies(), 0u);
  // Proximity monitoring and the Playback category hold while the file plays.
  EXPECT_TRUE(device().isProximityMonitoringEnabled());
  EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::AudioSessionCategory::Playback);
  // Two seconds run the tone to its end.
  app.advance(2s);
  EXPECT_FALSE(helper().isPlaying());
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "stop", "stop"}));
  EXPECT_EQ(helper().playingFileName(), "");
  EXPECT_FALSE(device().isProximityMonitoringEnabled());
  EXPECT_TRUE(helper().player());  // kept after the stop
}

TEST_F(XHAudioPlayerHelperTest, AnAmrFileIsPlayedFromAWavCopyThatGoesWhenPlaybackIsOver) {
  helper().playAudioWithFileName(amr1s);
  // The copy is made on the voice queue: nothing plays, and nothing is heard, until it is ready.
  EXPECT_TRUE(helper().isConverting());
  EXPECT_FALSE(helper().isPlaying());
  EXPECT_TRUE(listener->heard.empty());
  // Settling lets the queued conversion finish so playback can start.
  voice_test::settle(app);
  EXPECT_FALSE(helper().isConverting());
  EXPECT_TRUE(helper().isPlaying());
  EXPECT_EQ(copies(), 1u);
  const std::string copy = helper().playbackCopyPath();
  EXPECT_TRUE(platform::fs::exists(copy));
  EXPECT_EQ(helper().playingFileName(), amr1s);  // the caller's path, not the copy's
  ASSERT_TRUE(helper().player());
  // The copy plays as long as the one-second tone it came from.
  EXPECT_DOUBLE_EQ(helper().player()->duration(), 1.0);
  app.advance(1s);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "stop", "stop"}));
  EXPECT_FALSE(platform::fs::exists(copy));
  EXPECT_EQ(copies(), 0u);

  // Played again after its end: converted again, into a copy of its own.
  app.advance(5ms);
  helper().playAudioWithFileName(amr1s);
  voice_test::settle(app);
  // A new path shows the deleted copy was not reused.
  EXPECT_NE(helper().playbackCopyPath(), copy);
  helper().stopAudio();
  EXPECT_EQ(copies(), 0u);
}

TEST_F(XHAudioPlayerHelperTest, TheSamePathResumesWithoutASecondConversion) {
  helper().playAudioWithFileName(amr1s);
  voice_test::settle(app);
  app.advance(300ms);
  helper().playAudioWithFileName(amr1s);  // a second tap while it plays
  EXPECT_EQ(copies(), 1u);
  helper().managerAudioWithFileName(amr1s, false);
  EXPECT_FALSE(helper().isPlaying());
  app.advance(10s);
  helper().playAudioWithFileName(amr1s);
  // Trace: 300 ms play, the second tap leaves it playing and reports begin again, the pause holds
  // the position at 0.3 through ten idle seconds, and resuming needs no new copy; 700 ms more
  // finish the one-second file, giving the two stops.
  EXPECT_DOUBLE_EQ(helper().player()->currentTime(), 0.3);
  EXPECT_EQ(copies(), 1u);
  app.advance(700ms);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "begin", "pause", "begin", "stop", "stop"}));
}

TEST_F(XHAudioPlayerHelperTest, AnotherFileStopsTheFirstWithoutAStopReport) {
  helper().playAudioWithFileName(amr1s);
  voice_test::settle(app);
  const std::string firstCopy = helper().playbackCopyPath();
  auto first = helper().player();
  app.advance(200ms);
  helper().playAudioWithFileName(wav2s);
  // The first player is stopped and its copy deleted, yet the listener hears only a second begin.
  EXPECT_FALSE(first->isPlaying());
  EXPECT_NE(helper().player(), first);
  EXPECT_FALSE(platform::fs::exists(firstCopy));
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "begin"}));
  EXPECT_EQ(helper().playingFileName(), wav2s);
}

TEST_F(XHAudioPlayerHelperTest, TheExtensionAloneDecidesWhetherAFileIsConverted) {
  struct Case {
    std::string name;
    std::string bytes;
    size_t copiesWhilePlaying;
  } cases[] = {
      {"caps.WAV", velmo_test::toneWav(1), 0},
      {"mixed.wAv", velmo_test::toneWav(1), 0},
      {"voice.amr", *platform::fs::readFile(amr1s), 1},
      {"noextension", *platform::fs::readFile(amr1s), 1},
  };
  // WAV is matched in any letter case and plays directly; a name with no extension is converted
  // like AMR, leaving one copy while it plays.
  for (const auto& c : cases) {
    const std::string path = voice_test::writeFile(app, c.name, c.bytes);
    helper().playAudioWithFileName(path);
    voice_test::settle(app);
    EXPECT_TRUE(helper().isPlaying()) << c.name;
    EXPECT_EQ(copies(), c.copiesWhilePlaying) << c.name;
    helper().stopAudio();
  }
}

TEST_F(XHAudioPlayerHelperTest, WhatCannotBePlayedIsReportedAsAStopAndForgotten) {
  helper().playAudioWithFileName(wav2s);
  app.advance(100ms);
  // The .amr name sends these bytes to conversion, which fails after settling: the failure is
  // reported as a stop without a player and the earlier player is dropped.
  const std::string notAmr = voice_test::writeFile(app, "bad.amr", "#!AMX\nnothing");
  helper().playAudioWithFileName(notAmr);
  voice_test::settle(app);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "stop(none)"}));
  EXPECT_FALSE(helper().player());
  EXPECT_EQ(copies(), 0u);
  // Nothing is left to resume: the first file plays afresh.
  helper().playAudioWithFileName(wav2s);
  EXPECT_TRUE(helper().isPlaying());

  const std::string damaged = voice_test::writeFile(app, "damaged.wav", "RIFF....WAVEjunk");
  // A damaged WAV is reported at once, with no settling, since its extension means no conversion.
  helper().playAudioWithFileName(damaged);
  EXPECT_EQ(listener->heard.back(), "stop(none)");
  EXPECT_EQ(helper().playingFileName(), "");
  // An empty path adds no report: the four stay begin, stop(none), begin, stop(none).
  helper().playAudioWithFileName("");
  EXPECT_EQ(listener->heard.size(), 4u);
}

// A tap that comes while a copy is being made decides what plays: a stop, a pause or another file wins over the
// copy, which is thrown away; the same file asked for again waits for the copy already on its way.
TEST_F(XHAudioPlayerHelperTest, WhatIsAskedWhileTheCopyIsMadeWins) {
  // Each case names what happens between the request and the settle, then what the listener hears,
  // whether something plays and for how long.
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::vector<std::string> heard;
    bool playing;
    double duration;  // of what plays
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, {"begin"}, true, 1.0},
      {"a stop", [this] { helper().stopAudio(); }, {"stop(none)"}, false, 0},
      {"a pause", [this] { helper().managerAudioWithFileName(amr1s, false); }, {}, false, 0},
      {"another file", [this] { helper().playAudioWithFileName(wav2s); }, {"begin"}, true, 2.0},
      {"the same file again", [this] { helper().playAudioWithFileName(amr1s); }, {"begin"}, true, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    listener->heard.clear();
    helper().playAudioWithFileName(amr1s);
    c.meanwhile();
    voice_test::settle(app);
    EXPECT_EQ(listener->heard, c.heard);
    EXPECT_EQ(helper().isPlaying(), c.playing);
    if (c.playing) {
      EXPECT_DOUBLE_EQ(helper().player()->duration(), c.duration);
    }
    // Only the converted one-second AMR leaves a copy, and only while it plays.
    EXPECT_EQ(copies(), c.playing && c.duration == 1.0 ? 1u : 0u) << "no copy is left behind";
    EXPECT_FALSE(helper().isConverting());
    // Clearing and restoring the delegate stops whatever plays without a report, so the next case
    // starts silent with an empty log.
    helper().setPlayDelegate(nullptr);
    helper().setPlayDelegate(listener);
    app.advance(5ms);  // the next copy gets a name of its own
  }
  // After a pause that came first, the file plays afresh when asked again.
  listener->heard.clear();
  // The pause lands while the copy is still being made; the repeated request still yields exactly
  // one begin once settled.
  helper().playAudioWithFileName(amr1s);
  helper().managerAudioWithFileName(amr1s, false);
  helper().playAudioWithFileName(amr1s);
  voice_test::settle(app);
  EXPECT_EQ(listener->heard, std::vector<std::string>{"begin"});
  EXPECT_TRUE(helper().isPlaying());
}

TEST(XHAudioPlayerHelperEnd, AProcessThatEndsWhileACopyIsMadeLeavesQuietly) {
  auto app = std::make_unique<velmo_test::TestProcess>();
  const auto wav = voice_test::writeFile(*app, "one.wav", velmo_test::toneWav(1));
  const auto amr = (app->container() / "one.amr").string();
  ASSERT_EQ(VoiceConverter::wavToAmr(wav, amr), 0);
  XHAudioPlayerHelper::shareInstance().playAudioWithFileName(amr);
  // Destroying the process with the conversion still queued must end the test without a crash, a
  // hang or a failure.
  app.reset();
}

TEST_F(XHAudioPlayerHelperTest, LettingGoOfTheDelegateStopsPlaybackUnheard) {
  helper().playAudioWithFileName(wav2s);
  helper().setPlayDelegate(listener);  // the same delegate again: nothing happens
  EXPECT_TRUE(helper().isPlaying());
  helper().setPlayDelegate(nullptr);
  EXPECT_FALSE(helper().isPlaying());
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin"}));
  // Stopping also clears the index path set for the feed list.
  helper().setPlayingIndexPathInFeedList(ui::IndexPath{0, 3});
  helper().stopAudio();
  EXPECT_FALSE(helper().playingIndexPathInFeedList());
}

TEST_F(XHAudioPlayerHelperTest, TheEarMovesTheSoundToTheEarpieceWhilePlaying) {
  auto& session = media::AudioSession::sharedInstance();
  // Each change of the proximity reading is followed by a main-queue run so the helper sees it
  // before the checks.
  auto near = [&](bool on) {
    device().updateProfile([on](platform::DeviceProfile& p) { p.proximityNear = on; });
    app.runUntilIdle();
  };
  helper().playAudioWithFileName(wav2s);
  near(true);
  // Near the ear the session switches to play-and-record routed to the receiver; away again, it
  // returns to Playback.
  EXPECT_EQ(session.category(), media::AudioSessionCategory::PlayAndRecord);
  EXPECT_EQ(session.outputRoute(), media::AudioOutputRoute::Receiver);
  near(false);
  EXPECT_EQ(session.category(), media::AudioSessionCategory::Playback);
  EXPECT_TRUE(device().isProximityMonitoringEnabled());  // still playing

  // At the ear when it ends: the stop turns the sensor off, and with it the sound goes back to the speaker.
  near(true);
  // Two seconds run the tone to its end while the ear is still near.
  app.advance(2s);
  EXPECT_FALSE(device().isProximityMonitoringEnabled());
  EXPECT_EQ(session.category(), media::AudioSessionCategory::Playback);
  // Nothing plays: the ear changes nothing.
  near(false);
  near(true);
  EXPECT_EQ(session.category(), media::AudioSessionCategory::Playback);
}

TEST(XHAudioPlayerHelperSensor, ADeviceWithoutTheSensorPlaysOnTheSpeaker) {
  velmo_test::TestProcess app;
  // Without a sensor, a near reading must neither enable monitoring nor move the sound off
  // Playback.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
    p.hasProximitySensor = false;
    p.proximityNear = true;
  });
  auto& helper = XHAudioPlayerHelper::shareInstance();
  helper.playAudioWithFileName(voice_test::writeFile(app, "a.wav", velmo_test::toneWav(1)));
  app.runUntilIdle();
  EXPECT_FALSE(platform::Device::current().isProximityMonitoringEnabled());
  EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::AudioSessionCategory::Playback);
}

}  // namespace
