/*
 * Reads a CAF or WAV header into a SoundInfo and plays the sound silently. A player only keeps
 * time, scheduling one main-loop task for the moment the remaining duration runs out. While
 * playing, position_ holds where this run began and startedAt_ the clock time it began, so the
 * current time is computed from the clock. pause() folds the played time back into position_ and
 * cancels the end task. finish() resets the position to 0 before calling the finish block.
 */
#include "platform/media/AudioPlayer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/fs/FileManager.h"
#include "platform/media/WavChunks.h"
#include "platform/runtime/Process.h"

namespace platform::media {

namespace {

// Stores the reason when the caller asked for one and returns false, so that a parser can end with
// `return fail(...)`.
bool fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Reads `width` bytes at `at` as an unsigned big-endian number, so bytes 00 01 02 with width 3
// give 258; the callers check the bounds first.
uint64_t bigEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool readCaf(std::string_view bytes, SoundInfo& info, std::string* why) {
  // After this, each chunk starts with a 4-byte type and an 8-byte size, read as signed so that -1
  // can mark a data chunk that runs to the end.
  size_t at = 8;  // "caff", version, flags
  bool haveDescription = false;
  uint64_t bytesPerPacket = 0;
  uint64_t framesPerPacket = 0;
  while (at + 12 <= bytes.size()) {
    const std::string_view type = bytes.substr(at, 4);
    const int64_t size = static_cast<int64_t>(bigEndian(bytes, at + 4, 8));
    at += 12;
    if (type == "desc") {
      if (size < 32 || at + 32 > bytes.size()) return fail(why, "short audio description");
      // The sample rate is the big-endian bit pattern of a 64-bit double.
      info.sampleRate = std::bit_cast<double>(bigEndian(bytes, at, 8));
      if (bytes.substr(at + 8, 4) != "lpcm") return fail(why, "not linear PCM");
      bytesPerPacket = bigEndian(bytes, at + 16, 4);
      framesPerPacket = bigEndian(bytes, at + 20, 4);
      info.channels = static_cast<int>(bigEndian(bytes, at + 24, 4));
      info.bitsPerSample = static_cast<int>(bigEndian(bytes, at + 28, 4));
      haveDescription = true;
    } else if (type == "data") {
      if (!haveDescription) return fail(why, "audio data before its description");
      // A size of -1 runs to the end of the file; the data starts with a 4-byte edit count.
      const uint64_t available = bytes.size() - at;
      uint64_t dataBytes = size < 0 ? available : static_cast<uint64_t>(size);
      if (dataBytes > available) return fail(why, "truncated audio data");
      dataBytes = dataBytes >= 4 ? dataBytes - 4 : 0;
      if (bytesPerPacket == 0 || framesPerPacket == 0 || !(info.sampleRate > 0)) {
        return fail(why, "an audio format without a size");
      }
      // Integer division drops a trailing partial packet: 4,004 data bytes less the 4-byte count
      // leave 4,000, and at 4 bytes and 1 frame a packet that is 1,000 frames, about 0.0227 s at
      // 44,100 Hz.
      info.duration = static_cast<double>(dataBytes / bytesPerPacket * framesPerPacket) / info.sampleRate;
      return true;
    }
    // Every chunk but data, the description included, is skipped by its size; a negative or
    // over-long size stops reading instead of jumping outside the bytes.
    if (size < 0 || static_cast<uint64_t>(size) > bytes.size() - at) return fail(why, "a damaged chunk");
    at += static_cast<size_t>(size);
  }
  return fail(why, "no audio data");
}

bool readWav(std::string_view bytes, SoundInfo& info, std::string* why) {
  WavChunkReader chunks = WavChunkReader::overBytes(bytes);
  uint64_t byteRate = 0;
  while (auto chunk = chunks.next()) {
    if (!chunks.holds(*chunk)) return fail(why, "a damaged chunk");
    if (chunk->id == "fmt ") {
      const auto format = chunks.format(*chunk);
      if (!format || format->formatTag != 1) return fail(why, "not PCM");
      info.channels = format->channels;
      info.sampleRate = static_cast<double>(format->sampleRate);
      byteRate = format->byteRate;
      info.bitsPerSample = format->bitsPerSample;
    } else if (chunk->id == "data") {
      if (byteRate == 0) return fail(why, "audio data before its format");
      // Data bytes over bytes per second: 88,200 bytes at a byte rate of 44,100 give 2 s.
      info.duration = static_cast<double>(chunk->size) / static_cast<double>(byteRate);
      return true;
    }
  }
  return fail(why, "no audio data");
}

}  // namespace

std::optional<SoundInfo> readSoundInfo(std::string_view bytes, std::string* why) {
  SoundInfo info;
  if (bytes.size() >= 8 && bytes.substr(0, 4) == "caff") {
    if (!readCaf(bytes, info, why)) return std::nullopt;
    return info;
  }
  // Needs both the RIFF tag and the WAVE form type at offset 8.
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") {
    if (!readWav(bytes, info, why)) return std::nullopt;
    return info;
  }
  fail(why, "not a sound file this player knows");
  return std::nullopt;
}

std::shared_ptr<AudioPlayer> AudioPlayer::withContentsOfFile(const std::string& path, std::string* error) {
  auto bytes = fs::readFile(path);
  if (!bytes) {
    if (error) *error = "the file cannot be read";
    return nullptr;
  }
  auto info = readSoundInfo(*bytes, error);
  if (!info) return nullptr;
  // Built with new because the constructor is private, which std::make_shared cannot reach.
  return std::shared_ptr<AudioPlayer>(new AudioPlayer(*info));
}

AudioPlayer::~AudioPlayer() { end_.cancel(); }

bool AudioPlayer::prepareToPlay() {
  prepared_ = true;
  return true;
}

double AudioPlayer::positionAt(TimePoint now) const {
  const double played = std::chrono::duration<double>(now - startedAt_).count();
  // Clamped to the duration, so a reading taken after the end but before the end task has run
  // never passes it.
  return std::min(info_.duration, position_ + played);
}

double AudioPlayer::currentTime() const { return playing_ ? positionAt(Process::current().clock().now()) : position_; }

bool AudioPlayer::play() {
  prepared_ = true;
  ++plays_;
  // The play is counted before this return, so a play() while already playing still adds to
  // plays().
  if (playing_) return true;
  // A player at or past the end starts over.
  if (position_ >= info_.duration) position_ = 0;
  playing_ = true;
  auto& loop = Process::current().mainLoop();
  startedAt_ = loop.clock().now();
  const auto left = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(info_.duration - position_));
  // The task captures the raw pointer; the destructor cancels end_, so the task does not run on a
  // destroyed player.
  end_ = loop.postAt(startedAt_ + left, [this] { finish(); });
  return true;
}

void AudioPlayer::pause() {
  if (!playing_) return;
  end_.cancel();
  // position_ held where this run began, so it now becomes the point reached.
  position_ = positionAt(Process::current().clock().now());
  playing_ = false;
}

// Same as pause(): the current time is kept, not reset.
void AudioPlayer::stop() { pause(); }

void AudioPlayer::finish() {
  // State is reset before the block runs, so inside it isPlaying() is false, currentTime() is 0
  // and a play() starts from the beginning.
  playing_ = false;
  position_ = 0;
  // The block may end this player: nothing of it is touched once the block runs.
  if (auto block = didFinish_) block(*this, true);
}

}  // namespace platform::media
