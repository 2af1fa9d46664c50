/*
 * Draws a pill, red by default, sized from a one-line layout of the text, and centres the text
 * inside it.
 */
#include "platform/ui/BadgeView.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"

namespace ui {

BadgeView::BadgeView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void BadgeView::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

Rect BadgeView::badgeRect() const {
  if (text_.empty()) return {};
  const TextLayout layout = layoutText(platform::AttributedString(text_), TextStyle{font_, 0, 1, LineBreakMode::Clip});
  // Example: a text 20 points wide gives 20 + 2×6 = 32, capped at the view's width, and in a
  // 100-wide view the badge starts at x = 34.
  const double width = std::min(bounds().width(), layout.size.width + 2 * kHorizontalPadding);
  return {(bounds().width() - width) / 2, 0, width, bounds().height()};
}

void BadgeView::drawRect(GraphicsContext& context, const Rect& /*rect*/) {
  const Rect badge = badgeRect();
  if (badge.isEmpty()) return;
  context.setFillColor(badgeColor_);
  // A radius of half the height turns both ends into semicircles.
  context.addRoundedRect(badge, badge.height() / 2);
  context.fillPath();
  const platform::AttributedString text(text_);
  // The text is laid out again at the badge's inner width, so a capped badge still keeps its text
  // inside the padding.
  TextLayout layout = layoutText(text, TextStyle{font_, badge.width() - 2 * kHorizontalPadding, 1});
  const double top = badge.y() + (badge.height() - layout.size.height) / 2;
  context.drawText(text, layout,
                   {badge.x() + kHorizontalPadding, top, badge.width() - 2 * kHorizontalPadding, layout.size.height},
                   TextAlignment::Center, font_, textColor_);
}

}  // namespace ui
