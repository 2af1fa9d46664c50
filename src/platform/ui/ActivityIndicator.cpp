/*
 * Draws a wait wheel of twelve spokes whose side follows the style: 37 for WhiteLarge, 20
 * otherwise. Its color comes from the style, and setColor overrides that until the next setStyle.
 * startAnimating and stopAnimating only flip animating_ and visibility. drawRect uses no time or
 * phase, so the spokes come out the same on every call.
 */
#include "platform/ui/ActivityIndicator.h"

#include <cmath>
#include <numbers>

#include "platform/ui/GraphicsContext.h"

namespace ui {
namespace {

double sideOf(ActivityIndicatorStyle style) { return style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20; }
Color colorOf(ActivityIndicatorStyle style) {
  return style == ActivityIndicatorStyle::Gray ? Color::grayColor() : Color::whiteColor();
}

}  // namespace

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : View(Rect(0, 0, sideOf(style), sideOf(style))), style_(style), color_(colorOf(style)) {
  setUserInteractionEnabled(false);
  // Starts hidden because hidesWhenStopped_ defaults to true and the wheel is not yet animating.
  setHidden(true);
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style) {
  style_ = style;
  color_ = colorOf(style);
  setFrame({frame().origin, {sideOf(style), sideOf(style)}});
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While animating, the wheel stays visible, and the new setting takes effect at the next
  // stopAnimating.
  if (!animating_) setHidden(hides);
}

void ActivityIndicator::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicator::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicator::sizeThatFits(Size) const { return {sideOf(style_), sideOf(style_)}; }

void ActivityIndicator::drawRect(GraphicsContext& context, const Rect& rect) {
  // Twelve spokes fading round the wheel.
  const double radius = std::min(rect.width(), rect.height()) / 2;
  const double inner = radius * 0.45;
  context.setLineWidth(std::max(1.5, radius * 0.18));
  for (int i = 0; i < 12; ++i) {
    double angle = i * std::numbers::pi / 6;
    double c = std::cos(angle);
    double s = std::sin(angle);
    // Opacity rises from a quarter of the color's alpha at spoke 0 to the full alpha at spoke 11,
    // where 0.25 + 0.75 × 11 / 11 = 1.
    context.setStrokeColor(color_.withAlpha(color_.alpha * (0.25 + 0.75 * i / 11.0)));
    context.moveTo({rect.midX() + c * inner, rect.midY() + s * inner});
    context.lineTo({rect.midX() + c * radius * 0.9, rect.midY() + s * radius * 0.9});
    context.strokePath();
  }
}

}  // namespace ui
