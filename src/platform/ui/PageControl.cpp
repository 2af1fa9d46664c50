/*
 * A row of dots for paged content. The page count and the current page are kept consistent by
 * clamping, and a tap steps one page towards the tapped half. Drawing places fixed-size dots
 * centred in the rect.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"

namespace ui {

PageControl::PageControl(Rect frame) : Control(frame) {}

void PageControl::setNumberOfPages(long pages) {
  // Negative counts become 0. Re-applying the current page then clamps it into the new range:
  // current 4 with the count set to 3 becomes 2.
  pages_ = std::max(0L, pages);
  setCurrentPage(current_);
}

void PageControl::setCurrentPage(long page) {
  // With no pages the current page is 0, never -1.
  current_ = pages_ == 0 ? 0 : std::clamp(page, 0L, pages_ - 1);
  setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(long pages) {
  // The width runs from the first dot's left edge to the last dot's right edge, so 3 pages give 7
  // + 16 * 2 = 39 points.
  return {pages <= 0 ? 0 : 7 + 16 * static_cast<double>(pages - 1), 37};
}

void PageControl::touchEndedInside(Point location) {
  long before = current_;
  setCurrentPage(location.x < bounds().midX() ? current_ - 1 : current_ + 1);
  // A step past either end is clamped back, so a tap there leaves current_ unchanged and sends no
  // value-changed.
  if (current_ != before) sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void PageControl::drawRect(GraphicsContext& context, const Rect& rect) {
  if (pages_ <= 0 || (hidesForSinglePage_ && pages_ == 1)) return;
  Size size = sizeForNumberOfPages(pages_);
  double x = rect.midX() - size.width / 2;
  for (long i = 0; i < pages_; ++i) {
    context.setFillColor(i == current_ ? currentColor_ : dotColor_);
    context.addEllipse({x + 16 * static_cast<double>(i), rect.midY() - 3.5, 7, 7});
    context.fillPath();
  }
}

std::string PageControl::visibleText() const {
  // Shown 1-based, so page 0 of 3 reads "1/3". With no pages the text is empty.
  return pages_ > 0 ? std::to_string(current_ + 1) + "/" + std::to_string(pages_) : std::string();
}

}  // namespace ui
