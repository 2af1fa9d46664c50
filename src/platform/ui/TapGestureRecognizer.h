// A tap of one to three taps; it is recognised at once and ends in one step (state Ended). Main thread.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int taps) { taps_ = taps; }

 private:
  int taps_ = 1;
};

}  // namespace ui
