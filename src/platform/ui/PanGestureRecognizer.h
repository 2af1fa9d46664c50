// A drag: Began, Changed with the translation from the start and the velocity, then Ended. Main thread.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  // In the attached view's coordinates (points, and points per second).
  Point translationInView() const { return translation_; }
  void setTranslation(Point translation) { translation_ = translation; }
  Point velocityInView() const { return velocity_; }
  void setVelocity(Point velocity) { velocity_ = velocity; }

 private:
  Point translation_;
  Point velocity_;
};

}  // namespace ui
