/*
 * Keeps an on flag and draws it as a rounded track with a white knob; a tap flips the flag and
 * reports value-changed.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

// Only the origin of the given frame is kept; the size is always 51 × 31.
Switch::Switch(Rect frame) : Control(Rect(frame.origin, {51, 31})) {}

void Switch::setOn(bool on, bool) {
  on_ = on;
  setNeedsDisplay();
}

void Switch::touchEndedInside(Point) {
  setOn(!on_, true);
  sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void Switch::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(on_ ? onTint_ : Color::withWhite(0.9, 1));
  context.addRoundedRect(rect, rect.height() / 2);
  context.fillPath();
  const double knob = rect.height() - 4;
  context.setFillColor(Color::whiteColor());
  // The knob sits 2 points in from the right when on and from the left when off; 31 high gives a
  // 27-point knob.
  context.addEllipse({on_ ? rect.maxX() - knob - 2 : rect.minX() + 2, rect.minY() + 2, knob, knob});
  context.fillPath();
}

}  // namespace ui
