// Shows an image placed by the content mode, or a sequence of images in turn while animating. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
 public:
  explicit ImageView(Rect frame = {});
  // Sized to the image.
  explicit ImageView(ImagePtr image);

  const ImagePtr& image() const { return image_; }
  virtual void setImage(ImagePtr image);

  // The address whose picture a web-image load (platform/imaging/WebImage.h) last asked to show here; a load
  // that answers for another address than this leaves the view alone, so a reused cell shows its own row's
  // picture.
  const std::string& imageURL() const { return imageURL_; }
  void setImageURL(std::string url) { imageURL_ = std::move(url); }

  // Frames shown in turn over animationDuration seconds (0: one thirtieth of a second per frame), repeating
  // animationRepeatCount times (0: for ever), on the Process clock.
  const std::vector<ImagePtr>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<ImagePtr> images) { animationImages_ = std::move(images); }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int count) { repeatCount_ = count; }
  void startAnimating();
  void stopAnimating() { animating_ = false; }
  bool isAnimating() const;
  // The picture shown now: the running animation's current frame, an animated image's current frame, or the
  // image.
  ImagePtr displayedImage() const;

  Size sizeThatFits(Size size) const override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleImageName() const override;

 private:
  double elapsedSeconds() const;

  ImagePtr image_;
  std::string imageURL_;
  std::vector<ImagePtr> animationImages_;
  double animationDuration_ = 0;
  int repeatCount_ = 0;
  bool animating_ = false;
  platform::TimePoint started_{};
};

// Where content of `size` goes in `bounds` under `mode`.
Rect contentRect(ContentMode mode, Size size, const Rect& bounds);

}  // namespace ui
