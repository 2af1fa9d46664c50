/*
 * Walks RIFF chunk headers through a positioned read callback, over memory or an open file. next
 * reads an 8-byte header at the current position and moves past the body and its pad byte.
 */
#include "platform/media/WavChunks.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::media {

namespace {

// Builds the value from the highest byte down; bytes 10 27 00 00 with width 4 give 0x2710, which
// is 10000.
uint32_t littleEndian(const char* bytes, size_t width) {
  uint32_t value = 0;
  for (size_t i = width; i > 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i - 1]);
  return value;
}

}  // namespace

WavChunkReader WavChunkReader::overBytes(std::string_view bytes) {
  return WavChunkReader(
      [bytes](uint64_t offset, char* into, size_t count) -> size_t {
        if (offset >= bytes.size()) return 0;
        const size_t n = std::min<uint64_t>(count, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, n);
        return n;
      },
      bytes.size());
}

WavChunkReader WavChunkReader::overFile(std::FILE* file, uint64_t size) {
  return WavChunkReader(
      [file](uint64_t offset, char* into, size_t count) -> size_t {
        // An offset too large for a signed off_t, or a failed seek, reads nothing, which callers
        // take as a short read.
        if (offset > static_cast<uint64_t>(INT64_MAX) || ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
          return 0;
        }
        return std::fread(into, 1, count, file);
      },
      size);
}

std::optional<WavChunk> WavChunkReader::next() {
  // Tested as at_ > size_ first so the subtraction cannot wrap; at_ passes size_ once a chunk
  // declares more than remains.
  if (at_ > size_ || size_ - at_ < 8) return std::nullopt;
  char header[8];
  if (read_(at_, header, sizeof header) != sizeof header) return std::nullopt;
  WavChunk chunk;
  chunk.id.assign(header, 4);
  chunk.size = littleEndian(header + 4, 4);
  chunk.offset = at_ + 8;
  // Moves on even when the body runs past the end; holds() tells the caller that.
  at_ = chunk.end();
  return chunk;
}

std::optional<WavFormat> WavChunkReader::format(const WavChunk& chunk) const {
  char body[16];
  if (chunk.size < sizeof body || read_(chunk.offset, body, sizeof body) != sizeof body) return std::nullopt;
  WavFormat format;
  format.formatTag = static_cast<uint16_t>(littleEndian(body, 2));
  format.channels = static_cast<uint16_t>(littleEndian(body + 2, 2));
  format.sampleRate = littleEndian(body + 4, 4);
  format.byteRate = littleEndian(body + 8, 4);
  format.blockAlign = static_cast<uint16_t>(littleEndian(body + 12, 2));
  format.bitsPerSample = static_cast<uint16_t>(littleEndian(body + 14, 2));
  return format;
}

}  // namespace platform::media
