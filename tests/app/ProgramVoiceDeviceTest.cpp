/*
 * Tests of the microphone and proximity commands and of the device file's microphone entry. Each
 * test marks the guide as seen and starts the program, then checks what the commands print and
 * what the current device profile holds. The helpers build WAV bytes by hand: `le` writes each
 * field and `steadyWav` puts a 44-byte header before 4000 equal samples. The recording test drives
 * the recorder through the program's clock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ProgramFixture.h"
#include "chatkit/XHAudioPlayerHelper.h"
#include "chatkit/XHVoiceRecordHelper.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioPlayer.h"

namespace {

using velmo_app::Outcome;

// Writes the value's low `width` bytes, least significant first; for example, le(16000, 4) gives
// 0x80 0x3E 0x00 0x00, because 16000 is 0x3E80.
std::string le(uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// Half a second of a steady 8 kHz 16-bit mono sample value.
std::string steadyWav(int16_t value) {
  std::string data;
  for (int n = 0; n < 4000; ++n) data += le(static_cast<uint16_t>(value), 2);
  // The RIFF size is 36 plus the 8000 data bytes, so 8036. The byte rate is 16000, which is 8000
  // samples times 2 bytes, and the block align is 2. The header is 44 bytes, so the samples start
  // at byte 44.
  return "RIFF" + le(36 + data.size(), 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

// What the microphone hears and where the ear is, set from `velmo`'s commands and its device file.
class ProgramVoiceDeviceTest : public velmo_test::ProgramFixture {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = home / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Reads the profile again on each call, so it shows the source the latest command set.
  platform::MicrophoneSource heard() { return platform::Device::current().profile().microphone; }
};

TEST_F(ProgramVoiceDeviceTest, MicSetsWhatTheNextRecordingHears) {
  seenTheGuide();
  start();
  EXPECT_TRUE(shows(run("help"), "mic FILE|tone|silence"));
  EXPECT_EQ(heard().kind, platform::MicrophoneSource::Kind::Silence);
  EXPECT_TRUE(shows(run("mic tone"), "the microphone hears a 440 Hz tone at -20 dB"));
  EXPECT_EQ(heard().kind, platform::MicrophoneSource::Kind::Tone);
  EXPECT_TRUE(shows(run("mic silence"), "the microphone hears silence"));
  EXPECT_EQ(heard().kind, platform::MicrophoneSource::Kind::Silence);

  for (const char* bad : {"mic", "mic /no/such.wav"}) {
    run(bad, Outcome::Failed);
    EXPECT_TRUE(shows(err.str(), "cannot: ")) << bad;
  }
  run("mic " + write("notes.txt", "not a sound"), Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "no WAV file")) << err.str();

  // A recording made after `mic FILE` holds the file's sound.
  const std::string voice = write("voice.wav", steadyWav(1234));
  EXPECT_TRUE(shows(run("mic " + voice), voice));
  auto recorder = XHVoiceRecordHelper::create();
  const std::string path = (platform::fs::cachesDirectory() / "heard.wav").string();
  recorder->prepareRecordingWithPath(path, [&] {
    recorder->startRecordingWithStartRecorderCompletion(nullptr);
    return true;
  });
  // The recorder's queue starts the recording at the clock's time: let it before time moves on.
  program->wait(0);
  // Records for a quarter of a second, so the file holds samples past its header.
  program->wait(0.25);
  bool stopped = false;
  recorder->stopRecordingWithStopRecorderCompletion([&] { stopped = true; });
  // Stopping reports through its completion only once the clock moves, so `stopped` is set after
  // this wait.
  program->wait(0.1);
  ASSERT_TRUE(stopped);
  const auto bytes = platform::fs::readFile(path);
  ASSERT_TRUE(bytes);
  ASSERT_GT(bytes->size(), 46u);
  // Byte 44 is the first sample: 1234 in little-endian order, taken from the file set by `mic`.
  EXPECT_EQ(bytes->substr(44, 2), le(1234, 2));
}

TEST_F(ProgramVoiceDeviceTest, TheEarAtTheSensorMovesAVoiceMessageToTheEarpiece) {
  seenTheGuide();
  start();
  EXPECT_TRUE(shows(run("help"), "proximity near|far"));
  run("proximity close", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: say proximity near or proximity far\n");
  // Nothing plays: the sensor is off and the sound stays on the loudspeaker.
  EXPECT_EQ(run("proximity near"), "proximity near: sound from the loudspeaker\n");
  run("proximity far");

  // While this message plays, `proximity` chooses the earpiece or the loudspeaker.
  XHAudioPlayerHelper::shareInstance().playAudioWithFileName(write("message.wav", steadyWav(0)));
  EXPECT_EQ(run("proximity near"), "proximity near: sound from the earpiece\n");
  EXPECT_EQ(run("proximity far"), "proximity far: sound from the loudspeaker\n");
}

TEST_F(ProgramVoiceDeviceTest, TheDeviceFilesMicrophoneFileIsNamedFromItsFolder) {
  std::filesystem::create_directories(home / "device" / "sounds");
  write("device/sounds/hello.wav", steadyWav(5));
  write("device/phone.json", R"({"microphone": {"file": "sounds/hello.wav"}, "proximity": "far"})");
  seenTheGuide();
  auto o = options();
  o.deviceFile = home / "device" / "phone.json";
  start(o);
  EXPECT_EQ(heard().kind, platform::MicrophoneSource::Kind::File);
  // The file's relative path is read from the device file's folder and normalised, not from the
  // home folder.
  EXPECT_EQ(heard().file, (home / "device" / "sounds" / "hello.wav").lexically_normal().string());
}

}  // namespace
