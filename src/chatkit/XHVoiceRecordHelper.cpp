/*
 * Runs a voice recording on a private serial queue. Each public method enqueues a step that holds
 * a strong reference, and the *OnQueue methods touch the recorder, timer, audio session and
 * background task only from that queue. Results reach the main thread through onMain. Values read
 * from other threads (path, duration, time, limit, recorder flag, callbacks) sit behind mutex_.
 * The expected order is prepare, start, optionally pause and resume, then stop or cancel. A
 * repeating timer polls the recorder's meters, reports progress and level, and stops at the time
 * limit.
 */
#include "chatkit/XHVoiceRecordHelper.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "chatkit/XHVoiceCommonHelper.h"
#include "platform/fs/FileManager.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioSession.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"

namespace {

namespace media = platform::media;

// A recording is at most a few minutes of 8 kHz sound; a larger file at the path is not read whole.
constexpr uintmax_t kLargestReadableRecording = 64ull << 20;

// An empty block is dropped rather than posted, so callers may pass callbacks without checking
// them.
void onMain(std::function<void()> block) {
  if (block) platform::dispatch::main().async(std::move(block));
}

void log(const std::string& line) { platform::Process::current().console().write(line); }

}  // namespace

// make_shared is required because enqueue calls shared_from_this, which needs the helper owned by
// a shared_ptr.
std::shared_ptr<XHVoiceRecordHelper> XHVoiceRecordHelper::create() { return std::make_shared<XHVoiceRecordHelper>(); }

XHVoiceRecordHelper::XHVoiceRecordHelper() = default;

XHVoiceRecordHelper::~XHVoiceRecordHelper() {
  // Nothing else holds the helper now: every queued step kept it alive while it ran.
  stopRecordOnQueue();
  {
    std::lock_guard lock(mutex_);
    recordPath_.clear();
  }
  // The background task is ended last, after stopRecordOnQueue has given the audio session back.
  stopBackgroundTaskOnQueue();
}

void XHVoiceRecordHelper::enqueue(std::function<void(XHVoiceRecordHelper&)> step) {
  // Each step captures shared_from_this, so the helper outlives every queued step, and the
  // reference handed to the step stays valid.
  queue_.async([self = shared_from_this(), step = std::move(step)] { step(*self); });
}

// --- Properties.

void XHVoiceRecordHelper::setMaxTimeStopRecorderCompletion(std::function<void()> block) {
  // updateMetersOnQueue copies the callbacks out under the lock, so they may be replaced from any
  // thread while a recording runs.
  std::lock_guard lock(mutex_);
  blocks_.maxTimeStop = std::move(block);
}

void XHVoiceRecordHelper::setRecordProgress(std::function<void(float)> block) {
  std::lock_guard lock(mutex_);
  blocks_.progress = std::move(block);
}

void XHVoiceRecordHelper::setPeakPowerForChannel(std::function<void(float)> block) {
  std::lock_guard lock(mutex_);
  blocks_.peakPower = std::move(block);
}

std::string XHVoiceRecordHelper::recordPath() const {
  std::lock_guard lock(mutex_);
  return recordPath_;
}

std::string XHVoiceRecordHelper::recordDuration() const {
  std::lock_guard lock(mutex_);
  return recordDuration_;
}

float XHVoiceRecordHelper::maxRecordTime() const {
  std::lock_guard lock(mutex_);
  return maxRecordTime_;
}

void XHVoiceRecordHelper::setMaxRecordTime(float seconds) {
  std::lock_guard lock(mutex_);
  maxRecordTime_ = seconds;
}

double XHVoiceRecordHelper::currentTimeInterval() const {
  std::lock_guard lock(mutex_);
  return currentTimeInterval_;
}

bool XHVoiceRecordHelper::hasRecorder() const {
  std::lock_guard lock(mutex_);
  return hasRecorder_;
}

// --- The recording.

