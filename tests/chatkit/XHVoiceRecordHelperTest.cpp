#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/VoiceTestSupport.h"
#include "chatkit/XHVoiceCommonHelper.h"
#include "chatkit/XHVoiceRecordHelper.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/Application.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
namespace media = platform::media;

namespace {

// A chat screen's use of the recorder: a tone of -20 dB at the microphone, and what the owner hears, in order.
class XHVoiceRecordHelperTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override {
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.microphone = {platform::MicrophoneSource::Kind::Tone, 440, -20, ""};
    });
    helper->setPeakPowerForChannel([this](float level) { levels.push_back(level); });
    helper->setRecordProgress([this](float progress) { progress_.push_back(progress); });
    helper->setMaxTimeStopRecorderCompletion([this] { ++limitStops; });
  }

  std::string path(const std::string& name) { return (platform::fs::cachesDirectory() / name).string(); }

  // Prepares and starts a recording into `name` as the hold-to-talk button does.
  void begin(const std::string& name) {
    helper->prepareRecordingWithPath(path(name), [this] {
      ++prepared;
      helper->startRecordingWithStartRecorderCompletion([this] { ++started; });
      return true;
    });
    voice_test::settle(app);
  }

  // The meter timer's ticks, each let through the queue before the next.
  void ticks(int count) {
    for (int i = 0; i < count; ++i) {
      app.advance(50ms);
      voice_test::settle(app);
    }
  }

  std::string stop() {
    bool done = false;
    helper->stopRecordingWithStopRecorderCompletion([&] { done = true; });
    voice_test::settle(app);
    EXPECT_TRUE(done);
    return helper->recordDuration();
  }

  double durationOf(const std::string& file) {
    auto bytes = platform::fs::readFile(file);
    auto info = bytes ? media::readSoundInfo(*bytes) : std::nullopt;
    return info ? info->duration : -1;
  }

  std::shared_ptr<XHVoiceRecordHelper> helper = XHVoiceRecordHelper::create();
  std::vector<float> levels;
  std::vector<float> progress_;
  int limitStops = 0;
  int prepared = 0;
  int started = 0;
};

TEST_F(XHVoiceRecordHelperTest, StartsWithTheDefaults) {
  EXPECT_EQ(helper->maxRecordTime(), 60);
  EXPECT_EQ(helper->recordDuration(), "0");
  EXPECT_EQ(helper->recordPath(), "");
  EXPECT_FALSE(helper->hasRecorder());
  const auto settings = XHVoiceCommonHelper::getAudioRecorderSettingDict();
  EXPECT_EQ(settings, (media::AudioRecorderSettings{8000.0, media::AudioFormat::LinearPCM, 16, 1}));
}

