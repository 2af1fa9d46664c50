// The movie player: a view that shows a movie file's pictures in turn on the process clock. A movie file (MP4/H.264,
// MPEG-4, Motion JPEG and whatever else the video reader decodes) is opened and decoded off the main thread, one
// picture ahead of the one on show, and each picture is handed to the main thread; until the first has come the
// load state is Unknown, and `play()` asked for then starts once it has. An animated GIF file, what this device's
// camera once recorded, still plays, read at once, each frame for its own delay. A file that is missing, too large,
// damaged or no movie leaves the player with nothing to play, its load state Failed and the reason kept; playing
// it then does nothing. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace platform::media {

enum class MovieRepeatMode { None = 0, One = 1 };
enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2 };
enum class MovieLoadState { Unknown = 0, Playable = 1, Failed = 2 };

class MoviePlayerController {
 public:
  // Movie files larger than this are not read.
  static constexpr std::uintmax_t kMaxMovieBytes = 64u << 20;

  MoviePlayerController();
  ~MoviePlayerController();
  MoviePlayerController(const MoviePlayerController&) = delete;
  MoviePlayerController& operator=(const MoviePlayerController&) = delete;

  // The view the movie shows in; black where no picture is.
  const std::shared_ptr<ui::ImageView>& view() const { return view_; }

  // A new file stops what plays; a GIF file is read at once, a movie file is opened off the main thread.
  void setContentURL(const std::string& path);
  const std::string& contentURL() const { return contentURL_; }
  MovieLoadState loadState() const { return loadState_; }
  // Why the last file could not be loaded; empty after a good one.
  const std::string& loadError() const { return loadError_; }

  MovieRepeatMode repeatMode() const { return repeatMode_; }
  void setRepeatMode(MovieRepeatMode mode) { repeatMode_ = mode; }
  MovieScalingMode scalingMode() const { return scalingMode_; }
  void setScalingMode(MovieScalingMode mode);

  // Plays on from where it stands; at the end it starts again with repeat mode One, else it stops at the start.
  // Nothing for a movie that did not load; a movie still loading starts when it has.
  void play();
  void pause();
  // Stops and goes back to the first picture.
  void stop();
  MoviePlaybackState playbackState() const { return state_; }

  // One pass of the movie, seconds.
  double duration() const { return duration_; }
  // The pictures' size in pixels; 0 × 0 until loaded.
  int naturalWidth() const { return naturalWidth_; }
  int naturalHeight() const { return naturalHeight_; }
  // Seconds into the current pass.
  double currentPlaybackTime() const;
  // The picture on show (null when nothing loaded), its place in the pass counted from 0, and how many passes
  // have ended.
  ui::ImagePtr currentFrame() const;
  size_t currentFrameIndex() const { return index_; }
  uint64_t completedPasses() const { return passes_; }
  // True while the file is being opened or the picture after the one on show is being decoded: the clock can
  // move on without the picture changing until the decoder has handed it over.
  bool isDecoding() const { return loading_ || awaiting_; }

  // Where the pictures come from (a GIF in memory or a movie decoded off the main thread); public for the
  // player's own source file.
  struct Picture {
    ui::ImagePtr image;
    // Seconds into the pass at which it shows, and for how long at most.
    double time = 0;
    double duration = 0;
  };
  class Source;

 private:
  void resetPlayback();
  void loaded(std::shared_ptr<Source> source, std::optional<Picture> first, std::string error, double duration,
              int width, int height);
  void requestNext();
  void received(uint64_t generation, std::optional<Picture> picture);
  void schedule();
  void showNext();
  void endPass();
  void show(const Picture& picture, size_t index);
  void cancelTimer();

  std::shared_ptr<ui::ImageView> view_;
  std::string contentURL_;
  MovieLoadState loadState_ = MovieLoadState::Unknown;
  std::string loadError_;
  MovieRepeatMode repeatMode_ = MovieRepeatMode::None;
  MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;

  std::shared_ptr<Source> source_;
  std::optional<Picture> first_;
  Picture current_;
  std::optional<Picture> next_;
  size_t index_ = 0;
  // The source said the picture on show is the pass's last.
  bool ended_ = false;
  bool loading_ = false;
  bool awaiting_ = false;
  bool playWhenLoaded_ = false;
  // Bumped whenever the pictures asked for so far are no longer wanted (a new file, a stop, a new pass).
  uint64_t generation_ = 0;
  // Dropped with the player, so that a picture handed over late finds nobody.
  std::shared_ptr<char> alive_ = std::make_shared<char>();

  double duration_ = 0;
  int naturalWidth_ = 0;
  int naturalHeight_ = 0;
  // Process time at which the current pass began, while playing; seconds into the pass otherwise.
  TimePoint passStart_{};
  double pausedAt_ = 0;
  uint64_t passes_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform::media
