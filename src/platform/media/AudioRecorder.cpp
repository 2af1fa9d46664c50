/*
 * Records into a WAV file by catching up to the clock. Samples arrive only when record, pause,
 * stop, updateMeters or the destructor write the microphone signal's samples due since recording
 * began, computed from elapsed time at the recording's rate. Elapsed time is recordedBeforeRun_
 * plus the current run since runStart_, capped by an optional limit; reaching that limit during a
 * catch-up ends the recording there. The header is rewritten after each catch-up, so the file
 * stays a complete WAV with the current sizes. All state sits under mutex_, and the methods ending
 * in Locked are called with it held.
 */
#include "platform/media/AudioRecorder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioSession.h"
#include "platform/runtime/Process.h"

namespace platform::media {
namespace {

constexpr size_t kHeaderSize = 44;

// Writes the low `width` bytes of value little-endian, so 44,100 at width 4 gives 44 AC 00 00.
void putLittle(std::array<unsigned char, kHeaderSize>& header, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) header[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Turns an amplitude ratio of full scale into decibels within [kMinimumPower, 0]: 0.5 gives about
// -6.02 and 1 gives 0, while zero, negative or NaN ratios give kMinimumPower.
float decibels(double ratio) {
  if (!(ratio > 0)) return AudioRecorder::kMinimumPower;
  return static_cast<float>(std::clamp(20 * std::log10(ratio), double{AudioRecorder::kMinimumPower}, 0.0));
}

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// Accepts only a .wav extension in any letter case, linear PCM, 8 or 16 bits, one or two channels
// and a whole rate from 8,000 to 48,000; a NaN rate fails the range test.
bool acceptable(const std::string& path, const AudioRecorderSettings& settings, std::string* error) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".wav") return fail(error, "the recorder writes only WAV files, not " + path);
  if (settings.format != AudioFormat::LinearPCM) return fail(error, "a WAV file holds linear PCM only");
  if (settings.bitDepth != 8 && settings.bitDepth != 16) return fail(error, "the recorder writes 8- or 16-bit PCM");
  if (settings.channels != 1 && settings.channels != 2) return fail(error, "the recorder writes one or two channels");
  if (!(settings.sampleRate >= 8000 && settings.sampleRate <= 48000) ||
      settings.sampleRate != std::floor(settings.sampleRate)) {
    return fail(error, "the recorder takes 8000 to 48000 whole samples a second");
  }
  return true;
}

}  // namespace

std::shared_ptr<AudioRecorder> AudioRecorder::withPath(const std::string& path, const AudioRecorderSettings& settings,
                                                       std::string* error) {
  if (!acceptable(path, settings, error)) return nullptr;
  const MicrophoneSource source = Device::current().profile().microphone;
  // Opening the signal here makes withPath return null with the reason when it cannot be opened at
  // this rate.
  auto signal = MicrophoneSignal::open(source, static_cast<int>(settings.sampleRate), error);
  if (!signal) return nullptr;
  return std::shared_ptr<AudioRecorder>(new AudioRecorder(path, settings, std::move(*signal)));
}

AudioRecorder::AudioRecorder(std::string path, const AudioRecorderSettings& settings, MicrophoneSignal signal)
    : path_(std::move(path)),
      settings_(settings),
      source_(Device::current().profile().microphone),
      rate_(static_cast<int>(settings.sampleRate)),
      signal_(std::move(signal)) {}

AudioRecorder::~AudioRecorder() {
  std::lock_guard lock(mutex_);
  // Writes the samples due up to now before closing, so a recorder dropped while recording keeps
  // what it recorded.
  if (recording_) catchUpLocked(Process::current().clock().now());
  closeLocked();
}

bool AudioRecorder::openFileLocked() {
  closeLocked();
  // Each new file starts with no error noted, because only the first failure is kept.
  writeError_.reset();
  // Reached from the container's root and never through a link: Caches swapped for a link to a folder outside
  // while the app runs is kept aside rather than recorded into. A folder that is not there is not made.
  const int fd =
      fs::openOwnFileForWriting(path_, fs::OwnFileWrite::Truncate, fs::MissingFolders::Leave, "the recording");
  if (fd < 0) {
    noteWriteFailureLocked("cannot be made");
    return false;
  }
  file_ = ::fdopen(fd, "wb");
  // No stream owns the descriptor when fdopen fails, so it is closed by hand.
  if (!file_) {
    noteWriteFailureLocked("cannot be opened");
    ::close(fd);
    return false;
  }
  framesWritten_ = 0;
  // Writing the header at once with zero sizes leaves even an empty recording as a 44-byte WAV
  // with no samples.
  writeHeaderLocked();
  return true;
}

void AudioRecorder::noteWriteFailureLocked(const std::string& what) {
  // Only the first failure is kept; errno is read right here, so each caller notes a failure just
  // after the call that failed.
  if (writeError_) return;
  writeError_ = "the recording " + path_ + " " + what + ": " + std::strerror(errno);
}

