// A press held for at least the minimum duration: Began when it is reached, Ended when the finger lifts.
// Main thread.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  double minimumPressDuration() const { return minimum_; }  // seconds
  void setMinimumPressDuration(double seconds) { minimum_ = seconds; }

 private:
  double minimum_ = 0.5;
};

}  // namespace ui
