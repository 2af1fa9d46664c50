// The movie player: a view that shows a movie file's pictures in turn on the process clock. This device has no
// video codec; its movies are animated GIF files (what its camera records and its library holds), each frame
// shown for its own delay. A file that is missing, too large or no movie leaves the player with nothing to play,
// its load state Failed and the reason kept; playing it then does nothing. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

  // A new file stops what plays and is read at once.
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
  // Nothing for a movie that did not load.
  void play();
  void pause();
  // Stops and goes back to the first picture.
  void stop();
  MoviePlaybackState playbackState() const { return state_; }

  // One pass of the movie, seconds.
  double duration() const { return duration_; }
  // Seconds into the current pass.
  double currentPlaybackTime() const;
  // The picture on show (null when nothing loaded) and how many passes have ended.
  ui::ImagePtr currentFrame() const;
  uint64_t completedPasses() const { return passes_; }

 private:
  void load();
  void showFrame(size_t index);
  void scheduleNext();
  void advance();
  void cancelTimer();

  std::shared_ptr<ui::ImageView> view_;
  std::string contentURL_;
  MovieLoadState loadState_ = MovieLoadState::Unknown;
  std::string loadError_;
  MovieRepeatMode repeatMode_ = MovieRepeatMode::None;
  MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;
  std::vector<ui::ImagePtr> frames_;
  std::vector<double> delays_;
  double duration_ = 0;
  size_t frame_ = 0;
  // Seconds already spent on the current frame when it was paused.
  double intoFrame_ = 0;
  TimePoint frameShownAt_{};
  uint64_t passes_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform::media
