// The row of dots of a paged view: one per page, the current one highlighted. A tap on the left half goes one
// page back, on the right half one forward, and sends value-changed. Main thread.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class PageControl : public Control {
 public:
  explicit PageControl(Rect frame = {});

  long numberOfPages() const { return pages_; }
  void setNumberOfPages(long pages);
  long currentPage() const { return current_; }
  // Kept within the pages.
  void setCurrentPage(long page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  const Color& pageIndicatorTintColor() const { return dotColor_; }
  void setPageIndicatorTintColor(const Color& color) { dotColor_ = color; }
  const Color& currentPageIndicatorTintColor() const { return currentColor_; }
  void setCurrentPageIndicatorTintColor(const Color& color) { currentColor_ = color; }

  // 7-point dots 16 points apart, in a 37-point-high row.
  static Size sizeForNumberOfPages(long pages);
  Size sizeThatFits(Size) const override { return sizeForNumberOfPages(pages_); }
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleText() const override;

 protected:
  void touchEndedInside(Point location) override;

 private:
  long pages_ = 0;
  long current_ = 0;
  bool hidesForSinglePage_ = false;
  Color dotColor_ = Color::withWhite(1, 0.2);
  Color currentColor_ = Color::whiteColor();
};

}  // namespace ui
