// The main screen as the device profile gives it: bounds in points (320 × 568 unless the profile says
// otherwise) and scale. Read afresh on every call, so a changed profile shows at once. Any thread.
#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

class Screen {
 public:
  static Rect mainBounds();
  static double mainScale();
};

}  // namespace ui
