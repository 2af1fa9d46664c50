// A row of equal segments with titles, one of them selected (or none, -1). A tap on a segment selects it and
// sends value-changed. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace ui {

class SegmentedControl : public Control {
 public:
  explicit SegmentedControl(std::vector<std::string> items = {}, Rect frame = {});

  size_t numberOfSegments() const { return titles_.size(); }
  std::string titleForSegment(size_t index) const;
  void setTitle(std::string title, size_t index);
  void insertSegment(std::string title, size_t index);
  void removeAllSegments();
  long selectedSegmentIndex() const { return selected_; }
  // Sends nothing: only a person's tap does. Out of range: none selected.
  void setSelectedSegmentIndex(long index);
  // The segment under a point of the control; -1 when none.
  long segmentAt(Point location) const;

  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // The titles joined by " | ", the selected one in brackets.
  std::string visibleText() const override;

 protected:
  void touchEndedInside(Point location) override;

 private:
  std::vector<std::string> titles_;
  long selected_ = -1;
  Font font_ = Font::systemFont(13);
};

}  // namespace ui