TEST_F(XHVoiceRecordHelperTest, EveryTickReportsProgressAndTheLevelOnTheMainQueueInOrder) {
  begin("a.wav");
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(media::AudioSession::sharedInstance().category(), media::AudioSessionCategory::PlayAndRecord);
  EXPECT_TRUE(media::AudioSession::sharedInstance().isActive());
  EXPECT_EQ(helper->recordPath(), path("a.wav"));
  ticks(3);
  ASSERT_EQ(progress_.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(progress_[i], 0.05f * (i + 1) / 60) << i;
  ASSERT_EQ(levels.size(), 3u);
  // -20 dB on the meter: 10^(0.015 × -20).
  for (float level : levels) EXPECT_NEAR(level, std::pow(10.0, -0.3), 0.002);
  EXPECT_DOUBLE_EQ(helper->currentTimeInterval(), 0.15);

  // Silence reads the meter's floor, -160 dB: about 0.004.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.microphone = {}; });
  EXPECT_EQ(stop(), "0");
  levels.clear();
  begin("b.wav");
  ticks(1);
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_NEAR(levels[0], std::pow(10.0, 0.015 * -160), 1e-5);
}

TEST_F(XHVoiceRecordHelperTest, TheLimitStopsTheRecordingAtTheFirstTickPastItOnce) {
  begin("long.wav");
  ticks(1200);  // 60.00 s: not past the limit
  EXPECT_EQ(limitStops, 0);
  EXPECT_TRUE(helper->hasRecorder());
  ticks(1);
  EXPECT_EQ(limitStops, 1);
  EXPECT_FALSE(helper->hasRecorder());
  EXPECT_NEAR(progress_.back(), 60.05 / 60, 1e-6);
  ticks(20);  // the timer is gone with the recorder
  EXPECT_EQ(limitStops, 1);
  EXPECT_EQ(progress_.size(), 1201u);
  EXPECT_NEAR(durationOf(path("long.wav")), 60.05, 1e-9);
  // The chat screen's own stop follows the limit block: the duration comes from the file.
  EXPECT_EQ(stop(), "60");
}

TEST_F(XHVoiceRecordHelperTest, DurationsAreWholeSecondsRoundedHalfAwayFromZero) {
  struct Case {
    std::chrono::milliseconds length;
    const char* duration;
  } cases[] = {{59600ms, "60"}, {300ms, "0"}, {2500ms, "3"}, {400ms, "0"}, {1499ms, "1"}};
  for (const auto& c : cases) {
    begin("d.wav");
    app.advance(c.length);
    EXPECT_EQ(stop(), c.duration) << c.length.count();
  }
  // A file that cannot be read gives an empty duration.
  begin("e.wav");
  ASSERT_TRUE(platform::fs::removeItem(path("e.wav")));
  ASSERT_TRUE(platform::fs::createDirectories(path("e.wav")));
  EXPECT_EQ(stop(), "");
}

TEST_F(XHVoiceRecordHelperTest, ACancelStopsAndDeletesTheFile) {
  auto& application = ui::Application::shared();
  begin("c.wav");
  EXPECT_EQ(application.backgroundTaskCount(), 1u);
  ticks(10);
  ASSERT_TRUE(platform::fs::exists(path("c.wav")));
  std::vector<std::optional<std::string>> heard;
  helper->cancelledDeleteWithCompletion([&](std::optional<std::string> error) { heard.push_back(error); });
  voice_test::settle(app);
  EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_FALSE(platform::fs::exists(path("c.wav")));
  EXPECT_FALSE(helper->hasRecorder());
  EXPECT_EQ(application.backgroundTaskCount(), 0u);
  const size_t levelsBefore = levels.size();
  ticks(5);
  EXPECT_EQ(levels.size(), levelsBefore);

  // Nothing left to delete: no error either.
  helper->cancelledDeleteWithCompletion([&](std::optional<std::string> error) { heard.push_back(error); });
  voice_test::settle(app);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_FALSE(heard.back());
}

TEST_F(XHVoiceRecordHelperTest, AFingerLiftedBeforeThePreparationEndedDeletesWhatWasRecorded) {
  helper->prepareRecordingWithPath(path("early.wav"), [this] {
    ++prepared;
    return false;
  });
  voice_test::settle(app);
  EXPECT_EQ(prepared, 1);
  EXPECT_FALSE(platform::fs::exists(path("early.wav")));
  EXPECT_FALSE(helper->hasRecorder());
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 0u);
  ticks(3);
  EXPECT_TRUE(levels.empty());
}

TEST_F(XHVoiceRecordHelperTest, WithoutTheAudioSessionOrARecorderThePreparationEndsSilently) {
  media::AudioSession::sharedInstance().refuseChanges("a call is in progress");
  begin("refused.wav");
  EXPECT_EQ(prepared, 0);
  EXPECT_FALSE(helper->hasRecorder());
  media::AudioSession::sharedInstance().refuseChanges(std::nullopt);

  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.microphone = {platform::MicrophoneSource::Kind::File, 440, -20, path("no-such.wav")};
  });
  begin("unheard.wav");
  EXPECT_EQ(prepared, 0);
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 0u);

  // Not a WAV path: no recorder either.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.microphone = {}; });
  begin("voice.amr");
  EXPECT_EQ(prepared, 0);
}

