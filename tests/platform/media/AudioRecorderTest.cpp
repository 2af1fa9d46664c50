/*
 * Checks the audio recorder against a simulated microphone set through the device profile and a
 * process clock that tests move forward by hand. SetUp puts the shared audio session into
 * PlayAndRecord and activates it first, since recording is refused otherwise. Recordings go into
 * the container's Library/Caches, and each test reads the written bytes back, through
 * readSoundInfo for header and duration and through samplesOf for raw 16-bit samples. Between them
 * the tests cover timing, tone amplitude, metering, file sources, duration limits, pauses, refused
 * settings, links out of the container and deletion.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
namespace media = platform::media;
using platform::MicrophoneSource;

namespace {

// Same little-endian field writer as the player test: the low `width` bytes of value, lowest
// first.
std::string recorderLe(uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A PCM WAV file of 16-bit samples.
std::string wavOf(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels) {
  // Casting to uint16_t keeps the two's-complement bits of negative samples, so -1 is written as
  // 0xFF 0xFF.
  std::string data;
  for (int16_t sample : samples) data += recorderLe(static_cast<uint16_t>(sample), 2);
  // Byte rate is rate times channels times 2 and block align channels times 2; 16000 Hz stereo
  // gives 64000 and 4.
  return "RIFF" + recorderLe(36 + data.size(), 4) + "WAVE" + "fmt " + recorderLe(16, 4) + recorderLe(1, 2) +
         recorderLe(channels, 2) + recorderLe(rate, 4) + recorderLe(rate * channels * 2, 4) +
         recorderLe(channels * 2, 2) + recorderLe(16, 2) + "data" + recorderLe(data.size(), 4) + data;
}

// The samples of a recording the recorder wrote (its header is always 44 bytes).
std::vector<int16_t> samplesOf(const std::string& file) {
  std::vector<int16_t> samples;
  // Starts past the 44-byte header and stops before a lone trailing byte.
  for (size_t at = 44; at + 1 < file.size(); at += 2) {
    // Joins low and high byte, then casts to int16_t to restore the sign: 0xFF 0xFF reads back as
    // -1.
    samples.push_back(
        static_cast<int16_t>(static_cast<unsigned char>(file[at]) | (static_cast<unsigned char>(file[at + 1]) << 8)));
  }
  return samples;
}

// 8000 Hz, linear PCM, 16 bits, one channel, the settings every test records with unless it tests
// refusal.
media::AudioRecorderSettings voiceSettings() { return {8000.0, media::AudioFormat::LinearPCM, 16, 1}; }

class AudioRecorderTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override {
    auto& session = media::AudioSession::sharedInstance();
    ASSERT_TRUE(session.setCategory(media::AudioSessionCategory::PlayAndRecord));
    ASSERT_TRUE(session.setActive(true));
  }

  // Replaces the microphone in the current device's profile; recorders created afterwards hear
  // this source.
  void hear(MicrophoneSource source) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.microphone = std::move(source); });
  }
  // A 440 Hz tone at `level` dB with no file path.
  static MicrophoneSource tone(double level) { return {MicrophoneSource::Kind::Tone, 440, level, ""}; }

  std::string path(const std::string& name) { return (app.container() / "Library/Caches" / name).string(); }

  // Gives -1 when the file cannot be read or its header cannot be parsed, so it stays distinct
  // from the 0 of an empty recording.
  double durationOf(const std::string& file) {
    auto bytes = platform::fs::readFile(file);
    if (!bytes) return -1;
    auto info = media::readSoundInfo(*bytes);
    return info ? info->duration : -1;
  }
};

TEST_F(AudioRecorderTest, RecordsTheSecondsTheClockMovesIntoAnOwnerOnlyWavFile) {
  hear(tone(-20));
  auto recorder = media::AudioRecorder::withPath(path("a.wav"), voiceSettings());
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->prepareToRecord());
  // prepareToRecord already leaves a valid WAV with no samples, so its duration reads 0.
  EXPECT_EQ(durationOf(path("a.wav")), 0);  // a whole, empty WAV file from the start
  ASSERT_TRUE(recorder->record());
  EXPECT_TRUE(recorder->isRecording());
  app.advance(2500ms);
  EXPECT_DOUBLE_EQ(recorder->currentTime(), 2.5);
  // Readable while it records, as far as it has come.
  recorder->updateMeters();
  EXPECT_DOUBLE_EQ(durationOf(path("a.wav")), 2.5);
  app.advance(100ms);
  recorder->stop();
  EXPECT_FALSE(recorder->isRecording());
  // stop puts currentTime back to 0.
  EXPECT_EQ(recorder->currentTime(), 0);

  const auto bytes = platform::fs::readFile(path("a.wav"));
  ASSERT_TRUE(bytes);
  auto info = media::readSoundInfo(*bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->sampleRate, 8000);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->bitsPerSample, 16);
  // 2.5 s plus the 0.1 s before stop.
  EXPECT_DOUBLE_EQ(info->duration, 2.6);
  struct stat status {};
  ASSERT_EQ(::stat(path("a.wav").c_str(), &status), 0);
  // Owner read and write only.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // The tone itself: 440 Hz at the level's amplitude.
  const auto samples = samplesOf(*bytes);
  // 2.6 s at 8000 samples per second is 20800 samples.
  ASSERT_EQ(samples.size(), 20800u);
  // The level sets the sine's RMS relative to full scale, so the peak amplitude is sqrt(2) times
  // that RMS: 32768 × 1.414 × 0.1 ≈ 4634 at -20 dB.
  const double amplitude = 32768 * std::sqrt(2.0) * std::pow(10, -20 / 20.0);
  // Early samples, one in the middle and the last, each within one step of the exact sine.
  for (size_t n : {1u, 5u, 1000u, 20799u}) {
    EXPECT_NEAR(samples[n], amplitude * std::sin(2 * M_PI * 440 * static_cast<double>(n) / 8000), 1) << n;
  }
}

TEST_F(AudioRecorderTest, MetersReadTheSoundSinceTheirLastReading) {
  struct Case {
    MicrophoneSource source;
    float average;
    float peak;
  } cases[] = {
      {tone(-20), -20, -16.99f},
      {tone(-6), -6, -2.99f},
      {{}, media::AudioRecorder::kMinimumPower, media::AudioRecorder::kMinimumPower},
  };
  for (const auto& c : cases) {
    hear(c.source);
    auto recorder = media::AudioRecorder::withPath(path("meter.wav"), voiceSettings());
    ASSERT_TRUE(recorder);
    // Before any recording the meters read the minimum.
    EXPECT_EQ(recorder->averagePowerForChannel(0), media::AudioRecorder::kMinimumPower);
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->record());
    app.advance(50ms);
    recorder->updateMeters();
    EXPECT_NEAR(recorder->averagePowerForChannel(0), c.average, 0.05) << c.source.toneLevel;
    EXPECT_NEAR(recorder->peakPowerForChannel(0), c.peak, 0.05) << c.source.toneLevel;
    // No sound since the last reading: the meters keep what they read.
    recorder->updateMeters();
    EXPECT_NEAR(recorder->averagePowerForChannel(0), c.average, 0.05);
    recorder->stop();
  }

  // Metering left off: even with a tone the meters stay at the minimum.
  hear(tone(-20));
  auto unmetered = media::AudioRecorder::withPath(path("plain.wav"), voiceSettings());
  ASSERT_TRUE(unmetered->record());
  app.advance(50ms);
  unmetered->updateMeters();
  EXPECT_EQ(unmetered->averagePowerForChannel(0), media::AudioRecorder::kMinimumPower);
}

TEST_F(AudioRecorderTest, AFileSourceIsHeardFromTheStartOfEachRecordingAtTheRecordersRate) {
  // Two channels at 16 kHz: the recorder hears their mix, every other frame.
  std::vector<int16_t> frames;
  for (int i = 0; i < 8000; ++i) {
    frames.push_back(static_cast<int16_t>(i));
    frames.push_back(static_cast<int16_t>(i + 2));
  }
  const auto file = (app.container() / "voice.wav").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(file, wavOf(frames, 16000, 2)));
  // No problem is reported for a usable file.
  ASSERT_EQ(media::microphoneFileProblem(file), std::nullopt);
  hear({MicrophoneSource::Kind::File, 440, -20, file});

  auto recorder = media::AudioRecorder::withPath(path("copy.wav"), voiceSettings());
  ASSERT_TRUE(recorder);
  for (int take = 0; take < 2; ++take) {
    ASSERT_TRUE(recorder->record());
    app.advance(1s);  // the file holds half a second; then the room is silent
    recorder->stop();
    const auto samples = samplesOf(*platform::fs::readFile(path("copy.wav")));
    // 1 s at 8 kHz is 8000 samples: 4000 from the half-second file, then 4000 of silence, and the
    // second take starts at the file's beginning again.
    ASSERT_EQ(samples.size(), 8000u);
    EXPECT_EQ(samples[0], 1);
    EXPECT_EQ(samples[1], 3);
    EXPECT_EQ(samples[3999], 7999);
    EXPECT_EQ(samples[4000], 0);
    EXPECT_EQ(samples[7999], 0);
  }
}

TEST_F(AudioRecorderTest, ARecordingForADurationEndsByItself) {
  hear(tone(-20));
  auto recorder = media::AudioRecorder::withPath(path("limit.wav"), voiceSettings());
  // The recording ends on its own at exactly 1000 ms and its time goes back to 0.
  ASSERT_TRUE(recorder->recordForDuration(1.0));
  app.advance(999ms);
  EXPECT_TRUE(recorder->isRecording());
  app.advance(1ms);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(recorder->currentTime(), 0);
  app.advance(5s);
  recorder->updateMeters();
  // The file keeps 1.0 s however long the clock runs on afterwards.
  EXPECT_DOUBLE_EQ(durationOf(path("limit.wav")), 1.0);
  // What is recorded next is a new recording over the file.
  ASSERT_TRUE(recorder->record());
  app.advance(250ms);
  recorder->stop();
  // The new recording replaces the old one rather than adding to it.
  EXPECT_DOUBLE_EQ(durationOf(path("limit.wav")), 0.25);
}

TEST_F(AudioRecorderTest, APauseStopsTheClockOfTheRecording) {
  hear(tone(-20));
  auto recorder = media::AudioRecorder::withPath(path("pause.wav"), voiceSettings());
  ASSERT_TRUE(recorder->recordForDuration(3));
  app.advance(1s);
  recorder->pause();
  EXPECT_FALSE(recorder->isRecording());
  // Ten paused seconds add nothing: time stays at 1.
  app.advance(10s);
  EXPECT_DOUBLE_EQ(recorder->currentTime(), 1);
  ASSERT_TRUE(recorder->record());
  app.advance(1500ms);
  EXPECT_DOUBLE_EQ(recorder->currentTime(), 2.5);
  // 2.5 s plus this second would be 3.5, but the 3 s limit ends the recording first.
  app.advance(1s);  // the duration counts recorded time only
  EXPECT_FALSE(recorder->isRecording());
  recorder->stop();
  EXPECT_DOUBLE_EQ(durationOf(path("pause.wav")), 3);
}

TEST_F(AudioRecorderTest, RecordingNeedsAnActiveRecordingSession) {
  auto recorder = media::AudioRecorder::withPath(path("s.wav"), voiceSettings());
  ASSERT_TRUE(recorder);
  auto& session = media::AudioSession::sharedInstance();
  ASSERT_TRUE(session.setCategory(media::AudioSessionCategory::Playback));
  // A Playback-only session refuses recording, and so does an inactive PlayAndRecord one.
  EXPECT_FALSE(recorder->record());
  ASSERT_TRUE(session.setCategory(media::AudioSessionCategory::PlayAndRecord));
  ASSERT_TRUE(session.setActive(false));
  EXPECT_FALSE(recorder->record());
  ASSERT_TRUE(session.setActive(true));
  EXPECT_TRUE(recorder->record());
}

TEST_F(AudioRecorderTest, RefusesWhatItCannotRecordAndAMicrophoneFileItCannotPlay) {
  struct Case {
    const char* name;
    media::AudioRecorderSettings settings;
  } cases[] = {
      {"a.caf", voiceSettings()},
      {"a.mp3", voiceSettings()},
      {"a.wav", {8000.0, media::AudioFormat::MPEG4AAC, 16, 1}},
      {"a.wav", {8000.0, media::AudioFormat::LinearPCM, 24, 1}},
      {"a.wav", {8000.0, media::AudioFormat::LinearPCM, 16, 3}},
      {"a.wav", {4000.0, media::AudioFormat::LinearPCM, 16, 1}},
      {"a.wav", {8000.5, media::AudioFormat::LinearPCM, 16, 1}},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(media::AudioRecorder::withPath(path(c.name), c.settings, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // The extension is matched without regard to case.
  EXPECT_TRUE(media::AudioRecorder::withPath(path("UPPER.WAV"), voiceSettings()));

  const auto notWav = (app.container() / "notes.txt").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(notWav, "not a sound"));
  const auto eightBitMono = (app.container() / "8bit.wav").string();
  // Four 8-bit mono samples; RIFF size 40 is 36 plus 4 data bytes. Such a file is accepted as a
  // microphone source.
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      eightBitMono, "RIFF" + recorderLe(40, 4) + "WAVE" + "fmt " + recorderLe(16, 4) + recorderLe(1, 2) +
                        recorderLe(1, 2) + recorderLe(8000, 4) + recorderLe(8000, 4) + recorderLe(1, 2) +
                        recorderLe(8, 2) + "data" + recorderLe(4, 4) + std::string("\x80\xff\x00\x80", 4)));
  const auto floats = (app.container() / "float.wav").string();
  // Format tag 3 (IEEE float) with 32-bit samples, which the recorder must refuse as a source.
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      floats, "RIFF" + recorderLe(44, 4) + "WAVE" + "fmt " + recorderLe(16, 4) + recorderLe(3, 2) + recorderLe(1, 2) +
                  recorderLe(8000, 4) + recorderLe(32000, 4) + recorderLe(4, 2) + recorderLe(32, 2) + "data" +
                  recorderLe(4, 4) + std::string(4, '\0')));
  // A missing file, a text file and a float WAV each give a problem, and withPath then fails with
  // an error naming that path.
  for (const auto& bad : {(app.container() / "missing.wav").string(), notWav, floats}) {
    EXPECT_TRUE(media::microphoneFileProblem(bad)) << bad;
    hear({MicrophoneSource::Kind::File, 440, -20, bad});
    std::string error;
    EXPECT_FALSE(media::AudioRecorder::withPath(path("a.wav"), voiceSettings(), &error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
  EXPECT_EQ(media::microphoneFileProblem(eightBitMono), std::nullopt);
}

// A recording is a file of the app's own, written where it enters, in the recorder: a link in its place, or in the
// place of its folder (Caches swapped for a link out of the container while the app runs), is kept aside with a
// console line and nothing is recorded through it; the file outside keeps its bytes, the folder outside stays
// empty.
TEST_F(AudioRecorderTest, NothingIsRecordedThroughALinkOutOfTheContainer) {
  hear(tone(-20));
  const auto caches = app.container() / "Library" / "Caches";
  // A sibling of the container, so anything written there has left the container.
  const auto outside = app.container().parent_path() / (app.container().filename().string() + "-outside");
  for (const bool folderLinked : {false, true}) {
    SCOPED_TRACE(folderLinked ? "Caches a link" : "the file a link");
    std::filesystem::remove_all(outside);
    std::filesystem::create_directories(outside);
    std::filesystem::remove_all(caches);
    // One run swaps Caches for a link to the outside folder; the other keeps Caches but makes
    // voice.wav a link to an outside file with known bytes.
    if (folderLinked) {
      std::filesystem::create_directory_symlink(outside, caches);
    } else {
      std::filesystem::create_directories(caches);
      ASSERT_TRUE(platform::fs::writeFileAtomically(outside / "theirs.wav", "their own"));
      std::filesystem::create_symlink(outside / "theirs.wav", caches / "voice.wav");
    }
    // Captures the console so the line about the set-aside item can be checked.
    app.process().console().startCapture();
    auto recorder = media::AudioRecorder::withPath(path("voice.wav"), voiceSettings());
    ASSERT_TRUE(recorder);

    // Its folder gone aside, the recording has nowhere to go; a file's place is taken by a new recording.
    ASSERT_EQ(recorder->record(), !folderLinked);
    app.advance(1s);
    recorder->stop();

    const auto lines = app.process().console().captured();
    app.process().console().stopCapture();
    const std::string said = folderLinked ? "container folder Library/Caches is not a folder; kept as Caches.damaged"
                                          : "the recording voice.wav is not a file; kept as voice.wav.damaged";
    // find == 0 means the captured line begins with the expected text.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(said) == 0; }))
        << ::testing::PrintToString(lines);
    std::vector<std::string> outsideNames;
    for (const auto& entry : std::filesystem::directory_iterator(outside)) {
      outsideNames.push_back(entry.path().filename().string());
    }
    // The outside folder must hold exactly what it held before recording.
    EXPECT_EQ(outsideNames, folderLinked ? std::vector<std::string>{} : std::vector<std::string>{"theirs.wav"});
    if (!folderLinked) {
      EXPECT_EQ(platform::fs::readFile(outside / "theirs.wav"), "their own");
      EXPECT_EQ(durationOf(path("voice.wav")), 1) << "recorded into a file of its own";
    }
  }
  // The outside folder lies beyond the container, so the test removes it itself.
  std::filesystem::remove_all(outside);
}

TEST_F(AudioRecorderTest, DeletingTheRecordingStopsItAndRemovesTheFile) {
  auto recorder = media::AudioRecorder::withPath(path("gone.wav"), voiceSettings());
  ASSERT_TRUE(recorder->record());
  app.advance(1s);
  // Deleting stops an active recording and removes its file.
  EXPECT_TRUE(recorder->deleteRecording());
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(platform::fs::exists(path("gone.wav")));
  // A folder that is not there: no file can be made, so nothing records.
  auto lost = media::AudioRecorder::withPath((app.container() / "no/such/folder/x.wav").string(), voiceSettings());
  // withPath succeeds for a missing folder, but prepareToRecord and record both fail.
  ASSERT_TRUE(lost);
  EXPECT_FALSE(lost->prepareToRecord());
  EXPECT_FALSE(lost->record());
}

}  // namespace
