// The navigation bar's own back button, shown on a pushed screen that has no left item of its own: a chevron
// and the title the bar gives it (the screen below's title, "返回" / "Back" when that does not fit, nothing when
// neither does), in the bar's tint. The bar sets its frame and what a tap does. Main thread.
#pragma once

#include <string>

#include "platform/ui/Button.h"

namespace ui {

class NavigationBackButton : public Button {
 public:
  // The room the chevron takes before the title, and after the title to the button's end.
  static constexpr double kChevronRoom = 27;
  static constexpr double kTrailingRoom = 8;

  NavigationBackButton();
  // The width that shows `title` whole (the chevron's alone for the empty title).
  double widthFor(const std::string& title) const;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // The chevron shows no text of its own: describe and the finders see the title, or "<" without one.
  std::string visibleText() const override;
};

}  // namespace ui
