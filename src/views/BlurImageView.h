// An image view that shows its image blurred, with the blur made from its four settings as they are when the
// image is set. A null image is ignored: the old picture stays. Main thread.
#pragma once

#include "platform/ui/ImageView.h"

class BlurImageView : public ui::ImageView {
 public:
  explicit BlurImageView(ui::Rect frame = {});

  // Radius 5, tint white at alpha 0.1, saturation factor 1.5, no mask.
  void setDefaultParam();

  float blurRadius() const { return blurRadius_; }
  void setBlurRadius(float radius) { blurRadius_ = radius; }
  // The blur's tint; it stands in for the view's tint colour.
  ui::Color tintColor() const override { return tint_; }
  void setTintColor(const ui::Color& color) override { tint_ = color; }
  float deltaFactor() const { return deltaFactor_; }
  void setDeltaFactor(float factor) { deltaFactor_ = factor; }
  const ui::ImagePtr& maskImage() const { return maskImage_; }
  void setMaskImage(ui::ImagePtr mask) { maskImage_ = std::move(mask); }

  void setImage(ui::ImagePtr image) override;

 private:
  float blurRadius_ = 5;
  ui::Color tint_;
  float deltaFactor_ = 1.5f;
  ui::ImagePtr maskImage_;
};
