// One voice message's recording at a time into a WAV file: the audio session and a metering recorder are set up
// off the main thread, the owner hears the recording's progress and loudness every 0.05 s, the recording stops
// by itself past its maximum length, its duration is worked out in whole seconds, and a cancelled recording's
// file is deleted. The audio session is in the recording category (the earpiece) only while a recording runs.
// The app is kept running in the background while a recording runs.
//
// One serial queue owns the recorder, its meter timer and the pause flag: preparation, start, the meter ticks,
// the limit stop and the owner's stop and cancel all take their turn on it, so the stop at the limit and a stop
// from the main thread never meet half-way. Every block the owner gives runs on the main queue, in the order the
// queue produced it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/SerialQueue.h"
#include "platform/ui/Application.h"

class XHVoiceRecordHelper : public std::enable_shared_from_this<XHVoiceRecordHelper> {
 public:
  // A recording as it was when it stopped: its file, its length in whole seconds (empty when unreadable), and why
  // the file does not hold all of it (the recorder's refused writes: a full disk or a file-size limit), if so.
  struct StoppedRecording {
    std::string recordPath;
    std::string recordDuration;
    std::optional<std::string> writeError;
  };

  // How long the recorder itself goes on when nothing stops it.
  static constexpr double kRecorderLimit = 160;
  // The meter's period.
  static constexpr double kMeterInterval = 0.05;

  // The owner (a chat screen) holds the helper; main thread.
  static std::shared_ptr<XHVoiceRecordHelper> create();
  XHVoiceRecordHelper();
  ~XHVoiceRecordHelper();
  XHVoiceRecordHelper(const XHVoiceRecordHelper&) = delete;
  XHVoiceRecordHelper& operator=(const XHVoiceRecordHelper&) = delete;

  // --- Properties. Any thread.
  // Called once the recording passed maxRecordTime and was stopped.
  void setMaxTimeStopRecorderCompletion(std::function<void()> block);
  // Elapsed time / maxRecordTime at every meter tick, except while paused.
  void setRecordProgress(std::function<void(float progress)> block);
  // The level at every meter tick: 10^(0.015 × average dB), 1.0 at full scale.
  void setPeakPowerForChannel(std::function<void(float level)> block);
  std::string recordPath() const;
  // The last stopped recording's length in whole seconds; "0" at first, empty when its file cannot be read.
  std::string recordDuration() const;
  float maxRecordTime() const;
  void setMaxRecordTime(float seconds);
  // The recorder's time at the last meter tick.
  double currentTimeInterval() const;
  // Whether a recorder is held (between a preparation and the stop); its owner is the queue.
  bool hasRecorder() const;

  // --- The recording. Main thread; each returns at once and does its work in turn on the queue.
  // Sets up and begins recording into `path`, then asks `prepareRecorderCompletion` on the main queue whether
  // to go on; NO stops the recording and deletes its file. When the session or the recorder cannot be set up,
  // the block is never called.
  void prepareRecordingWithPath(const std::string& path, std::function<bool()> prepareRecorderCompletion);
  // When the recorder records: restarts the meter timer, then runs the block (may be empty).
  void startRecordingWithStartRecorderCompletion(std::function<void()> startRecorderCompletion);
  void pauseRecordingWithPauseRecorderCompletion(std::function<void()> pauseRecorderCompletion);
  void resumeRecordingWithResumeRecorderCompletion(std::function<void()> resumeRecorderCompletion);
  // Ends the background task, stops the recording, works out recordDuration, then runs the block.
  void stopRecordingWithStopRecorderCompletion(std::function<void()> stopRecorderCompletion);
  // As above, the block given the stopped recording's file and length as they were at the stop: by the time the
  // block runs, a new press may have prepared the next recording and changed recordPath and recordDuration.
  void stopRecordingWithStopRecorderCompletion(
      std::function<void(const StoppedRecording& recording)> stopRecorderCompletion);
  // As a stop, then deletes the file; the block hears the deletion's error, none when there was nothing to
  // delete or it was deleted.
  void cancelledDeleteWithCompletion(std::function<void(std::optional<std::string> error)> cancelledDeleteCompletion);

  // The steps the operations above are made of, each queued the same way.
  void stopRecord();
  void cancelRecording();
  void resetTimer();
  void updateMeters();
  void getVoiceDuration(const std::string& recordPath);
  void startBackgroundTask();
  void stopBackgroundTask();

 private:
  struct Blocks {
    std::function<void()> maxTimeStop;
    std::function<void(float)> progress;
    std::function<void(float)> peakPower;
  };

  // On the queue only, for all below.
  void stopRecordOnQueue();
  void cancelRecordingOnQueue();
  void resetTimerOnQueue();
  void updateMetersOnQueue();
  void getVoiceDurationOnQueue(const std::string& path);
  void startBackgroundTaskOnQueue();
  void stopBackgroundTaskOnQueue();
  // A recording holds the audio session in the recording category from its preparation until its recorder is
  // dropped (finished, cancelled, refused or stopped at the limit), then gives back the category it found.
  bool takeAudioSessionOnQueue(std::string* error);
  void giveAudioSessionBackOnQueue();
  void enqueue(std::function<void(XHVoiceRecordHelper&)> step);

  platform::dispatch::SerialQueue queue_{"XHVoiceRecordHelper"};

  // Owned by the queue.
  std::shared_ptr<platform::media::AudioRecorder> recorder_;
  std::shared_ptr<platform::Timer> timer_;
  bool paused_ = false;
  ui::BackgroundTaskIdentifier backgroundTask_ = ui::kBackgroundTaskInvalid;
  // The session's category when the current recording took it; none while no recording holds it.
  std::optional<platform::media::AudioSessionCategory> categoryBeforeRecording_;
  // The refused writes of the recording last stopped (at the limit, or by the owner), until the next one begins.
  std::optional<std::string> stoppedWriteError_;

  // What the owner sets and reads from the main thread while the queue works.
  mutable std::mutex mutex_;
  Blocks blocks_;
  std::string recordPath_;
  std::string recordDuration_ = "0";
  float maxRecordTime_ = 60;
  double currentTimeInterval_ = 0;
  bool hasRecorder_ = false;
};