TEST_F(XHVoiceRecordHelperTest, ARecorderLeftFromAnEarlierPreparationMakesWayForANewOne) {
  begin("first.wav");
  ticks(10);
  // Prepared again with nothing stopped in between: the new recording runs, the old file is left whole.
  begin("second.wav");
  EXPECT_EQ(prepared, 2);
  EXPECT_EQ(started, 2);
  ticks(4);
  EXPECT_NEAR(durationOf(path("first.wav")), 0.5, 1e-9);
  EXPECT_EQ(helper->recordPath(), path("second.wav"));
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 1u);
  EXPECT_EQ(stop(), "0");
  EXPECT_NEAR(durationOf(path("second.wav")), 0.2, 1e-9);
}

TEST_F(XHVoiceRecordHelperTest, TheLimitStopAndAStopFromTheMainThreadTakeTurns) {
  begin("race.wav");
  ticks(1200);
  // The tick past the limit and the owner's stop are queued together: the stop comes second and finds the
  // recording already stopped, with one limit report and a whole file.
  app.advance(50ms);
  bool stopped = false;
  helper->stopRecordingWithStopRecorderCompletion([&] { stopped = true; });
  voice_test::settle(app);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(limitStops, 1);
  EXPECT_EQ(helper->recordDuration(), "60");
  EXPECT_NEAR(durationOf(path("race.wav")), 60.05, 1e-9);

  // The other way round: the stop queued first, the tick finds no recorder.
  begin("race2.wav");
  ticks(1200);
  helper->stopRecordingWithStopRecorderCompletion([] {});
  app.advance(50ms);
  voice_test::settle(app);
  EXPECT_EQ(limitStops, 1);
  EXPECT_EQ(helper->recordDuration(), "60");
}

TEST_F(XHVoiceRecordHelperTest, APauseHoldsTheProgressReportsAndTheRecording) {
  begin("p.wav");
  ticks(2);
  int paused = 0;
  int resumed = 0;
  helper->pauseRecordingWithPauseRecorderCompletion([&] { ++paused; });
  voice_test::settle(app);
  EXPECT_EQ(paused, 1);
  ticks(4);
  EXPECT_EQ(progress_.size(), 2u);  // no progress while paused, while the levels go on
  EXPECT_EQ(levels.size(), 6u);
  helper->resumeRecordingWithResumeRecorderCompletion([&] { ++resumed; });
  voice_test::settle(app);
  EXPECT_EQ(resumed, 1);
  ticks(2);
  EXPECT_EQ(progress_.size(), 4u);
  EXPECT_FLOAT_EQ(progress_.back(), 0.2f / 60);
  stop();
  EXPECT_NEAR(durationOf(path("p.wav")), 0.2, 1e-9);
}

TEST_F(XHVoiceRecordHelperTest, TheBackgroundTaskRunsFromThePreparationToTheStopAndEndsWhenItExpires) {
  auto& application = ui::Application::shared();
  begin("bg.wav");
  EXPECT_EQ(application.backgroundTaskCount(), 1u);
  stop();
  EXPECT_EQ(application.backgroundTaskCount(), 0u);

  begin("bg2.wav");
  application.enterBackground();
  app.advance(std::chrono::seconds(static_cast<int>(ui::Application::kBackgroundTimeAllowed)));
  voice_test::settle(app);
  EXPECT_EQ(application.backgroundTaskCount(), 0u);
  stop();  // a task that is already over is not ended twice
  EXPECT_EQ(application.backgroundTaskCount(), 0u);
}

TEST_F(XHVoiceRecordHelperTest, AHelperLetGoOfWhileItRecordsStopsAndKeepsTheFile) {
  begin("dropped.wav");
  ticks(4);
  helper.reset();
  voice_test::settle(app);
  ticks(2);
  EXPECT_NEAR(durationOf(path("dropped.wav")), 0.2, 1e-9);
  EXPECT_EQ(ui::Application::shared().backgroundTaskCount(), 0u);
}

}  // namespace
