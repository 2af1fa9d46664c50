// A button with a background colour per control state, kept as one-pixel background images. Main thread.
#pragma once

#include "platform/ui/Button.h"

class DYButton : public ui::Button {
 public:
  using ui::Button::Button;
  using ui::Button::setBackgroundColor;

  // A 1 × 1 point image at scale 1, not opaque, filled with the colour.
  static ui::ImagePtr imageWithColor(const ui::Color& color);
  void setBackgroundColor(const ui::Color& color, ui::ControlState state);
};
