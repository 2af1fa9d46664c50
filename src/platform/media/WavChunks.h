// The chunks of a RIFF/WAVE file, for every reader of WAV files in the app (the player's header reading and the
// voice converter), so that all of them agree on where a chunk ends. Sizes are read as the unsigned numbers the
// format declares, and an odd-sized chunk is followed by its pad byte. Any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::media {

struct WavChunk {
  std::string id;       // four characters, "fmt ", "data", ...
  uint32_t size = 0;    // as declared
  uint64_t offset = 0;  // of the chunk's first byte after its 8-byte header
  // Where the next chunk's header starts.
  uint64_t end() const { return offset + size + (size & 1); }
};

// The PCM description at the start of a format chunk.
struct WavFormat {
  uint16_t formatTag = 0;  // 1 for linear PCM
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

// Walks the chunks after the 12-byte RIFF header, one header at a time; it neither checks that header nor reads
// whole chunks, so a file need not be held in memory. Owns nothing of what it reads.
class WavChunkReader {
 public:
  // Reads up to `count` bytes at `offset` into `into`; answers how many it could read.
  using ReadAt = std::function<size_t(uint64_t offset, char* into, size_t count)>;

  WavChunkReader(ReadAt read, uint64_t size) : read_(std::move(read)), size_(size) {}
  // Over bytes in memory, which must outlive the reader.
  static WavChunkReader overBytes(std::string_view bytes);
  // Over an open file of `size` bytes; the reader moves the file's position as it reads.
  static WavChunkReader overFile(std::FILE* file, uint64_t size);

  // The chunk after the one returned last (the first after the RIFF header at first); none once less than a
  // chunk header is left. Each call moves on by the last chunk's declared size, so a walk over n bytes takes
  // at most n / 8 steps whatever the sizes say.
  std::optional<WavChunk> next();
  // Whether the chunk's declared body lies within the bytes.
  bool holds(const WavChunk& chunk) const { return chunk.offset <= size_ && chunk.size <= size_ - chunk.offset; }
  // The PCM description of a format chunk; none when its declared size or the bytes are shorter than one.
  std::optional<WavFormat> format(const WavChunk& chunk) const;

 private:
  ReadAt read_;
  uint64_t size_;
  uint64_t at_ = 12;
};

}  // namespace platform::media
