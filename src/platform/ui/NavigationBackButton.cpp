/*
 * Draws the back button's chevron itself and reserves room for it through the content insets, so
 * the title starts kChevronRoom points in and the bar can size the button from widthFor.
 */
#include "platform/ui/NavigationBackButton.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

NavigationBackButton::NavigationBackButton() : Button(Rect(0, 0, kChevronRoom, 44)) {
  titleLabel()->setFont(Font::systemFont(17));
  setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  setContentEdgeInsets({0, kChevronRoom, 0, kTrailingRoom});
}

double NavigationBackButton::widthFor(const std::string& title) const {
  if (title.empty()) return kChevronRoom;
  Label measure;
  measure.setFont(titleLabel()->font());
  measure.setText(title);
  // A label with the button's font measures the title without bounds; a 50-point title gives 27 +
  // 50 + 8 = 85.
  return kChevronRoom + measure.sizeThatFits({0, 0}).width + kTrailingRoom;
}

void NavigationBackButton::drawRect(GraphicsContext& context, const Rect& rect) {
  // The phone's chevron: two strokes meeting at a point on the left, 21 points tall.
  const double mid = rect.midY();
  // Stroked in the title's current colour, so the chevron follows the tint and the control's
  // state.
  context.setStrokeColor(currentTitleColor());
  context.setLineWidth(3);
  context.moveTo({rect.minX() + 19.5, mid - 10.5});
  context.lineTo({rect.minX() + 9, mid});
  context.lineTo({rect.minX() + 19.5, mid + 10.5});
  context.strokePath();
}

std::string NavigationBackButton::visibleText() const {
  const std::string title = currentTitle();
  return title.empty() ? "<" : title;
}

}  // namespace ui