void XHVoiceRecordHelper::prepareRecordingWithPath(const std::string& path,
                                                   std::function<bool()> prepareRecorderCompletion) {
  enqueue([path, completion = std::move(prepareRecorderCompletion)](XHVoiceRecordHelper& self) {
    self.paused_ = false;
    // A recorder left by an earlier preparation that nothing stopped: the owner expects this preparation's
    // recording to run, so the old one ends (giving the session back) before this one takes the session.
    if (self.recorder_) self.stopRecordOnQueue();
    std::string error;
    // On failure the category has already been restored, no recorder is made, and the owner's
    // completion is not called.
    if (!self.takeAudioSessionOnQueue(&error)) {
      log("audio session: " + error);
      return;
    }
    const auto settings = XHVoiceCommonHelper::getAudioRecorderSettingDict();
    {
      std::lock_guard lock(self.mutex_);
      // The path is stored before the recorder is made, so a later cancel deletes whatever file is
      // at it even when creation fails.
      self.recordPath_ = path;
    }
    // Clears the previous recording's write error so that a stop reports only this recording's.
    self.stoppedWriteError_.reset();
    auto recorder = media::AudioRecorder::withPath(path, settings, &error);
    if (!recorder) {
      log("recorder: " + error);
      self.giveAudioSessionBackOnQueue();
      return;
    }
    recorder->prepareToRecord();
    recorder->setMeteringEnabled(true);
    recorder->recordForDuration(kRecorderLimit);
    self.recorder_ = std::move(recorder);
    {
      std::lock_guard lock(self.mutex_);
      self.hasRecorder_ = true;
    }
    // Begun once the recorder exists; stop, cancel and the destructor end it.
    self.startBackgroundTaskOnQueue();
    // The owner's main-thread completion decides whether to go on: false, or no completion,
    // cancels and deletes the file. The weak pointer keeps this block from holding the helper
    // alive.
    onMain([weak = self.weak_from_this(), completion] {
      const bool goOn = completion ? completion() : false;
      if (goOn) return;
      // The finger left before the recorder was ready.
      if (auto helper = weak.lock()) helper->cancelledDeleteWithCompletion([](std::optional<std::string>) {});
    });
  });
}

void XHVoiceRecordHelper::startRecordingWithStartRecorderCompletion(std::function<void()> startRecorderCompletion) {
  enqueue([completion = std::move(startRecorderCompletion)](XHVoiceRecordHelper& self) {
    // Without a prepared recorder, or when record() fails, no timer starts and the completion is
    // not called.
    if (!self.recorder_ || !self.recorder_->record()) return;
    self.resetTimerOnQueue();
    const auto period = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kMeterInterval));
    // The timer keeps the main loop's time; each tick's work takes its turn on the queue.
    self.timer_ = platform::Timer::scheduledTimer(period, true, [weak = self.weak_from_this()](platform::Timer&) {
      if (auto helper = weak.lock()) helper->updateMeters();
    });
    onMain(completion);
  });
}

void XHVoiceRecordHelper::pauseRecordingWithPauseRecorderCompletion(std::function<void()> pauseRecorderCompletion) {
  enqueue([completion = std::move(pauseRecorderCompletion)](XHVoiceRecordHelper& self) {
    self.paused_ = true;
    if (self.recorder_) self.recorder_->pause();
    // The completion runs only once the recorder reports it is no longer recording, or when there
    // is no recorder.
    if (!self.recorder_ || !self.recorder_->isRecording()) onMain(completion);
  });
}

void XHVoiceRecordHelper::resumeRecordingWithResumeRecorderCompletion(std::function<void()> resumeRecorderCompletion) {
  enqueue([completion = std::move(resumeRecorderCompletion)](XHVoiceRecordHelper& self) {
    self.paused_ = false;
    if (self.recorder_ && self.recorder_->record()) onMain(completion);
  });
}

void XHVoiceRecordHelper::stopRecordingWithStopRecorderCompletion(std::function<void()> stopRecorderCompletion) {
  // Adapts a no-argument completion to the StoppedRecording form and drops the path, duration and
  // error.
  stopRecordingWithStopRecorderCompletion([completion = std::move(stopRecorderCompletion)](const StoppedRecording&) {
    if (completion) completion();
  });
}

