/*
 * Builds the cell when it is made: a clear icon button filling the top square and a centred
 * 12-point black title below it, both owned by the cell's subviews.
 */
#include "chatkit/XHShareMenuItemView.h"

XHShareMenuItemView::XHShareMenuItemView(ui::Rect frame) : View(frame) { setup(); }

void XHShareMenuItemView::setup() {
  // A button that was removed from the cell and released fails this check and is built again.
  if (!shareMenuItemButton_.lock()) {
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, kItemWidth, kIconHeight), ui::ButtonType::Custom);
    button->setBackgroundColor(ui::Color::clearColor());
    addSubview(button);
    shareMenuItemButton_ = button;
  }
  if (!shareMenuItemTitleLabel_.lock()) {
    auto label = std::make_shared<ui::Label>(ui::Rect(0, kIconHeight, kItemWidth, kTitleHeight));
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextColor(ui::Color::blackColor());
    label->setFont(ui::Font::systemFont(12));
    label->setTextAlignment(ui::TextAlignment::Center);
    addSubview(label);
    shareMenuItemTitleLabel_ = label;
  }
}
