// The phone's status bar: the strip across the top of the screen with the signal, the WiFi mark while the device
// is on WiFi, the time and the battery. As from system 7 it has no background of its own: the app draws under it
// (a navigation bar's background reaches up into it) and it draws only its marks, in the style of the bar beneath
// them: dark on a light bar (a system composer's), light on a dark one, and on a ground that is neither, as the
// application's status bar style says. The key window draws it over everything it holds. Main thread.
#pragma once

#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ui {

class GraphicsContext;

class StatusBar {
 public:
  static constexpr double kHeight = 20;

  // The marks over the top kHeight points of a context `width` points wide, after what lies beneath them.
  static void draw(GraphicsContext& context, double width);
  // The style the marks take over that drawing (its top kHeight points, `width` points wide).
  static StatusBarStyle styleOver(const Image& drawn, double width);
  // The time it shows now: the device clock's time of day, as the device's locale writes a short time.
  static std::string timeText();
};

}  // namespace ui
