// A view that plays an animated GIF. It reads every frame of the file and each frame's delay when it is made
// (synchronously, on the main thread), and plays the frames as a key-frame animation of its contents: each
// frame starts at its share of the delays before it, one pass lasts kAnimationDuration whatever the file's own
// total (so the file's pacing keeps its proportions), and the passes repeat kRepeatCount times. Between
// animations it shows nothing. A file that is missing or does not decode gives a view with no frames, which
// plays nothing. Made with std::make_shared. Main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/View.h"

class SvGifView : public ui::View {
 public:
  // The key the animation is added under, one pass's length in seconds and the number of passes.
  static constexpr const char* kAnimationKey = "gifAnimation";
  static constexpr double kAnimationDuration = 20;
  static constexpr int kRepeatCount = 5;

  // The contents animation as it was added.
  struct GifAnimation {
    // Where each frame starts within a pass, from 0 to 1.
    std::vector<float> keyTimes;
    std::vector<ui::ImagePtr> values;
    double duration = kAnimationDuration;
    int repeatCount = kRepeatCount;
    double beganAt = 0;  // seconds on the Process clock
  };

  // The view with that frame; the file's frames read when a file is given.
  SvGifView(ui::Rect frame, const std::optional<std::filesystem::path>& fileURL);
  // The view sized to the GIF's pixels (0 × 0 without frames), centred on the point.
  SvGifView(ui::Point center, const std::optional<std::filesystem::path>& fileURL);
  ~SvGifView() override;

  // The frame pictures of a GIF file alone; empty when it has none.
  static std::vector<ui::ImagePtr> framesInGif(const std::filesystem::path& fileURL);

  const std::vector<ui::ImagePtr>& frames() const { return frames_; }
  // Seconds, in file order; a frame that states no delay counts 0.1 s, as browsers do.
  const std::vector<double>& frameDelayTimes() const { return frameDelayTimes_; }
  double totalTime() const { return totalTime_; }
  // The pixel size of the frames (the last frame read wins).
  double width() const { return width_; }
  double height() const { return height_; }

  // Adds the animation under kAnimationKey, replacing one that runs; nothing for a view without frames.
  void startGif();
  // Removes every animation.
  void stopGif();
  // Whenever the animation ends: after its last pass (finished) or when removed or replaced.
  virtual void animationDidStop(bool finished);

  // Null while no animation runs.
  const GifAnimation* gifAnimation() const { return animation_ ? &*animation_ : nullptr; }
  // The frame shown now; none between animations.
  std::optional<size_t> currentFrameIndex() const;

  // The view draws the frame shown now over its bounds (it is the picture's layer).
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  // "<file> <frame>/<count>" while a frame shows.
  std::string visibleImageName() const override;

 private:
  static std::vector<ui::GifFrame> decode(const std::filesystem::path& fileURL);
  void read(const std::optional<std::filesystem::path>& fileURL);
  // Ends the running animation, if any, and tells animationDidStop.
  void endAnimation(bool finished);

  std::string fileName_;
  std::vector<ui::ImagePtr> frames_;
  std::vector<double> frameDelayTimes_;
  double totalTime_ = 0;
  double width_ = 0;
  double height_ = 0;
  std::optional<GifAnimation> animation_;
  platform::TaskHandle end_;
};