std::optional<std::string> AudioRecorder::writeError() const {
  std::lock_guard lock(mutex_);
  return writeError_;
}

void AudioRecorder::closeLocked() {
  if (!file_) return;
  if (std::fclose(file_) != 0) noteWriteFailureLocked("was not closed whole");
  file_ = nullptr;
}

void AudioRecorder::writeHeaderLocked() {
  // Bytes per frame: 2 channels of 16 bits give 4.
  const uint32_t blockAlign = static_cast<uint32_t>(settings_.channels * settings_.bitDepth / 8);
  // A recording never nears 4 GiB (the time limits of its callers are minutes), yet the sizes must not wrap.
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(framesWritten_ * blockAlign, 0xFFFFFFFFu - 36));
  // The literal fills in the RIFF and WAVE tags and the 'fmt ' tag with its chunk size of 16; the
  // rest starts at zero and is filled in below.
  std::array<unsigned char, kHeaderSize> header{'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                                'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
  putLittle(header, 4, 36 + data, 4);
  // Format tag 1, the one readSoundInfo takes as PCM.
  putLittle(header, 20, 1, 2);
  putLittle(header, 22, static_cast<uint32_t>(settings_.channels), 2);
  putLittle(header, 24, static_cast<uint32_t>(rate_), 4);
  putLittle(header, 28, static_cast<uint32_t>(rate_) * blockAlign, 4);
  putLittle(header, 32, blockAlign, 2);
  putLittle(header, 34, static_cast<uint32_t>(settings_.bitDepth), 2);
  header[36] = 'd';
  header[37] = 'a';
  header[38] = 't';
  header[39] = 'a';
  putLittle(header, 40, data, 4);
  // The samples buffered so far reach the file as the header is put back: a full disk or a file-size limit refuses
  // them here, and the stream keeps the refusal.
  bool written = std::fseek(file_, 0, SEEK_SET) == 0;
  // Each step is tried even after an earlier one failed, and the results are combined, so the file
  // position still returns to the end for the next samples.
  written = std::fwrite(header.data(), 1, header.size(), file_) == header.size() && written;
  written = std::fseek(file_, 0, SEEK_END) == 0 && written;
  written = std::fflush(file_) == 0 && written;
  if (!written || std::ferror(file_)) noteWriteFailureLocked("was not written whole");
}

bool AudioRecorder::prepareToRecord() {
  std::lock_guard lock(mutex_);
  // A file already open for this recording is kept; otherwise a fresh, truncated one is made.
  if (recording_ || paused_) return true;
  return openFileLocked();
}

bool AudioRecorder::record() {
  std::lock_guard lock(mutex_);
  return beginLocked(std::nullopt);
}

bool AudioRecorder::recordForDuration(double seconds) {
  // Zero, negative and NaN lengths are refused, and anything longer than a day is cut to 86,400 s.
  if (!(seconds > 0)) return false;
  std::lock_guard lock(mutex_);
  return beginLocked(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::min(seconds, 86400.0))));
}

bool AudioRecorder::beginLocked(std::optional<Duration> limit) {
  const TimePoint now = Process::current().clock().now();
  // Catching up first writes the samples due under the old limit before the limit changes.
  if (recording_) catchUpLocked(now);
  if (!AudioSession::sharedInstance().canRecord()) return false;
  // If that catch-up has just ended the recording at its limit, recording_ is false and a new file
  // is started below.
  if (recording_) {
    // While recording, the new length counts from now: 10 s in, recordForDuration(5) ends at 15 s.
    if (limit) limit_ = elapsedLocked(now) + *limit;
    return true;
  }
  if (paused_) {
    // Resuming keeps the file, the signal and recordedBeforeRun_, so the signal goes on from where
    // the pause left it.
    paused_ = false;
  } else {
    // A new recording: the microphone's sound from its start, into a fresh file.
    if (!signal_) signal_ = MicrophoneSignal::open(source_, rate_);
    if (!signal_ || !openFileLocked()) return false;
    recordedBeforeRun_ = Duration::zero();
  }
  // Without a new length, a limit set before a pause stays in force.
  if (limit) limit_ = recordedBeforeRun_ + *limit;
  recording_ = true;
  runStart_ = now;
  return true;
}

Duration AudioRecorder::elapsedLocked(TimePoint now) const {
  Duration elapsed = recordedBeforeRun_ + (recording_ ? now - runStart_ : Duration::zero());
  // Capped at the limit, so time past it, before a catch-up ends the recording, is never counted.
  if (limit_) elapsed = std::min(elapsed, *limit_);
  return elapsed;
}

