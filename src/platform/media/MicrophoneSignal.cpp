/*
 * Turns a microphone source into a mono stream of 16-bit samples at a chosen rate. open() checks
 * the rate first. For a tone it works out the amplitude and the phase step per sample; for a file
 * it validates a PCM WAV file and resamples all of it up front. read() then produces samples from
 * a running position that starts at 0 when the signal is opened. microphoneFileProblem() runs the
 * same open path only to report why a file would be refused.
 */
#include "platform/media/MicrophoneSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/fs/FileManager.h"
#include "platform/media/WavChunks.h"

namespace platform::media {
namespace {

bool signalFail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// Mixes one frame down to mono by averaging its channels. An 8-bit sample is unsigned around 128,
// so 200 becomes (200-128)*256 = 18432. A 16-bit sample is built little-endian from two bytes.
// Stereo values 1000 and -3000 give -1000.
int16_t sampleAt(std::string_view data, size_t frame, const WavFormat& format) {
  const size_t width = format.bitsPerSample / 8;
  int total = 0;
  for (int channel = 0; channel < format.channels; ++channel) {
    const size_t at = frame * format.blockAlign + static_cast<size_t>(channel) * width;
    if (width == 1) {
      total += (static_cast<unsigned char>(data[at]) - 128) * 256;
    } else {
      total +=
          static_cast<int16_t>(static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8));
    }
  }
  return static_cast<int16_t>(total / format.channels);
}

// The file's sound resampled to `rate` by taking the nearest earlier sample: a microphone stand-in needs the
// sound's length and loudness, not its fidelity.
bool readFile(const std::string& path, int rate, std::vector<int16_t>& out, std::string* why) {
  std::error_code error;
  // The size is checked before reading, so a file that is too large is refused without being
  // loaded into memory.
  const auto size = std::filesystem::file_size(path, error);
  if (error) return signalFail(why, "the microphone's file cannot be read: " + path);
  if (size > MicrophoneSignal::kMaxFileSize) return signalFail(why, "the microphone's file is too large: " + path);
  const auto bytes = fs::readFile(path);
  if (!bytes) return signalFail(why, "the microphone's file cannot be read: " + path);
  if (bytes->size() < 12 || bytes->compare(0, 4, "RIFF") != 0 || bytes->compare(8, 4, "WAVE") != 0) {
    return signalFail(why, "the microphone's file is no WAV file: " + path);
  }
  WavChunkReader chunks = WavChunkReader::overBytes(*bytes);
  std::optional<WavFormat> format;
  while (auto chunk = chunks.next()) {
    if (chunk->id == "fmt ") {
      format = chunks.format(*chunk);
      // sampleAt indexes bytes through blockAlign, so it must equal channels times width. For
      // example, 16-bit stereo must have a blockAlign of 4.
      if (!format || format->formatTag != 1 || (format->bitsPerSample != 8 && format->bitsPerSample != 16) ||
          (format->channels != 1 && format->channels != 2) || format->sampleRate == 0 ||
          format->blockAlign != format->channels * format->bitsPerSample / 8) {
        return signalFail(why, "the microphone's file is not 8- or 16-bit PCM of one or two channels: " + path);
      }
    } else if (chunk->id == "data") {
      if (!format) return signalFail(why, "the microphone's file has its sound before its format: " + path);
      // A cut-off file plays what it holds.
      const uint64_t available = chunk->offset <= bytes->size() ? bytes->size() - chunk->offset : 0;
      const std::string_view data(bytes->data() + chunk->offset, std::min<uint64_t>(chunk->size, available));
      // A trailing partial frame is dropped by the integer division.
      const uint64_t frames = data.size() / format->blockAlign;
      // Past ten minutes the microphone falls silent: no recording runs that long.
      const uint64_t count =
          std::min<uint64_t>(frames * static_cast<uint64_t>(rate) / format->sampleRate, 600ull * rate);
      // Worked example: a 22050-rate file of 44100 frames recorded at 44100 gives a count of
      // 88200. Output sample i takes input frame i*22050/44100, so each input frame is used twice.
      // At a lower target rate, input frames are skipped instead.
      out.resize(count);
      for (uint64_t i = 0; i < count; ++i) out[i] = sampleAt(data, i * format->sampleRate / rate, *format);
      return true;
    }
  }
  // This is reached when the chunks run out with no data chunk.
  return signalFail(why, "the microphone's file holds no sound: " + path);
}

}  // namespace

std::optional<MicrophoneSignal> MicrophoneSignal::open(const MicrophoneSource& source, int sampleRate,
                                                       std::string* why) {
  // The rate is checked before any file is read.
  if (sampleRate < 8000 || sampleRate > 48000) {
    signalFail(why, "the microphone records 8000 to 48000 samples a second");
    return std::nullopt;
  }
  MicrophoneSignal signal(source.kind);
  switch (source.kind) {
    case MicrophoneSource::Kind::Silence:
      break;
    case MicrophoneSource::Kind::Tone:
      // A sine's average power is half its peak's: the level names the average, as the recorder's meter reads
      // it.
      signal.toneAmplitude_ = std::min(32767.0, 32768.0 * std::numbers::sqrt2 * std::pow(10.0, source.toneLevel / 20));
      // Radians per sample: 440 Hz at 44100 samples a second steps about 0.0627. For the
      // amplitude, a level of -20 dB gives 32768·√2·0.1 ≈ 4634. Levels above about -3 dB would
      // pass full scale, so they are held at 32767.
      signal.toneStep_ = 2 * std::numbers::pi * source.toneFrequency / sampleRate;
      break;
    case MicrophoneSource::Kind::File:
      // On failure, readFile has already written the reason into `why`.
      if (!readFile(source.file, sampleRate, signal.file_, why)) return std::nullopt;
      break;
  }
  return signal;
}

void MicrophoneSignal::read(int16_t* into, size_t count) {
  // position_ advances for every kind of source, so a tone's phase and a file's place carry on
  // across successive reads.
  for (size_t i = 0; i < count; ++i, ++position_) {
    switch (kind_) {
      case MicrophoneSource::Kind::Silence:
        into[i] = 0;
        break;
      case MicrophoneSource::Kind::Tone:
        // The phase from the sample's index, so a long recording does not drift.
        into[i] =
            static_cast<int16_t>(std::lround(toneAmplitude_ * std::sin(toneStep_ * static_cast<double>(position_))));
        break;
      case MicrophoneSource::Kind::File:
        // When the file's sound runs out, the signal goes silent; it does not loop.
        into[i] = position_ < file_.size() ? file_[position_] : 0;
        break;
    }
  }
}

std::optional<std::string> microphoneFileProblem(const std::string& path) {
  MicrophoneSource source;
  source.kind = MicrophoneSource::Kind::File;
  source.file = path;
  std::string why;
  // The lowest accepted rate keeps the resampled copy small. None of the refusals depend on the
  // rate.
  if (!MicrophoneSignal::open(source, 8000, &why)) return why;
  return std::nullopt;
}

}  // namespace platform::media
