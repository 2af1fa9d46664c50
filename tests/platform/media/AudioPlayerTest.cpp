/*
 * Checks sound header parsing and the audio player against a process clock that each test moves
 * forward by hand. Test sounds are PCM WAV bytes built in memory by a small helper, so every
 * duration follows from the data size. readSoundInfo is run on the bundled sound, on built WAVs
 * and on cut or foreign inputs, each of which must fail with a reason. The player tests step the
 * clock to exact millisecond edges to pin down when playing ends, how pause, stop and a repeated
 * play move currentTime, and that the finish callback may drop the player's last owner.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioPlayer.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
namespace media = platform::media;

namespace {

// Emits the lowest `width` bytes of value, least significant first, as WAV header fields are
// stored; le(16000, 4) gives 0x80 0x3E 0x00 0x00, and any higher bytes are dropped.
std::string le(uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A PCM WAV of `seconds` at 8 kHz, 16-bit mono.
std::string wav(double seconds) {
  // Sample count is truncated to whole samples at 8000 per second, two bytes each: 1.5 s gives
  // 12000 samples, 24000 bytes.
  const uint32_t data = static_cast<uint32_t>(seconds * 8000) * 2;
  // The RIFF size is 36 plus the data because the 44-byte header less the 8 bytes of "RIFF" and
  // the size field is 36; the fmt fields are PCM, 1 channel, 8000 Hz, byte rate 16000, block align
  // 2, 16 bits.
  return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
         le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

TEST(SoundInfo, HeadersOfTheBundledSoundAndOfWavFiles) {
  velmo_test::TestProcess app;
  const auto path = platform::Bundle::main().pathForResource("Pushin", "caf");
  ASSERT_TRUE(path);
  auto info = media::readSoundInfo(*platform::fs::readFile(*path));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->sampleRate, 8000);
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->bitsPerSample, 16);
  EXPECT_NEAR(info->duration, 0.4, 1e-9);

  info = media::readSoundInfo(wav(1.5));
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->duration, 1.5, 1e-9);

  const std::string good = wav(0.5);
  // Empty input, a bare tag, a header cut inside its fmt chunk, text of another format, and a full
  // header whose data chunk claims 8000 bytes with none behind it.
  for (const std::string& bad : {std::string(), std::string("caff"), good.substr(0, 30), std::string("#!AMR\n12345"),
                                 good.substr(0, 44) /* no samples: the data chunk claims more than there is */}) {
    std::string why;
    EXPECT_FALSE(media::readSoundInfo(bad, &why)) << bad.size();
    EXPECT_FALSE(why.empty());
  }
}

TEST(AudioPlayer, PlaysForTheSoundsDurationOnTheProcessClock) {
  velmo_test::TestProcess app;
  std::string error;
  EXPECT_FALSE(media::AudioPlayer::withContentsOfFile("/no/such.caf", &error));
  EXPECT_FALSE(error.empty());

  auto player = media::AudioPlayer::withContentsOfFile(*platform::Bundle::main().pathForResource("Pushin", "caf"));
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->prepareToPlay());
  EXPECT_TRUE(player->play());
  EXPECT_TRUE(player->isPlaying());
  // The bundled sound lasts 0.4 s, so it still plays at 399 ms and stops on the 400th.
  app.advance(399ms);
  EXPECT_TRUE(player->isPlaying());
  app.advance(1ms);
  EXPECT_FALSE(player->isPlaying());
  player->play();
  player->stop();
  EXPECT_FALSE(player->isPlaying());
  // plays() counts each start, including the one stopped at once.
  EXPECT_EQ(player->plays(), 2);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; a failed write shows up in the caller's ASSERT_TRUE(player).
std::string writeWav(velmo_test::TestProcess& app, const std::string& name, double seconds) {
  const auto path = app.container() / name;
  EXPECT_TRUE(platform::fs::writeFileAtomically(path, wav(seconds)));
  return path.string();
}

TEST(AudioPlayer, PausingHoldsTheTimeAndPlayGoesOnFromThere) {
  velmo_test::TestProcess app;
  auto player = media::AudioPlayer::withContentsOfFile(writeWav(app, "two.wav", 2));
  ASSERT_TRUE(player);
  int finished = 0;
  player->setDidFinishPlaying([&](media::AudioPlayer&, bool successfully) {
    EXPECT_TRUE(successfully);
    ++finished;
  });
  player->play();
  app.advance(500ms);
  EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
  player->pause();
  app.advance(10s);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
  EXPECT_EQ(finished, 0);

  player->play();
  // Time keeps running from 0.5, so 1499 ms later it reads 1.999 and the last millisecond reaches
  // the 2 s end.
  player->play();  // again while it plays: it does not start over
  app.advance(1499ms);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->currentTime(), 1.999, 1e-9);
  app.advance(1ms);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(finished, 1);
  // On a natural end the finish block runs once and the time goes back to 0.
  EXPECT_EQ(player->currentTime(), 0);

  // Stopped, it keeps its time and tells nobody; played again after its end, it starts from the beginning.
  player->play();
  app.advance(300ms);
  player->stop();
  EXPECT_DOUBLE_EQ(player->currentTime(), 0.3);
  app.advance(5s);
  EXPECT_EQ(finished, 1);
}

TEST(AudioPlayer, TheFinishBlockMayLetGoOfThePlayer) {
  velmo_test::TestProcess app;
  auto player = media::AudioPlayer::withContentsOfFile(writeWav(app, "short.wav", 0.25));
  ASSERT_TRUE(player);
  bool told = false;
  player->setDidFinishPlaying([&](media::AudioPlayer& ended, bool) {
    EXPECT_EQ(&ended, player.get());
    // Drops the test's only reference to the player from inside its own finish call; the test
    // expects this to complete and leave the pointer empty.
    player.reset();
    told = true;
  });
  player->play();
  app.advance(250ms);
  EXPECT_TRUE(told);
  EXPECT_FALSE(player);
}

}  // namespace
