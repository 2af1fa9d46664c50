#pragma once

#include "platform/ui/ViewController.h"

// Styles the sharing service's own screens as the app's: their navigation bar's background, and on a pad a
// title label. The application delegate keeps one and hands it to the share panel. Main thread.
class ShareViewAppearanceDelegate {
 public:
  // The phone's interface orientations: 1 and 2 portrait, 3 and 4 landscape.
  static constexpr int kLandscapeLeft = 3;
  static constexpr int kLandscapeRight = 4;

  // Before a sharing screen is shown.
  void viewOnWillDisplay(ui::ViewController& controller, int shareType, int orientation = 1);
  // When the sharing screen turns to a new orientation.
  void didRotateFromInterfaceOrientation(ui::ViewController& controller, int orientation, int shareType);
};
