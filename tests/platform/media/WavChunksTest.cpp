// The one walk over a WAV file's chunks that the player and the voice converter share, over bytes in memory and
// over an open file alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/media/AudioPlayer.h"
#include "platform/media/WavChunks.h"

namespace media = platform::media;

namespace {

std::string wavLe(uint64_t value, int width) {
  std::string out;
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string format(size_t size) {
  return wavLe(1, 2) + wavLe(1, 2) + wavLe(8000, 4) + wavLe(16000, 4) + wavLe(2, 2) + wavLe(16, 2) +
         std::string(size - 16, '\0');
}

struct Seen {
  std::string id;
  uint32_t size;
  uint64_t offset;
  bool held;
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* out) {
    *out << '"' << s.id << "\" " << s.size << " at " << s.offset << (s.held ? "" : " (past the end)");
  }
};

std::vector<Seen> walk(media::WavChunkReader reader) {
  std::vector<Seen> seen;
  while (auto chunk = reader.next()) seen.push_back({chunk->id, chunk->size, chunk->offset, reader.holds(*chunk)});
  return seen;
}

TEST(WavChunkReader, StepsOverEachChunkByItsDeclaredSizeAndPadByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Seen> chunks;
  };
  const std::string riff = "RIFF" + wavLe(0, 4) + "WAVE";
  const Case cases[] = {
      {"a format chunk of 18 bytes",
       riff + "fmt " + wavLe(18, 4) + format(18) + "data" + wavLe(4, 4) + "abcd",
       {{"fmt ", 18, 20, true}, {"data", 4, 46, true}}},
      {"an odd chunk and its pad byte",
       riff + "LIST" + wavLe(3, 4) + "abc" + '\0' + "data" + wavLe(2, 4) + "xy",
       {{"LIST", 3, 20, true}, {"data", 2, 32, true}}},
      {"an odd last chunk without its pad byte", riff + "data" + wavLe(3, 4) + "abc", {{"data", 3, 20, true}}},
      {"a size past the end, read unsigned",
       riff + "junk" + wavLe(0xFFFFFFF8, 4) + "data" + wavLe(0, 4),
       {{"junk", 0xFFFFFFF8, 20, false}}},
      {"a header cut short", riff + "fmt " + wavLe(16, 4) + format(16) + "dat", {{"fmt ", 16, 20, true}}},
      {"less than the RIFF header", riff.substr(0, 10), {}},
      {"a chunk longer than what is left", riff + "data" + wavLe(10, 4) + "abc", {{"data", 10, 20, false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(walk(media::WavChunkReader::overBytes(c.bytes)), c.chunks) << c.name;
    std::string copy = c.bytes;
    std::FILE* file = ::fmemopen(copy.data(), copy.size(), "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(walk(media::WavChunkReader::overFile(file, copy.size())), c.chunks) << c.name;
    std::fclose(file);
  }
}

TEST(WavChunkReader, ReadsTheFormatWithinItsChunk) {
  const std::string bytes = "RIFF" + wavLe(0, 4) + "WAVE" + "fmt " + wavLe(18, 4) + format(18) + "fmt " + wavLe(14, 4) +
                            format(16) + "fmt " + wavLe(16, 4) + format(16).substr(0, 10);
  auto reader = media::WavChunkReader::overBytes(bytes);
  auto chunk = reader.next();
  ASSERT_TRUE(chunk);
  const auto pcm = reader.format(*chunk);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->formatTag, 1);
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_EQ(pcm->sampleRate, 8000u);
  EXPECT_EQ(pcm->byteRate, 16000u);
  EXPECT_EQ(pcm->blockAlign, 2);
  EXPECT_EQ(pcm->bitsPerSample, 16);
  chunk = reader.next();  // declares fewer bytes than a PCM description
  ASSERT_TRUE(chunk);
  EXPECT_FALSE(reader.format(*chunk));
  chunk = reader.next();  // the bytes end inside it
  ASSERT_TRUE(chunk);
  EXPECT_FALSE(reader.format(*chunk));
}

TEST(SoundInfo, WavFilesWithLongerFormatsAndPaddedChunks) {
  const std::string data = "data" + wavLe(8000, 4) + std::string(8000, '\0');
  const std::string file =
      "RIFF" + wavLe(0, 4) + "WAVE" + "fmt " + wavLe(18, 4) + format(18) + "LIST" + wavLe(5, 4) + "abcde" + '\0' + data;
  const auto info = media::readSoundInfo(file);
  ASSERT_TRUE(info);
  EXPECT_NEAR(info->duration, 0.5, 1e-9);
  EXPECT_EQ(info->channels, 1);
}

}  // namespace