void AudioRecorder::catchUpLocked(TimePoint now) {
  if (!recording_ || !file_ || !signal_) return;
  const Duration elapsed = elapsedLocked(now);
  // Whole nanoseconds times the rate, so that a recording of 59.6 s holds exactly 59.6 s of samples.
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Microseconds times the rate, then back to frames: 1.5 s is 1,500,000 µs, times 44,100 gives
  // 66,150,000,000, and divided by 1,000,000 that is 66,150 frames.
  const uint64_t due = static_cast<uint64_t>(nanoseconds) / 1000 * static_cast<uint64_t>(rate_) / 1000000;
  std::array<int16_t, 4096> samples{};
  std::array<unsigned char, 4096 * 4> bytes{};
  // Written in blocks of at most 4,096 frames; each mono sample is copied to every channel, so the
  // byte buffer holds 4,096 frames of 2 channels at 2 bytes.
  while (framesWritten_ < due) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(samples.size(), due - framesWritten_));
    signal_->read(samples.data(), count);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
      const int sample = samples[i];
      // The meter sums gather every sample since the last updateMeters(), whether or not metering
      // is on.
      meterSquares_ += static_cast<double>(sample) * sample;
      meterPeak_ = std::max(meterPeak_, std::abs(sample));
      for (int channel = 0; channel < settings_.channels; ++channel) {
        if (settings_.bitDepth == 8) {
          // 8-bit WAV is unsigned: the high byte is shifted up by 128, so -32768 becomes 0 and 0
          // becomes 128.
          bytes[at++] = static_cast<unsigned char>((sample >> 8) + 128);
        } else {
          // 16-bit samples are signed and little-endian, low byte first.
          bytes[at++] = static_cast<unsigned char>(sample & 0xFF);
          bytes[at++] = static_cast<unsigned char>((sample >> 8) & 0xFF);
        }
      }
    }
    meterCount_ += count;
    if (std::fwrite(bytes.data(), 1, at, file_) != at) noteWriteFailureLocked("was not written whole");
    framesWritten_ += count;
  }
  writeHeaderLocked();
  if (limit_ && elapsed >= *limit_) {
    // The recording has reached its length and ended by itself.
    recording_ = false;
    paused_ = false;
    limit_.reset();
    signal_.reset();
    closeLocked();
  }
}

void AudioRecorder::pause() {
  std::lock_guard lock(mutex_);
  if (!recording_) return;
  const TimePoint now = Process::current().clock().now();
  catchUpLocked(now);
  // The catch-up may have ended the recording at its limit, and then there is nothing to pause.
  if (!recording_) return;
  // Freezing the elapsed time here lets the next run add to it from a new runStart_.
  recordedBeforeRun_ = elapsedLocked(now);
  recording_ = false;
  paused_ = true;
}

void AudioRecorder::stop() {
  std::lock_guard lock(mutex_);
  // While paused the catch-up returns at once; either way the recording ends and the signal is
  // dropped.
  catchUpLocked(Process::current().clock().now());
  recording_ = false;
  paused_ = false;
  limit_.reset();
  signal_.reset();
  closeLocked();
}

bool AudioRecorder::deleteRecording() {
  // stop() takes the lock itself, so it must run before this lock is taken.
  stop();
  std::lock_guard lock(mutex_);
  return fs::removeItem(path_);
}

bool AudioRecorder::isRecording() const {
  std::lock_guard lock(mutex_);
  if (!recording_) return false;
  // A recording past its limit but not yet caught up already reads as not recording.
  return !limit_ || elapsedLocked(Process::current().clock().now()) < *limit_;
}

double AudioRecorder::currentTime() const {
  std::lock_guard lock(mutex_);
  if (!recording_ && !paused_) return 0;
  const TimePoint now = Process::current().clock().now();
  // A recording that has run to its limit reads 0, as a stopped one does, even before a catch-up
  // ends it.
  if (limit_ && recording_ && elapsedLocked(now) >= *limit_) return 0;
  return std::chrono::duration<double>(elapsedLocked(now)).count();
}

void AudioRecorder::setMeteringEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  metering_ = enabled;
}

bool AudioRecorder::isMeteringEnabled() const {
  std::lock_guard lock(mutex_);
  return metering_;
}

void AudioRecorder::updateMeters() {
  std::lock_guard lock(mutex_);
  catchUpLocked(Process::current().clock().now());
  // With metering off, both levels read as the minimum.
  if (!metering_) {
    average_ = peak_ = kMinimumPower;
  } else if (meterCount_ > 0) {
    // The RMS value over full scale: a steady amplitude of 16,384 gives 0.5, about -6 dB.
    average_ = decibels(std::sqrt(meterSquares_ / static_cast<double>(meterCount_)) / 32768);
    peak_ = decibels(meterPeak_ / 32768.0);
  }
  meterSquares_ = 0;
  meterCount_ = 0;
  meterPeak_ = 0;
}

float AudioRecorder::averagePowerForChannel(int channel) const {
  std::lock_guard lock(mutex_);
  // Every channel carries the same mono signal, so any channel in range gets the one level and any
  // other gets the minimum.
  return channel >= 0 && channel < settings_.channels ? average_ : kMinimumPower;
}

float AudioRecorder::peakPowerForChannel(int channel) const {
  std::lock_guard lock(mutex_);
  return channel >= 0 && channel < settings_.channels ? peak_ : kMinimumPower;
}

}  // namespace platform::media
