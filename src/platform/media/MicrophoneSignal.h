// What the device's microphone hears, as 16-bit samples: the device profile's microphone source made into a
// stream that starts with each recording. Owns its samples; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/DeviceProfile.h"

namespace platform::media {

class MicrophoneSignal {
 public:
  // The largest WAV file a microphone plays: ten minutes of CD sound, far more than one recording takes. Sound
  // past ten minutes is not heard.
  static constexpr uint64_t kMaxFileSize = 10ull * 60 * 44100 * 2 * 2 + 64 * 1024;

  // The source heard at `sampleRate` (8000 to 48000) samples a second, mono. None, with the reason in `why`, for a file
  // that cannot be read, is too large or is no 8- or 16-bit PCM WAV file of one or two channels.
  static std::optional<MicrophoneSignal> open(const MicrophoneSource& source, int sampleRate,
                                              std::string* why = nullptr);

  // The next `count` samples.
  void read(int16_t* into, size_t count);

 private:
  explicit MicrophoneSignal(MicrophoneSource::Kind kind) : kind_(kind) {}

  MicrophoneSource::Kind kind_;
  uint64_t position_ = 0;  // samples read so far
  double toneAmplitude_ = 0;
  double toneStep_ = 0;        // radians a sample
  std::vector<int16_t> file_;  // the file's sound at the signal's rate
};

// The same as a check for the program's commands: none when the file can be the microphone's, else why not.
std::optional<std::string> microphoneFileProblem(const std::string& path);

}  // namespace platform::media