void XHVoiceRecordHelper::stopRecordingWithStopRecorderCompletion(
    std::function<void(const StoppedRecording&)> stopRecorderCompletion) {
  enqueue([completion = std::move(stopRecorderCompletion)](XHVoiceRecordHelper& self) {
    self.paused_ = false;
    // The background task ends first, then the recorder stops, closing the file and returning the
    // session. Only then is the duration read, so it covers the whole closed file.
    self.stopBackgroundTaskOnQueue();
    self.stopRecordOnQueue();
    StoppedRecording stopped;
    stopped.recordPath = self.recordPath();
    stopped.writeError = self.stoppedWriteError_;
    // The duration passes through recordDuration_ under the lock and is read straight back; an
    // unreadable file gives "".
    self.getVoiceDurationOnQueue(stopped.recordPath);
    stopped.recordDuration = self.recordDuration();
    if (completion) onMain([completion, stopped = std::move(stopped)] { completion(stopped); });
  });
}

void XHVoiceRecordHelper::cancelledDeleteWithCompletion(
    std::function<void(std::optional<std::string>)> cancelledDeleteCompletion) {
  enqueue([completion = std::move(cancelledDeleteCompletion)](XHVoiceRecordHelper& self) {
    self.paused_ = false;
    self.stopBackgroundTaskOnQueue();
    self.stopRecordOnQueue();
    std::optional<std::string> error;
    const std::string path = self.recordPath();
    // An empty path or a missing file counts as success; only a failed removal yields an error
    // text.
    if (!path.empty() && platform::fs::exists(path) && !platform::fs::removeItem(path)) {
      error = "the recording " + path + " could not be deleted";
    }
    if (completion) onMain([completion, error] { completion(error); });
  });
}

// --- Steps.

void XHVoiceRecordHelper::stopRecord() {
  enqueue([](XHVoiceRecordHelper& self) { self.stopRecordOnQueue(); });
}

void XHVoiceRecordHelper::cancelRecording() {
  enqueue([](XHVoiceRecordHelper& self) { self.cancelRecordingOnQueue(); });
}

void XHVoiceRecordHelper::resetTimer() {
  enqueue([](XHVoiceRecordHelper& self) { self.resetTimerOnQueue(); });
}

void XHVoiceRecordHelper::updateMeters() {
  enqueue([](XHVoiceRecordHelper& self) { self.updateMetersOnQueue(); });
}

void XHVoiceRecordHelper::getVoiceDuration(const std::string& recordPath) {
  enqueue([recordPath](XHVoiceRecordHelper& self) { self.getVoiceDurationOnQueue(recordPath); });
}

void XHVoiceRecordHelper::startBackgroundTask() {
  enqueue([](XHVoiceRecordHelper& self) { self.startBackgroundTaskOnQueue(); });
}

void XHVoiceRecordHelper::stopBackgroundTask() {
  enqueue([](XHVoiceRecordHelper& self) { self.stopBackgroundTaskOnQueue(); });
}

void XHVoiceRecordHelper::stopRecordOnQueue() {
  // cancelRecordingOnQueue stops the recorder and restores the session; the timer is reset
  // separately so its ticks stop too.
  cancelRecordingOnQueue();
  resetTimerOnQueue();
}

void XHVoiceRecordHelper::cancelRecordingOnQueue() {
  if (!recorder_) return;
  // Paused or ended by itself, a recording is stopped all the same, so that its file is closed whole.
  recorder_->stop();
  // Captured after stop() so it covers the finished file; the next stop step reports it in
  // StoppedRecording.
  stoppedWriteError_ = recorder_->writeError();
  recorder_.reset();
  {
    std::lock_guard lock(mutex_);
    hasRecorder_ = false;
  }
  giveAudioSessionBackOnQueue();
}

bool XHVoiceRecordHelper::takeAudioSessionOnQueue(std::string* error) {
  auto& session = media::AudioSession::sharedInstance();
  // The category is saved only on the first take, so a second take before a give-back keeps the
  // original rather than PlayAndRecord.
  if (!categoryBeforeRecording_) categoryBeforeRecording_ = session.category();
  if (session.setCategory(media::AudioSessionCategory::PlayAndRecord, error) && session.setActive(true, error)) {
    return true;
  }
  // A failed take restores the category at once, leaving nothing to give back later.
  giveAudioSessionBackOnQueue();
  return false;
}

