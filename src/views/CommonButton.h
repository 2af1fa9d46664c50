// A button whose background images follow its background colour: on every draw the normal background is a
// picture of the current background colour and the highlighted one black at alpha 0.2. Disabling it turns
// its background grey ("#CCCCCC"); enabling it again keeps the colour it has then. Main thread.
#pragma once

#include "platform/ui/Button.h"

class CommonButton : public ui::Button {
 public:
  using ui::Button::Button;

  // A 50 × 50 point image at the screen's scale, not opaque, filled with the colour.
  static ui::ImagePtr imageWithColor(const ui::Color& color);

  void setEnabled(bool enabled) override;
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
};
