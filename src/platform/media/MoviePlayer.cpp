/*
 * Plays a movie file or an animated GIF into an image view, one picture at a time, on a
 * process-clock timer. setContentURL chooses a Source. A GIF is decoded whole on the calling
 * thread. Any other file is opened and its first picture decoded in the background, then handed to
 * loaded() on the main thread. During playback one picture is shown and the next is asked for:
 * requestNext asks the source, received keeps the answer in next_, and schedule times it against
 * passStart_. A generation counter and a weak reference to alive_ make late answers from an old
 * file or pass, or for a gone player, do nothing.
 */
#include "platform/media/MoviePlayer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/media/VideoReader.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ImageCodec.h"

namespace platform::media {

// GifSource delivers at once, inside request; VideoSource delivers later, after two dispatches.
// The player has to handle both.
class MoviePlayerController::Source {
 public:
  using Deliver = std::function<void(std::optional<Picture>)>;
  virtual ~Source() = default;
  // Asks for the picture at `index` of a pass; `deliver` runs on the main thread, at once or later, with it, or
  // with none past the last.
  virtual void request(size_t index, Deliver deliver) = 0;
};

namespace {

using Picture = MoviePlayerController::Picture;

// AspectFit breaks out to the return after the switch, so any value not listed there also maps to
// ScaleAspectFit.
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

Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }

// An animated GIF's frames, all decoded when the file is read.
class GifSource final : public MoviePlayerController::Source {
 public:
  explicit GifSource(std::vector<Picture> pictures) : pictures_(std::move(pictures)) {}
  void request(size_t index, Deliver deliver) override {
    // An index past the last frame yields none, which the player takes as the end of the pass.
    deliver(index < pictures_.size() ? std::optional<Picture>(pictures_[index]) : std::nullopt);
  }

 private:
  std::vector<Picture> pictures_;
};

// A movie file's reader, shared by the decoding tasks; one task reads at a time.
struct VideoDecoder {
  std::mutex mutex;
  std::string path;
  std::unique_ptr<VideoReader> reader;
  // The place in the pass of the picture the reader gives next.
  size_t nextIndex = 0;
  // The first picture's own time, which the pass starts from.
  double offset = 0;

  // Background thread, under the mutex.
  std::optional<Picture> pictureAt(size_t index) {
    // Going back (a new pass, or after a stop) opens the file again: a movie here is small, and a fresh reader
    // is the one sure way back to the start of a stream that may be damaged further on.
    if (!reader || index < nextIndex) {
      // This open passes no error out-parameter: a failure here only makes this request yield
      // none, which ends the pass.
      reader = VideoReader::open(path, nullptr, MoviePlayerController::kMaxMovieBytes);
      nextIndex = 0;
    }
    while (reader) {
      auto frame = reader->nextFrame();
      if (!frame) {
        // At the end of the stream the reader is dropped, so the next request reopens the file
        // from index 0.
        reader.reset();
        break;
      }
      // Pictures before `index` are decoded and thrown away to reach it. Times are shifted by
      // offset so a pass starts at 0. For example, with an offset of 0.5, a frame at 0.54 becomes
      // 0.04; one stamped before the first picture is clamped to 0.
      if (nextIndex++ == index) return Picture{frame->image, std::max(frame->time - offset, 0.0), frame->duration};
    }
    return std::nullopt;
  }
};

class VideoSource final : public MoviePlayerController::Source {
 public:
  explicit VideoSource(std::shared_ptr<VideoDecoder> decoder) : decoder_(std::move(decoder)) {}
  void request(size_t index, Deliver deliver) override {
    // The task holds its own shared pointer to the decoder. The decoder's mutex makes tasks from
    // overlapping requests read one at a time.
    dispatch::background().async([decoder = decoder_, index, deliver = std::move(deliver)]() mutable {
      std::optional<Picture> picture;
      {
        std::lock_guard lock(decoder->mutex);
        picture = decoder->pictureAt(index);
      }
      dispatch::main().async(
          [deliver = std::move(deliver), picture = std::move(picture)]() mutable { deliver(std::move(picture)); });
    });
  }

