/*
 * Reads a GIF's frames and delays once, when the view is made, and then plays them as one timed
 * animation. startGif turns the delays into key times and stamps the start time. drawRect and
 * visibleImageName ask currentFrameIndex which frame the clock now falls on. A main-loop task,
 * posted for the whole run, ends the animation; endAnimation is the one way out, whether reached
 * by that task, by stopGif or by a new startGif.
 */
#include "views/SvGifView.h"

#include <chrono>
#include <cmath>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageCodec.h"

namespace {

double now() { return ui::Animator::now(); }

}  // namespace

SvGifView::SvGifView(ui::Rect frame, const std::optional<std::filesystem::path>& fileURL) : View(frame) {
  read(fileURL);
}

SvGifView::SvGifView(ui::Point center, const std::optional<std::filesystem::path>& fileURL)
    : View(ui::Rect(center.x, center.y, 0, 0)) {
  // The frame is still 0 × 0 here, and read fills width_ and height_ before it is centred: a 40 ×
  // 20 GIF at (100, 100) gets the frame (80, 90, 40, 20).
  read(fileURL);
  setFrame({center.x - width_ / 2, center.y - height_ / 2, width_, height_});
}

SvGifView::~SvGifView() { end_.cancel(); }

std::vector<ui::GifFrame> SvGifView::decode(const std::filesystem::path& fileURL) {
  auto bytes = platform::fs::readFile(fileURL);
  // A file that cannot be read or decoded gives no frames, so read leaves the view empty and
  // startGif does nothing.
  if (!bytes) return {};
  auto decoded = ui::decodeGifFrames(*bytes);
  return decoded ? std::move(*decoded) : std::vector<ui::GifFrame>();
}

void SvGifView::read(const std::optional<std::filesystem::path>& fileURL) {
  if (!fileURL) return;
  // Kept only for visibleImageName.
  fileName_ = fileURL->filename().string();
  for (auto& frame : decode(*fileURL)) {
    width_ = frame.image->pixelWidth();
    height_ = frame.image->pixelHeight();
    frameDelayTimes_.push_back(frame.delay);
    totalTime_ += frame.delay;
    frames_.push_back(std::move(frame.image));
  }
}

std::vector<ui::ImagePtr> SvGifView::framesInGif(const std::filesystem::path& fileURL) {
  std::vector<ui::ImagePtr> frames;
  for (auto& frame : decode(fileURL)) frames.push_back(std::move(frame.image));
  return frames;
}

void SvGifView::startGif() {
  if (frames_.empty()) return;
  // A running animation is ended first, so it reports animationDidStop(false) before the new one
  // starts.
  endAnimation(false);
  GifAnimation animation;
  // Each frame starts where the delays before it end, as a share of the whole; kept at single precision, as
  // key times are.
  double start = 0;
  for (double delay : frameDelayTimes_) {
    animation.keyTimes.push_back(static_cast<float>(start / totalTime_));
    start += delay;
  }
  animation.values = frames_;
  animation.beganAt = now();
  animation_ = std::move(animation);
  setNeedsDisplay();

  // The task holds the view weakly so it never keeps it alive, and the destructor cancels it; the
  // run lasts 20 s × 5 passes = 100 s.
  std::weak_ptr<View> weak = weak_from_this();
  const auto length = std::chrono::duration<double>(kAnimationDuration * kRepeatCount);
  end_ =
      platform::Process::current().mainLoop().postAfter(std::chrono::duration_cast<platform::Duration>(length), [weak] {
        if (auto self = std::static_pointer_cast<SvGifView>(weak.lock())) self->endAnimation(true);
      });
}

void SvGifView::stopGif() { endAnimation(false); }

void SvGifView::endAnimation(bool finished) {
  // With no animation nothing is reported, so stopGif on an idle view calls no animationDidStop.
  if (!animation_) return;
  end_.cancel();
  animation_.reset();
  animationDidStop(finished);
}

void SvGifView::animationDidStop(bool) {
  // The frames were only ever the animation's; with it gone the layer has no contents left to show.
  setNeedsDisplay();
}

std::optional<size_t> SvGifView::currentFrameIndex() const {
  if (!animation_ || animation_->values.empty()) return std::nullopt;
  const double elapsed = now() - animation_->beganAt;
  if (elapsed < 0 || elapsed >= animation_->duration * animation_->repeatCount) return std::nullopt;
  // Position within the current pass, from 0 up to but not including 1; the frame is the last
  // whose key time is at or below it. With delays 0.1 and 0.3, the key times are 0 and 0.25, so 7
  // s into the run gives 0.35 and frame 1.
  const double position = std::fmod(elapsed, animation_->duration) / animation_->duration;
  size_t index = 0;
  for (size_t i = 0; i < animation_->keyTimes.size(); ++i) {
    if (animation_->keyTimes[i] <= position) index = i;
  }
  return index;
}

void SvGifView::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
  if (auto index = currentFrameIndex()) context.drawImage(*animation_->values[*index], bounds());
}

std::string SvGifView::visibleImageName() const {
  auto index = currentFrameIndex();
  if (!index) return {};
  // One-based, for example "a.gif 2/5".
  return fileName_ + " " + std::to_string(*index + 1) + "/" + std::to_string(animation_->values.size());
}