void XHVoiceRecordHelper::giveAudioSessionBackOnQueue() {
  // With no saved category there is nothing to restore, so extra calls do nothing.
  if (!categoryBeforeRecording_) return;
  // The recording category sends every sound to the earpiece: left on, a voice message played later, or any
  // sound, would come from the earpiece with the phone away from the ear.
  media::AudioSession::sharedInstance().setCategory(*categoryBeforeRecording_);
  categoryBeforeRecording_.reset();
}

void XHVoiceRecordHelper::resetTimerOnQueue() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

void XHVoiceRecordHelper::updateMetersOnQueue() {
  if (!recorder_) return;
  recorder_->updateMeters();
  const double current = recorder_->currentTime();
  Blocks blocks;
  float limit = 0;
  {
    std::lock_guard lock(mutex_);
    currentTimeInterval_ = current;
    // The callbacks and the limit are copied under the lock and used outside it, so the lock is
    // not held while the callbacks are posted or run.
    blocks = blocks_;
    limit = maxRecordTime_;
  }
  if (!paused_ && blocks.progress) {
    // Progress is elapsed time over the limit: 30 s of a 60 s limit gives 0.5. A paused recording
    // reports no progress but still reports its level.
    onMain([block = blocks.progress, progress = static_cast<float>(current / limit)] { block(progress); });
  }
  // Maps the average power in dB to a 0–1 level as 10^(0.015·dB): 0 dB gives 1, −20 dB about 0.50,
  // and −60 dB about 0.13.
  const double level = std::pow(10.0, 0.015 * recorder_->averagePowerForChannel(0));
  if (blocks.peakPower) onMain([block = blocks.peakPower, level = static_cast<float>(level)] { block(level); });
  // Past the limit the recording stops on the queue and maxTimeStop runs on the main thread; the
  // tick that crosses the limit has already posted a progress above 1.
  if (current > limit) {
    stopRecordOnQueue();
    onMain(blocks.maxTimeStop);
  }
}

void XHVoiceRecordHelper::getVoiceDurationOnQueue(const std::string& path) {
  std::optional<media::SoundInfo> info;
  // The recording is read back as the app's own files are, through its folders only: Caches swapped for a link
  // while it recorded is kept aside rather than read through.
  std::string bytes;
  // Reads at most kLargestReadableRecording bytes (64 MiB); any read failure leaves info empty and
  // the duration "".
  if (platform::fs::readOwnFileWithin(path, kLargestReadableRecording, bytes) == platform::fs::BoundedReadError::None) {
    info = media::readSoundInfo(bytes);
  }
  std::string duration;
  if (info) {
    // Halves away from zero: 2.5 s is "3", 0.4 s is "0".
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(static_cast<float>(info->duration))));
    duration = text;
  }
  std::lock_guard lock(mutex_);
  // Written under the lock because recordDuration() is read from other threads.
  recordDuration_ = duration;
}

void XHVoiceRecordHelper::startBackgroundTaskOnQueue() {
  // Ends any earlier task first, so at most one is open at a time.
  stopBackgroundTaskOnQueue();
  // The expiration handler enqueues stopBackgroundTask rather than ending the task directly, so
  // backgroundTask_ is touched only on the queue.
  backgroundTask_ = ui::Application::shared().beginBackgroundTask([weak = weak_from_this()] {
    if (auto helper = weak.lock()) helper->stopBackgroundTask();
  });
}

void XHVoiceRecordHelper::stopBackgroundTaskOnQueue() {
  // kBackgroundTaskInvalid marks that no task is open; resetting the field after ending the task
  // keeps the same task from being ended twice.
  if (backgroundTask_ == ui::kBackgroundTaskInvalid) return;
  ui::Application::shared().endBackgroundTask(backgroundTask_);
  backgroundTask_ = ui::kBackgroundTaskInvalid;
}
