// The arrow of a pull-to-refresh view: an image view that turns about its centre. A turn made inside an
// animation block shows progressively over that animation's time, as frame changes do (Animation.h); what the
// view reports as its rotation is the end of the turn at once. Main thread.
#pragma once

#include <optional>

#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"

class PullKitArrowView : public ui::ImageView {
 public:
  using ui::ImageView::ImageView;

  // Radians, clockwise; 0 is the picture as drawn.
  double rotation() const { return rotation_; }
  void setRotation(double radians);
  // The rotation a person sees now, part way through an animated turn.
  double presentationRotation() const;

  // Only half turns occur, so the picture is drawn either as it is or turned upside down (point-reflected
  // about its centre), whichever the rotation a person sees is nearer to.
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  struct Turn {
    double from;
    ui::AnimationTiming timing;
  };

  double rotation_ = 0;
  std::optional<Turn> turn_;
};
