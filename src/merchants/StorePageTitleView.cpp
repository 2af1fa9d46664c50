/*
 * Centres the store name in the navigation bar between what the bar's items actually draw, not
 * between their frames. drawnAcross walks an item's view tree and joins the extents of its visible
 * pictures and texts. layoutSubviews measures the left and right items, which setItems holds
 * weakly, and then places the title label within the room between them.
 */
#include "merchants/StorePageTitleView.h"

#include <algorithm>
#include <optional>

#include "platform/ui/Appearance.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"

namespace {

// From where to where across `view` and what it holds draw something (a picture, or words), in the coordinates
// of `in`; none when nothing of it shows.
struct Across {
  double from;
  double to;
};

// A hidden view hides its whole subtree. Otherwise the view counts itself only when it is an image
// view with an image or a label with text, and it joins its children's extents recursively.
std::optional<Across> drawnAcross(const ui::View& view, const ui::View& in) {
  if (view.isHidden()) return std::nullopt;
  std::optional<Across> extent;
  const auto* image = dynamic_cast<const ui::ImageView*>(&view);
  const auto* label = dynamic_cast<const ui::Label*>(&view);
  if ((image && image->image()) || (label && !label->text().empty())) {
    // Extents are converted into in's coordinates so both items measure on the same axis.
    const ui::Rect drawn = view.convertRect(view.bounds(), &in);
    extent = Across{drawn.minX(), drawn.maxX()};
  }
  for (const auto& child : view.subviews()) {
    if (auto part = drawnAcross(*child, in)) {
      // The union takes the smallest start and largest end: a 44-wide button whose image draws at
      // 10 to 34 gives 10 to 34.
      extent = extent ? Across{std::min(extent->from, part->from), std::max(extent->to, part->to)} : *part;
    }
  }
  return extent;
}

}  // namespace

// Spans the full screen width at the bar's height.
StorePageTitleView::StorePageTitleView()
    : ui::View(ui::Rect(0, 0, ui::Screen::mainBounds().width(), ui::NavigationBar::kHeight)),
      titleLabel_(std::make_shared<ui::Label>()) {
  setBackgroundColor(ui::Color::clearColor());
  // Under the items: a tap there is theirs.
  setUserInteractionEnabled(false);
  const ui::NavigationBarLooks& looks = ui::Appearance::shared().navigationBar;
  // Falls back to bold 17 when the appearance gives no title font; without a colour the label
  // keeps its default.
  titleLabel_->setFont(looks.titleFont.value_or(ui::Font::boldSystemFont(17)));
  if (looks.titleColor) titleLabel_->setTextColor(*looks.titleColor);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(titleLabel_);
}

void StorePageTitleView::setTitle(const std::string& title) {
  titleLabel_->setText(title);
  setNeedsLayout();
}

void StorePageTitleView::setItems(const std::shared_ptr<ui::View>& left, const std::shared_ptr<ui::View>& right) {
  left_ = left;
  right_ = right;
  setNeedsLayout();
}

void StorePageTitleView::layoutSubviews() {
  const ui::Rect b = bounds();
  // Without items, the title's room runs from margin to margin.
  double leftEdge = ui::NavigationBar::kItemMargin;
  double rightEdge = b.maxX() - ui::NavigationBar::kItemMargin;
  // The items are laid out after this view, which the bar holds below them: their parts are placed first.
  if (auto left = left_.lock(); left && left->superview() && left->superview() == superview()) {
    // Lays the item out first so its children's frames are current when measured.
    left->layoutIfNeeded();
    if (auto drawn = drawnAcross(*left, *this)) leftEdge = std::max(leftEdge, drawn->to + kGap);
  }
  if (auto right = right_.lock(); right && right->superview() && right->superview() == superview()) {
    right->layoutIfNeeded();
    if (auto drawn = drawnAcross(*right, *this)) rightEdge = std::min(rightEdge, drawn->from - kGap);
  }
  // The title's natural size, before any cut.
  const ui::Size fitted = titleLabel_->sizeThatFits({0, 0});
  // The width is capped to the room and never negative, so a title wider than the room is cut.
  const double width = std::min(fitted.width, std::max(0.0, rightEdge - leftEdge));
  // Centred when it fits, otherwise pushed toward the room. With width 375, edges 40 and 330 and a
  // 200-wide title, x = 87.5; with the left edge at 120, x = 120. The upper bound is never below
  // leftEdge, which std::clamp needs.
  const double x = std::clamp(b.midX() - width / 2, leftEdge, std::max(leftEdge, rightEdge - width));
  // Centred vertically at its natural height.
  titleLabel_->setFrame({x, b.midY() - fitted.height / 2, width, fitted.height});
}
