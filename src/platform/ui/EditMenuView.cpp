/*
 * Builds and places the edit menu: one button per command side by side, under a dark rounded bar
 * and an arrow that drawRect paints. The constructor measures the titles and fixes the menu's
 * width. placeAt then puts the frame over or under a target and moves the buttons and the arrow to
 * match. drawRect paints from the state placeAt leaves in above_ and arrowX_.
 */
#include "platform/ui/EditMenuView.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"

namespace ui {
namespace {

const Color& menuBarColor() {
  static const Color color = Color::rgb255(30, 30, 30);
  return color;
}

}  // namespace

EditMenuView::EditMenuView(const std::vector<MenuItem>& items, std::function<void(const std::string&)> choose)
    : View(Rect(0, 0, 0, kBarHeight + kArrowHeight)) {
  const Font font = Font::systemFont(kFontSize);
  // A single copy of the callback is shared by every button's action, so it lives as long as any
  // of those actions does.
  auto chooser = std::make_shared<std::function<void(const std::string&)>>(std::move(choose));
  double x = 0;
  for (const MenuItem& item : items) {
    // Each button is its title's measured width plus 12 points on each side: a title measured at
    // 30 gives 54.
    const double width =
        layoutText(platform::AttributedString(item.title), TextStyle{font, 0, 1}).size.width + 2 * kItemPadding;
    // Half a point is left before every button after the first, for the separator drawRect paints
    // there: after a 54-point button the next starts at 54.5.
    if (!buttons_.empty()) x += 0.5;  // the line between two commands
    auto button = std::make_shared<Button>(Rect(x, 0, width, kBarHeight));
    button->setTitle(item.title, ControlState::Normal);
    button->setTitleColor(Color::whiteColor(), ControlState::Normal);
    button->setTitleColor(Color::rgb255(160, 160, 160), ControlState::Highlighted);
    button->titleLabel()->setFont(font);
    // The title is captured by value, so the action reports it even after `items` is gone.
    const std::string title = item.title;
    button->addTarget(ControlEvents::TouchUpInside, [chooser, title](Control&) { (*chooser)(title); });
    addSubview(button);
    buttons_.push_back(std::move(button));
    x += width;
  }
  // The height leaves room for the arrow on one side of the bar.
  setFrame({0, 0, x, kBarHeight + kArrowHeight});
  // Until placeAt runs, the arrow sits at the middle of the bar.
  arrowX_ = x / 2;
}

void EditMenuView::placeAt(const Rect& target, const Rect& bounds) {
  const double width = frame().width();
  const double height = frame().height();
  double x = target.midX() - width / 2;
  // Keeps 4 points from either side; when the menu is wider than the room, the left margin wins.
  // With bounds 0–375, width 200 and target midX 360, x is 260 and is limited to 171.
  x = std::max(bounds.minX() + kEdgeMargin, std::min(x, bounds.maxX() - kEdgeMargin - width));
  double y = target.minY() - height;
  // The menu goes above only when its whole height, arrow included, fits below the 20-point top
  // strip.
  above_ = y >= bounds.minY() + kTopMargin;
  if (!above_) {
    y = target.maxY();
    // A target taller than the screen: the menu stands at the foot of what shows of it.
    if (y + height > bounds.maxY() - kEdgeMargin) y = bounds.maxY() - kEdgeMargin - height;
  }
  setFrame({x, y, width, height});
  // Below the target the arrow is on top, so the buttons move down by the arrow's height.
  const double barTop = above_ ? 0 : kArrowHeight;
  for (const auto& button : buttons_) {
    Rect place = button->frame();
    place.origin.y = barTop;
    button->setFrame(place);
  }
  const double corner = 6 + kArrowHeight;
  // Points at the target's middle but stays 15 points from the ends, off the rounded corners. The
  // min and max keep the range valid for a menu narrower than 30 points. With x 171 and width 200
  // from above, 189 is clamped to 185.
  arrowX_ = std::clamp(target.midX() - x, std::min(corner, width / 2), std::max(width - corner, width / 2));
  setNeedsDisplay();
}

std::shared_ptr<Button> EditMenuView::buttonFor(const std::string& title) const {
  for (const auto& button : buttons_) {
    // The first button with that title wins; later buttons with the same title are never returned.
    if (button->currentTitle() == title) return button;
  }
  return nullptr;
}

void EditMenuView::drawRect(GraphicsContext& context, const Rect& rect) {
  const double barTop = above_ ? 0 : kArrowHeight;
  const Rect bar(rect.x(), rect.y() + barTop, rect.width(), kBarHeight);
  context.setFillColor(menuBarColor());
  context.addRoundedRect(bar, 6);
  context.fillPath();
  // The arrow, from the bar's edge to the target.
  const double tipY = above_ ? bar.maxY() + kArrowHeight : bar.minY() - kArrowHeight;
  const double baseY = above_ ? bar.maxY() : bar.minY();
  // The triangle's base is 18 points wide, centred on arrowX_, and is filled in the bar colour set
  // above.
  context.moveTo({rect.x() + arrowX_ - kArrowHeight, baseY});
  context.lineTo({rect.x() + arrowX_, tipY});
  context.lineTo({rect.x() + arrowX_ + kArrowHeight, baseY});
  context.closePath();
  context.fillPath();
  context.setFillColor(Color::rgb255(110, 110, 110));
  // One separator sits just left of each button from the second on, inset 6 points from the bar's
  // top and bottom.
  for (size_t i = 1; i < buttons_.size(); ++i) {
    context.fillRect({rect.x() + buttons_[i]->frame().minX() - 0.5, bar.minY() + 6, 0.5, kBarHeight - 12});
  }
}

void EditMenuView::layoutSubviews() {
  // Each layout pass asks the shared menu controller to move the menu after its target, then asks
  // for another pass so it keeps following.
  MenuController::shared().followTarget(*this);
  setNeedsLayout();
}

}  // namespace ui
