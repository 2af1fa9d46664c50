// One cell of the multimedia menu's grid: a 60-point square icon button above a 20-point title. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class XHShareMenuItemView : public ui::View {
 public:
  static constexpr double kItemWidth = 60;
  static constexpr double kIconHeight = 60;
  static constexpr double kTitleHeight = 20;

  explicit XHShareMenuItemView(ui::Rect frame = {});

  // Builds whichever of the button and the title is missing, so a cell set up twice keeps one of each.
  void setup();

  // Owned by the cell's subviews.
  std::shared_ptr<ui::Button> shareMenuItemButton() const { return shareMenuItemButton_.lock(); }
  std::shared_ptr<ui::Label> shareMenuItemTitleLabel() const { return shareMenuItemTitleLabel_.lock(); }

 private:
  std::weak_ptr<ui::Button> shareMenuItemButton_;
  std::weak_ptr<ui::Label> shareMenuItemTitleLabel_;
};
