/*
 * Draws an image view's current picture, placed by its content mode and clipped to its bounds. All
 * timing runs on the Process clock. started_ is set by startAnimating, and by setImage when the
 * new image has frames; elapsedSeconds measures from that point. isAnimating ends a counted
 * animation once its cycles have passed. displayedImage then picks a frame from the elapsed time
 * modulo one cycle, or falls back to the plain image. contentRect is the placement rule shared
 * with other drawing code, such as the picker's thumbnails.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/runtime/Process.h"
#include "platform/ui/GraphicsContext.h"

namespace ui {
namespace {

// The Process clock's time as seconds since its epoch, to be subtracted from started_ in the same
// units.
double now() {
  return std::chrono::duration<double>(platform::Process::current().clock().now().time_since_epoch()).count();
}

}  // namespace

// Touches are off by default, so a tap aimed at a picture passes through to what lies under it.
ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

// The frame takes the image's size at the origin; a null image gives a zero-sized view.
ImageView::ImageView(ImagePtr image) : ImageView(Rect({0, 0}, image ? image->size() : Size{})) {
  image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
  image_ = std::move(image);
  // Only an image with frames restarts the clock, so a newly set animated image begins at its
  // first frame.
  if (image_ && !image_->images().empty()) started_ = platform::Process::current().clock().now();
  setNeedsDisplay();
}

void ImageView::startAnimating() {
  // With no frames nothing starts and animating_ stays false.
  if (animationImages_.empty()) return;
  animating_ = true;
  started_ = platform::Process::current().clock().now();
}

double ImageView::elapsedSeconds() const {
  return now() - std::chrono::duration<double>(started_.time_since_epoch()).count();
}

bool ImageView::isAnimating() const {
  if (!animating_) return false;
  // A repeat count of zero or less never ends.
  if (repeatCount_ <= 0) return true;
  // Example: 12 frames with no duration give a 0.4-second cycle; with a repeat count of 3,
  // isAnimating turns false after 1.2 seconds and displayedImage falls back to image_.
  double cycle = animationDuration_ > 0 ? animationDuration_ : animationImages_.size() / 30.0;
  return elapsedSeconds() < cycle * repeatCount_;
}

ImagePtr ImageView::displayedImage() const {
  auto frameOf = [&](const std::vector<ImagePtr>& frames, double duration) {
    double cycle = duration > 0 ? duration : frames.size() / 30.0;
    // max clamps a clock reading earlier than started_ to the first frame.
    double t = std::fmod(std::max(0.0, elapsedSeconds()), cycle);
    // min keeps rounding at the very end of a cycle from indexing one past the last frame.
    // Example: 12 frames, a 0.4-second cycle and 0.95 seconds elapsed give t = 0.15 and index
    // floor(0.375 * 12) = 4.
    size_t index = std::min(frames.size() - 1, static_cast<size_t>(t / cycle * static_cast<double>(frames.size())));
    return frames[index];
  };
  if (isAnimating()) return frameOf(animationImages_, animationDuration_);
  // An animated image only cycles when it has a positive duration; otherwise the image itself is
  // shown.
  if (image_ && !image_->images().empty() && image_->duration() > 0)
    return frameOf(image_->images(), image_->duration());
  return image_;
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

void ImageView::drawRect(GraphicsContext& context, const Rect& rect) {
  ImagePtr shown = displayedImage();
  if (!shown) return;
  // A resizable image is stretched over the whole rect; anything else is placed by the content
  // mode and may overflow, which the clip trims.
  Rect target = shown->isResizable() ? rect : contentRect(contentMode(), shown->size(), rect);
  context.saveState();
  context.clipToRect(rect);
  context.drawImage(*shown, target, 1, tintColor());
  context.restoreState();
}

std::string ImageView::visibleImageName() const { return image_ ? image_->name() : std::string(); }

Rect contentRect(ContentMode mode, Size size, const Rect& b) {
  // Content with no width or height simply takes the bounds.
  if (size.width <= 0 || size.height <= 0) return b;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      double sx = b.width() / size.width;
      double sy = b.height() / size.height;
      // Fit takes the smaller scale and fill the larger, and either way the result is centred.
      // Example: 200x100 content in 100x100 bounds fits at 0.5 as 100x50 at y 25, or fills at 1.0
      // as 200x100 at x -50.
      double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      Size fitted{size.width * s, size.height * s};
      return {b.midX() - fitted.width / 2, b.midY() - fitted.height / 2, fitted.width, fitted.height};
    }
    default:
      break;
  }
  // The remaining modes keep the natural size and start centred; each case below moves one or both
  // axes to an edge, and Center keeps both.
  double x = b.midX() - size.width / 2;
  double y = b.midY() - size.height / 2;
  switch (mode) {
    case ContentMode::Top:
      y = b.minY();
      break;
    case ContentMode::Bottom:
      y = b.maxY() - size.height;
      break;
    case ContentMode::Left:
      x = b.minX();
      break;
    case ContentMode::Right:
      x = b.maxX() - size.width;
      break;
    case ContentMode::TopLeft:
      x = b.minX();
      y = b.minY();
      break;
    case ContentMode::TopRight:
      x = b.maxX() - size.width;
      y = b.minY();
      break;
    case ContentMode::BottomLeft:
      x = b.minX();
      y = b.maxY() - size.height;
      break;
    case ContentMode::BottomRight:
      x = b.maxX() - size.width;
      y = b.maxY() - size.height;
      break;
    default:
      break;
  }
  return {x, y, size.width, size.height};
}

}  // namespace ui
