// A recorder of the device's microphone into a WAV file. No microphone is attached to this headless device: the
// recorder hears the device profile's microphone source, and a recording lasts as long as the process clock
// says, so a test on the manual clock records exactly the seconds it advances. The file is written as time goes
// by (whenever the recorder is asked something) and is a whole WAV file at every moment.
//
// Any thread, one at a time: the recorder locks itself, but the order of calls is its owner's to keep.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/MicrophoneSignal.h"
#include "platform/runtime/Clock.h"

namespace platform::media {

enum class AudioFormat { LinearPCM, AppleLossless, MPEG4AAC };

// How a recording is made. The container follows the file name's extension; only ".wav" is written.
struct AudioRecorderSettings {
  double sampleRate = 44100;
  AudioFormat format = AudioFormat::LinearPCM;
  int bitDepth = 16;
  int channels = 2;
  bool operator==(const AudioRecorderSettings&) const = default;
};

class AudioRecorder {
 public:
  // The meter's floor: the reading for silence, and before anything was metered.
  static constexpr float kMinimumPower = -160;

  // A recorder of `path`; none, with the reason in `error`, for settings or a container it cannot write (only
  // linear PCM of 8 or 16 bits, one or two channels, 8000 to 48000 samples a second, into ".wav"), or when the
  // microphone's source cannot be heard. It hears the source the device profile names at this moment.
  static std::shared_ptr<AudioRecorder> withPath(const std::string& path, const AudioRecorderSettings& settings,
                                                 std::string* error = nullptr);
  ~AudioRecorder();
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  const std::string& path() const { return path_; }
  const AudioRecorderSettings& settings() const { return settings_; }

  // Makes the file (owner-only, an empty recording); false when it cannot be made.
  bool prepareToRecord();
  // Starts a recording (a new one, over the file, after a stop), or goes on after a pause. False when the audio
  // session is not active in a recording category, or the file cannot be made.
  bool record();
  // As record(), and the recording stops by itself once it holds `seconds`.
  bool recordForDuration(double seconds);
  void pause();
  // Ends the recording; the file keeps what was recorded.
  void stop();
  // Stops, then removes the file; true when no file is left.
  bool deleteRecording();

  // Why the file does not hold all that was recorded since the recording began (its file could not be made, or
  // the disk or the file-size limit refused a write); none while it does. Kept after the stop, until the next
  // recording begins.
  std::optional<std::string> writeError() const;

  bool isRecording() const;
  // Seconds recorded so far by a running or paused recording; 0 otherwise.
  double currentTime() const;

  void setMeteringEnabled(bool enabled);
  bool isMeteringEnabled() const;
  // Reads the meters over the sound recorded since they were last read.
  void updateMeters();
  // In dB of full scale, from kMinimumPower to 0; channel 0 (every channel holds the same sound).
  float averagePowerForChannel(int channel) const;
  float peakPowerForChannel(int channel) const;

 private:
  AudioRecorder(std::string path, const AudioRecorderSettings& settings, MicrophoneSignal signal);

  // Precondition: mutex_ held, for all below.
  bool beginLocked(std::optional<Duration> limit);
  bool openFileLocked();
  // Writes what the microphone gave up to `now`, and ends the recording that has reached its limit.
  void catchUpLocked(TimePoint now);
  Duration elapsedLocked(TimePoint now) const;
  void writeHeaderLocked();
  void closeLocked();
  // Notes the first refused write of this recording, with the system's reason.
  void noteWriteFailureLocked(const std::string& what);

  const std::string path_;
  const AudioRecorderSettings settings_;
  const MicrophoneSource source_;
  const int rate_;

  mutable std::mutex mutex_;
  std::optional<MicrophoneSignal> signal_;  // the recording's: from its start
  std::FILE* file_ = nullptr;
  bool recording_ = false;  // running, not paused
  bool paused_ = false;
  std::optional<Duration> limit_;
  Duration recordedBeforeRun_{};  // by the runs before the current one
  TimePoint runStart_{};
  uint64_t framesWritten_ = 0;
  std::optional<std::string> writeError_;

  bool metering_ = false;
  double meterSquares_ = 0;
  uint64_t meterCount_ = 0;
  int meterPeak_ = 0;
  float average_ = kMinimumPower;
  float peak_ = kMinimumPower;
};

}  // namespace platform::media
