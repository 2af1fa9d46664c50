// An on/off switch, 51 × 31 points. A tap flips it and sends value-changed. Main thread.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class Switch : public Control {
 public:
  explicit Switch(Rect frame = {});

  bool isOn() const { return on_; }
  // Sends nothing: only a person's tap does.
  void setOn(bool on, bool animated = false);
  const Color& onTintColor() const { return onTint_; }
  void setOnTintColor(const Color& color) { onTint_ = color; }

  Size sizeThatFits(Size) const override { return {51, 31}; }
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleText() const override { return on_ ? "on" : "off"; }

 protected:
  void touchEndedInside(Point location) override;

 private:
  bool on_ = false;
  Color onTint_ = Color::rgb255(76, 217, 100);
};

}  // namespace ui
