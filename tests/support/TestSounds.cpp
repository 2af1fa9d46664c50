/*
 * Writes a mono 16-bit PCM WAV at 8000 samples a second holding a 440 Hz sine of peak `amplitude`,
 * with little-endian header fields.
 */
#include "support/TestSounds.h"

#include <cmath>
#include <cstdint>

namespace velmo_test {

std::string toneWav(double seconds, int amplitude) {
  const auto frames = static_cast<uint32_t>(std::lround(seconds * 8000));
  std::string wav;
  const auto put = [&wav](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  wav += "RIFF";
  // The RIFF size counts the 36 header bytes after it plus the samples: one second is 8000 frames,
  // 16000 bytes, so 16036.
  put(36 + uint64_t{frames} * 2, 4);
  wav += "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
  wav += "data";
  put(uint64_t{frames} * 2, 4);
  for (uint32_t n = 0; n < frames; ++n) {
    put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 440 * n / 8000.0)))), 2);
  }
  return wav;
}

}  // namespace velmo_test
