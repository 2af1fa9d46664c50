/*
 * Holds the segment titles and a selected index, with -1 for none, and turns them into a drawn
 * row, a hit test and readable text. Taps come through touchEndedInside, which maps the point to a
 * segment with segmentAt before it selects and reports. setSelectedSegmentIndex checks the index
 * and asks for a redraw.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"

namespace ui {

SegmentedControl::SegmentedControl(std::vector<std::string> items, Rect frame)
    : Control(frame), titles_(std::move(items)) {}

std::string SegmentedControl::titleForSegment(size_t index) const {
  // An out-of-range index gives an empty title.
  return index < titles_.size() ? titles_[index] : std::string();
}

void SegmentedControl::setTitle(std::string title, size_t index) {
  if (index < titles_.size()) titles_[index] = std::move(title);
}

void SegmentedControl::insertSegment(std::string title, size_t index) {
  // An index past the end is clamped, so the title is appended.
  titles_.insert(titles_.begin() + static_cast<ptrdiff_t>(std::min(index, titles_.size())), std::move(title));
  // Keeps the same title selected when a segment goes in at or before it: with 1 selected,
  // inserting at 0 moves the selection to 2.
  if (selected_ >= static_cast<long>(index)) ++selected_;
}

void SegmentedControl::removeAllSegments() {
  titles_.clear();
  selected_ = -1;
}

void SegmentedControl::setSelectedSegmentIndex(long index) {
  // Any out-of-range value, e.g. 5 with three titles, is stored as -1.
  selected_ = index >= 0 && index < static_cast<long>(titles_.size()) ? index : -1;
  setNeedsDisplay();
}

long SegmentedControl::segmentAt(Point location) const {
  if (titles_.empty() || !bounds().contains(location)) return -1;
  // Segments are equal slices: 300 points over 3 titles gives 100 each, so x = 250 falls in
  // segment 2.
  double width = bounds().width() / static_cast<double>(titles_.size());
  // The min caps the result at the last segment's index.
  return std::min(static_cast<long>(titles_.size()) - 1, static_cast<long>(std::floor(location.x / width)));
}

void SegmentedControl::touchEndedInside(Point location) {
  long index = segmentAt(location);
  // A tap outside every segment, or on the one already chosen, sends nothing.
  if (index < 0 || index == selected_) return;
  setSelectedSegmentIndex(index);
  sendActionsForControlEvents(ControlEvents::ValueChanged);
}

void SegmentedControl::drawRect(GraphicsContext& context, const Rect& rect) {
  if (titles_.empty()) return;
  const Color tint = tintColor();
  const double width = rect.width() / static_cast<double>(titles_.size());
  for (size_t i = 0; i < titles_.size(); ++i) {
    Rect segment(rect.x() + width * static_cast<double>(i), rect.y(), width, rect.height());
    bool chosen = static_cast<long>(i) == selected_;
    if (chosen) {
      context.setFillColor(tint);
      context.fillRect(segment);
    }
    // Each title is laid out at its segment's width and boxed by its own laid-out height, so it
    // sits centred vertically.
    TextLayout layout = layoutText(platform::AttributedString(titles_[i]), TextStyle{font_, segment.width(), 1});
    Rect box(segment.x(), segment.midY() - layout.size.height / 2, segment.width(), layout.size.height);
    // The selected title is white over the tint fill; the others take the tint with no fill.
    context.drawText(platform::AttributedString(titles_[i]), layout, box, TextAlignment::Center, font_,
                     chosen ? Color::whiteColor() : tint);
  }
  context.setStrokeColor(tint);
  context.setLineWidth(1);
  // The half-point inset keeps the 1-point stroke inside the rect.
  context.addRoundedRect(rect.insetBy(0.5, 0.5), 4);
  context.strokePath();
}

std::string SegmentedControl::visibleText() const {
  std::string text;
  for (size_t i = 0; i < titles_.size(); ++i) {
    if (i > 0) text += " | ";
    // Titles A, B and C with 1 selected read "A | [B] | C".
    text += static_cast<long>(i) == selected_ ? "[" + titles_[i] + "]" : titles_[i];
  }
  return text;
}

}  // namespace ui