 private:
  std::shared_ptr<VideoDecoder> decoder_;
};

// Recognises a GIF by its six-byte signature, not by its extension. A file shorter than six bytes
// is never taken for one.
bool isGif(const std::string& path) {
  std::string head(6, '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const size_t got = std::fread(head.data(), 1, head.size(), file);
  std::fclose(file);
  return got == head.size() && (head == "GIF87a" || head == "GIF89a");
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

// stop() and then resetPlayback() raise generation_, so a background load still running for the
// previous file is ignored when it arrives. Size and emptiness failures reach loaded() at once and
// leave the state Failed.
void MoviePlayerController::setContentURL(const std::string& path) {
  stop();
  contentURL_ = path;
  resetPlayback();

  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    loaded(nullptr, std::nullopt, describe(VideoReadError::Unreadable), 0, 0, 0);
  } else if (size > kMaxMovieBytes) {
    loaded(nullptr, std::nullopt, describe(VideoReadError::TooLarge), 0, 0, 0);
  } else if (size == 0) {
    loaded(nullptr, std::nullopt, describe(VideoReadError::NotAVideo), 0, 0, 0);
  } else if (isGif(path)) {
    // GIF frames are timed by adding up their delays. Delays of 0.1, 0.2 and 0.1 give times 0, 0.1
    // and 0.3, and a duration of 0.4.
    auto bytes = fs::readFile(path);
    auto decoded = bytes ? ui::decodeGifFrames(*bytes) : std::nullopt;
    if (!decoded || decoded->empty()) {
      // Bytes that could not be read are Unreadable; bytes that decode to no frames are NotAVideo.
      loaded(nullptr, std::nullopt, describe(bytes ? VideoReadError::NotAVideo : VideoReadError::Unreadable), 0, 0, 0);
      return;
    }
    std::vector<Picture> pictures;
    double time = 0;
    for (auto& frame : *decoded) {
      pictures.push_back(Picture{std::move(frame.image), time, frame.delay});
      time += frame.delay;
    }
    const Picture first = pictures.front();
    // The natural size comes from the first frame; a first frame with no image gives 0 by 0.
    const int width = first.image ? first.image->pixelWidth() : 0;
    const int height = first.image ? first.image->pixelHeight() : 0;
    loaded(std::make_shared<GifSource>(std::move(pictures)), first, "", time, width, height);
  } else {
    // A screen waits on this: the file is opened and its first picture decoded on a worker thread.
    loading_ = true;
    auto decoder = std::make_shared<VideoDecoder>();
    decoder->path = path;
    std::weak_ptr<char> alive = alive_;
    // The main-thread callback compares this with generation_, so a later setContentURL cancels
    // this load's result.
    const uint64_t generation = generation_;
    dispatch::background().async([this, alive, generation, decoder] {
      VideoReadError why = VideoReadError::None;
      std::optional<Picture> first;
      double duration = 0;
      int width = 0, height = 0;
      {
        std::lock_guard lock(decoder->mutex);
        decoder->reader = VideoReader::open(decoder->path, &why, kMaxMovieBytes);
        if (decoder->reader) {
          duration = decoder->reader->duration();
          width = decoder->reader->pixelWidth();
          height = decoder->reader->pixelHeight();
          if (auto frame = decoder->reader->nextFrame()) {
            // The first frame's own time becomes the offset that pictureAt subtracts. nextIndex 1
            // records that this reader has already given index 0.
            decoder->offset = frame->time;
            decoder->nextIndex = 1;
            first = Picture{frame->image, 0, frame->duration};
          }
        }
      }
      dispatch::main().async([this, alive, generation, decoder, why, first, duration, width, height] {
        if (!alive.lock() || generation != generation_) return;
        loaded(first ? std::make_shared<VideoSource>(decoder) : nullptr, first, first ? "" : describe(why), duration,
               width, height);
      });
    });
  }
}

// Clears everything tied to the previous content. state_ and pausedAt_ are left to stop(), which
// setContentURL calls first.
void MoviePlayerController::resetPlayback() {
  ++generation_;
  source_.reset();
  first_.reset();
  next_.reset();
  current_ = Picture{};
  index_ = 0;
  ended_ = false;
  loading_ = false;
  awaiting_ = false;
  playWhenLoaded_ = false;
  duration_ = 0;
  naturalWidth_ = naturalHeight_ = 0;
  passes_ = 0;
  loadError_.clear();
  loadState_ = MovieLoadState::Unknown;
  view_->setImage(nullptr);
}

void MoviePlayerController::loaded(std::shared_ptr<Source> source, std::optional<Picture> first, std::string error,
                                   double duration, int width, int height) {
  loading_ = false;
  // A source without a first picture also counts as a failure, and an empty error becomes the
  // NotAVideo description.
  if (!source || !first) {
    loadError_ = error.empty() ? describe(VideoReadError::NotAVideo) : std::move(error);
    loadState_ = MovieLoadState::Failed;
    playWhenLoaded_ = false;
    return;
  }
  source_ = std::move(source);
  first_ = std::move(first);
  duration_ = duration;
  naturalWidth_ = width;
  naturalHeight_ = height;
  loadState_ = MovieLoadState::Playable;
  show(*first_, 0);
  // A play() asked for during loading happens here, once the first picture is on screen.
  if (std::exchange(playWhenLoaded_, false)) play();
}

void MoviePlayerController::show(const Picture& picture, size_t index) {
  current_ = picture;
  index_ = index;
  view_->setImage(picture.image);
}

void MoviePlayerController::play() {
  if (state_ == MoviePlaybackState::Playing) return;
  if (loading_) {
    playWhenLoaded_ = true;
    return;
  }
  if (loadState_ != MovieLoadState::Playable) return;
  state_ = MoviePlaybackState::Playing;
  // passStart_ is set back by pausedAt_, so the pass clock resumes where it was paused. Paused at
  // 2.5 s, a picture due at 3 s shows 0.5 s after play().
  passStart_ = Process::current().clock().now() - seconds(pausedAt_);
  // The player asks only when nothing is held, pending or known to be ended, so resuming does not
  // send a second request.
  if (!next_ && !ended_ && !awaiting_) requestNext();
  schedule();
}

void MoviePlayerController::pause() {
  playWhenLoaded_ = false;
  if (state_ != MoviePlaybackState::Playing) return;
  cancelTimer();
  const std::chrono::duration<double> spent = Process::current().clock().now() - passStart_;
  // The clamp keeps the paused time within the span of the picture on screen, even when the clock
  // has run past a picture not yet delivered.
  pausedAt_ = std::clamp(spent.count(), current_.time, current_.time + current_.duration);
  state_ = MoviePlaybackState::Paused;
}

void MoviePlayerController::stop() {
  cancelTimer();
  state_ = MoviePlaybackState::Stopped;
  pausedAt_ = 0;
  playWhenLoaded_ = false;
  if (first_) {
    // Pictures asked for from further on are no longer wanted.
    ++generation_;
    awaiting_ = false;
    ended_ = false;
    next_.reset();
    show(*first_, 0);
  }
}

void MoviePlayerController::requestNext() {
  awaiting_ = true;
  std::weak_ptr<char> alive = alive_;
  const uint64_t generation = generation_;
  // Asks for the picture after the one on screen; show() has set index_ before each request.
  source_->request(index_ + 1, [this, alive, generation](std::optional<Picture> picture) {
    if (alive.lock()) received(generation, std::move(picture));
  });
}

void MoviePlayerController::received(uint64_t generation, std::optional<Picture> picture) {
  if (generation != generation_) return;
  awaiting_ = false;
  if (picture) {
    // A picture stamped earlier than the one shown is moved up to its time, so pictures never go
    // back. The zero clamp in schedule then shows it at once.
    picture->time = std::max(picture->time, current_.time);
    next_ = std::move(picture);
  } else {
    ended_ = true;
  }
  schedule();
}

void MoviePlayerController::schedule() {
  cancelTimer();
  if (state_ != MoviePlaybackState::Playing) return;
  double at;
  std::function<void()> then;
  if (next_) {
    at = next_->time;
    then = [this] { showNext(); };
  } else if (ended_) {
    // With no picture left, the pass ends when the current picture's duration runs out.
    at = current_.time + current_.duration;
    then = [this] { endPass(); };
  } else {
    // The decoder has not handed the next picture over yet; it schedules when it does.
    return;
  }
  // Measured on the process clock from the start of the pass. A picture that is already late gets
  // a wait of zero and fires at once.
  const Duration left = passStart_ + seconds(at) - Process::current().clock().now();
  // The destructor invalidates the timer before the player goes.
  timer_ = Timer::scheduledTimer(std::max(left, Duration::zero()), false, [then = std::move(then)](Timer&) { then(); });
}

void MoviePlayerController::showNext() {
  timer_.reset();
  const Picture next = std::move(*next_);
  next_.reset();
  // Showing moves index_ forward before requestNext, so the next request asks for the picture
  // after this one.
  show(next, index_ + 1);
  requestNext();
  schedule();
}

void MoviePlayerController::endPass() {
  timer_.reset();
  const double length = current_.time + current_.duration;
  // A reader that reported no duration gets the length of the first pass played.
  if (duration_ <= 0) duration_ = length;
  ++passes_;
  if (repeatMode_ != MovieRepeatMode::One) {
    stop();
    return;
  }
  // With repeat One, the next pass's times count from the end of this one. Raising generation_
  // drops any answer still owed for the old pass.
  passStart_ += seconds(length);
  ++generation_;
  ended_ = false;
  next_.reset();
  show(*first_, 0);
  requestNext();
  schedule();
}

void MoviePlayerController::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

double MoviePlayerController::currentPlaybackTime() const {
  if (state_ == MoviePlaybackState::Playing) {
    const std::chrono::duration<double> spent = Process::current().clock().now() - passStart_;
    // While playing, the time is held at the end of the picture on screen when the decoder is
    // late. Otherwise it is the paused position, or 0 after a stop.
    return std::clamp(spent.count(), current_.time, current_.time + current_.duration);
  }
  return pausedAt_;
}

// Gives none until a first picture has loaded.
ui::ImagePtr MoviePlayerController::currentFrame() const { return first_ ? current_.image : nullptr; }

}  // namespace platform::media
