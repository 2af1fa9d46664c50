#include "platform/media/MoviePlayer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ImageCodec.h"

namespace platform::media {

namespace {

ui::ContentMode contentModeFor(MovieScalingMode mode) {
  switch (mode) {
    case MovieScalingMode::None:
      return ui::ContentMode::Center;
    case MovieScalingMode::AspectFill:
      return ui::ContentMode::ScaleAspectFill;
    case MovieScalingMode::Fill:
      return ui::ContentMode::ScaleToFill;
    case MovieScalingMode::AspectFit:
      break;
  }
  return ui::ContentMode::ScaleAspectFit;
}

Duration seconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

}  // namespace

MoviePlayerController::MoviePlayerController() : view_(std::make_shared<ui::ImageView>()) {
  view_->setBackgroundColor(ui::Color::blackColor());
  view_->setClipsToBounds(true);
  view_->setContentMode(contentModeFor(scalingMode_));
}

MoviePlayerController::~MoviePlayerController() { cancelTimer(); }

void MoviePlayerController::setScalingMode(MovieScalingMode mode) {
  scalingMode_ = mode;
  view_->setContentMode(contentModeFor(mode));
}

void MoviePlayerController::setContentURL(const std::string& path) {
  stop();
  contentURL_ = path;
  load();
}

void MoviePlayerController::load() {
  frames_.clear();
  delays_.clear();
  duration_ = 0;
  frame_ = 0;
  intoFrame_ = 0;
  loadError_.clear();
  view_->setImage(nullptr);
  std::error_code error;
  const auto size = std::filesystem::file_size(contentURL_, error);
  std::optional<std::string> bytes;
  if (error) {
    loadError_ = "the movie file cannot be read";
  } else if (size > kMaxMovieBytes) {
    loadError_ = "the movie file is too large";
  } else if (bytes = fs::readFile(contentURL_); !bytes) {
    loadError_ = "the movie file cannot be read";
  }
  std::optional<std::vector<ui::GifFrame>> decoded;
  if (loadError_.empty()) {
    decoded = ui::decodeGifFrames(*bytes);
    if (!decoded || decoded->empty()) loadError_ = "the file holds no movie this player can show";
  }
  if (!loadError_.empty()) {
    loadState_ = MovieLoadState::Failed;
    return;
  }
  for (auto& frame : *decoded) {
    frames_.push_back(std::move(frame.image));
    delays_.push_back(frame.delay);
    duration_ += frame.delay;
  }
  loadState_ = MovieLoadState::Playable;
  showFrame(0);
}

void MoviePlayerController::showFrame(size_t index) {
  frame_ = index;
  view_->setImage(frames_[index]);
}

void MoviePlayerController::play() {
  if (loadState_ != MovieLoadState::Playable || state_ == MoviePlaybackState::Playing) return;
  state_ = MoviePlaybackState::Playing;
  frameShownAt_ = Process::current().clock().now() - seconds(intoFrame_);
  intoFrame_ = 0;
  scheduleNext();
}

void MoviePlayerController::pause() {
  if (state_ != MoviePlaybackState::Playing) return;
  cancelTimer();
  const std::chrono::duration<double> spent = Process::current().clock().now() - frameShownAt_;
  intoFrame_ = std::clamp(spent.count(), 0.0, delays_[frame_]);
  state_ = MoviePlaybackState::Paused;
}

void MoviePlayerController::stop() {
  cancelTimer();
  state_ = MoviePlaybackState::Stopped;
  intoFrame_ = 0;
  if (!frames_.empty()) showFrame(0);
}

void MoviePlayerController::scheduleNext() {
  cancelTimer();
  const Duration left = frameShownAt_ + seconds(delays_[frame_]) - Process::current().clock().now();
  // The timer holds the player weakly through its owner's lifetime: the destructor invalidates it first.
  timer_ = Timer::scheduledTimer(std::max(left, Duration::zero()), false, [this](Timer&) { advance(); });
}

void MoviePlayerController::advance() {
  timer_.reset();
  frameShownAt_ += seconds(delays_[frame_]);
  size_t next = frame_ + 1;
  if (next == frames_.size()) {
    ++passes_;
    if (repeatMode_ != MovieRepeatMode::One) {
      stop();
      return;
    }
    next = 0;
  }
  showFrame(next);
  scheduleNext();
}

void MoviePlayerController::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

double MoviePlayerController::currentPlaybackTime() const {
  double t = 0;
  for (size_t i = 0; i < frame_ && i < delays_.size(); ++i) t += delays_[i];
  if (state_ == MoviePlaybackState::Playing) {
    const std::chrono::duration<double> spent = Process::current().clock().now() - frameShownAt_;
    return t + std::clamp(spent.count(), 0.0, delays_[frame_]);
  }
  return t + intoFrame_;
}

ui::ImagePtr MoviePlayerController::currentFrame() const {
  return frames_.empty() ? nullptr : frames_[frame_];
}

}  // namespace platform::media
