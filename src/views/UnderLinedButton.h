// A text button underlined in its title's colour: on every draw the background is cleared and a half-point
// line is drawn under the title, from its left edge to its right edge. Main thread.
#pragma once

#include "views/CommonButton.h"

class UnderLinedButton : public CommonButton {
 public:
  using CommonButton::CommonButton;

  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  // Where the line goes: title top + title height + the font's descender + the shadow offset's height + 2.
  double underlineY() const;
};
