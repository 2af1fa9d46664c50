/*
 * showParts rebuilds the bar's subviews from an item: its left view, right view, and title view or
 * the bar's own title label. It adds a back button only when a screen lies below and no left view
 * is given. layoutSubviews then places the side items, picks the back button's title from the room
 * beside a centred title, and fits the title between what stands on each side. A view behind
 * everything carries the background up into the status bar's strip.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/intl/DeviceLocale.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/StatusBar.h"

namespace ui {
namespace {

// The phone's own word for a back button whose screen's title is too long, in the device's language.
std::string localizedBackTitle() {
  return platform::intl::DeviceLocale::currentLocaleIdentifier().starts_with("zh") ? "返回" : "Back";
}

}  // namespace

NavigationBar::NavigationBar(Rect frame)
    : View(frame), titleLabel_(std::make_shared<Label>()), underStatusBar_(std::make_shared<View>()) {
  underStatusBar_->setUserInteractionEnabled(false);
  underStatusBar_->setHidden(true);
  // Index 0 keeps it behind every item; it is shown only for TopAttached.
  addPrivateSubview(underStatusBar_, 0);
  // Last, since the overridden setBackgroundColor also paints underStatusBar_, which must already
  // exist.
  applyAppearance();
}

void NavigationBar::applyAppearance() {
  const NavigationBarLooks& looks = Appearance::shared().navigationBar;
  setBackgroundColor(looks.barTintColor.value_or(Color::withWhite(0.97, 1)));
  titleLabel_->setFont(looks.titleFont.value_or(Font::boldSystemFont(17)));
  // Title and tint colours change only when the looks set them, so colours set on the bar earlier
  // stay; the bar tint falls back to a near-white.
  if (looks.titleColor) titleLabel_->setTextColor(*looks.titleColor);
  titleLabel_->setTextAlignment(TextAlignment::Center);
  if (looks.tintColor) setTintColor(*looks.tintColor);
  if (back_) back_->setTitleColor(tintColor(), ControlState::Normal);
  barStyle_ = looks.barStyle;
  backgroundImage_ = looks.backgroundImage;
  shadowImage_ = looks.shadowImage;
}

void NavigationBar::setBackgroundColor(const Color& color) {
  View::setBackgroundColor(color);
  underStatusBar_->setBackgroundColor(color);
}

void NavigationBar::setBarPosition(BarPosition position) {
  position_ = position;
  underStatusBar_->setHidden(position != BarPosition::TopAttached);
  setNeedsLayout();
}

void NavigationBar::showItem(const NavigationItem* item, const NavigationItem* backItem) {
  hasBackItem_ = backItem != nullptr;
  // Kept so that itemChanged, which gets no back item, rebuilds the same back button.
  backItemTitle_ = backItem != nullptr ? backItem->title() : std::string();
  showParts(item);
}

void NavigationBar::itemChanged(const NavigationItem& item) { showParts(&item); }

void NavigationBar::showParts(const NavigationItem* item) {
  for (auto* part : {&left_, &right_, &titleView_}) {
    // A part is detached only while this bar still holds it; a custom view that has moved to
    // another parent is left where it is.
    if (*part && (*part)->superview().get() == this) (*part)->removeFromSuperview();
    part->reset();
  }
  if (back_) back_->removeFromSuperview();
  back_.reset();
  titleLabel_->removeFromSuperview();
  if (item != nullptr) {
    if (item->leftBarButtonItem()) left_ = item->leftBarButtonItem()->customView();
    if (item->rightBarButtonItem()) right_ = item->rightBarButtonItem()->customView();
    titleView_ = item->titleView();
    if (titleView_) {
      addSubview(titleView_);
    } else {
      titleLabel_->setText(item->title());
      addSubview(titleLabel_);
    }
    if (left_) {
      addSubview(left_);
    } else if (hasBackItem_ && !item->hidesBackButton()) {
      back_ = std::make_shared<NavigationBackButton>();
      back_->setTitleColor(tintColor(), ControlState::Normal);
      back_->addTarget(ControlEvents::TouchUpInside, [this](Control&) {
        if (auto action = backAction_) action();
      });
      addSubview(back_);
    }
    if (right_) addSubview(right_);
  }
  setNeedsLayout();
}

std::string NavigationBar::backTitleFitting(double titleWidth) const {
  // The back button keeps to the left of the title in the middle: its words give way before the title does.
  const Rect b = bounds();
  // Example: a 320-point bar with a 100-point title leaves 160 − 50 − 6 = 104 points, so a title
  // fits when its text is at most 104 − 27 − 8 = 69 points wide; when neither fits, the button
  // shows only the chevron.
  const double room = std::max(b.midX() - titleWidth / 2 - kTitleGap, 0.0);
  for (const std::string& title : {backItemTitle_, localizedBackTitle()}) {
    if (!title.empty() && back_->widthFor(title) <= room) return title;
  }
  return {};
}

void NavigationBar::placeTitle(double leftEdge, double rightEdge) {
  const Rect b = bounds();
  const Size fitted = titleLabel_->sizeThatFits({0, 0});
  const double room = std::max(0.0, rightEdge - leftEdge);
  const double width = std::min(fitted.width, room);
  // In the middle of the bar when it fits there; otherwise moved towards the free side, and cut only when the
  // whole room between the items is too narrow.
  const double x = std::clamp(b.midX() - width / 2, leftEdge, std::max(leftEdge, rightEdge - width));
  titleLabel_->setFrame({x, b.midY() - fitted.height / 2, width, fitted.height});
}

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  underStatusBar_->setFrame({0, -StatusBar::kHeight, b.width(), StatusBar::kHeight});
  if (left_)
    left_->setFrame(
        {kItemMargin, b.midY() - left_->bounds().height() / 2, left_->bounds().size.width, left_->bounds().height()});
  if (right_) {
    right_->setFrame({b.maxX() - kItemMargin - right_->bounds().width(), b.midY() - right_->bounds().height() / 2,
                      right_->bounds().width(), right_->bounds().height()});
  }
  if (back_) {
    // The back title depends on the title's width, so it is chosen before the title is placed; the
    // button's width then follows from that title.
    const std::string title =
        backTitleFitting(titleView_ ? titleView_->bounds().width() : titleLabel_->sizeThatFits({0, 0}).width);
    back_->setTitle(title, ControlState::Normal);
    back_->setFrame({0, 0, back_->widthFor(title), b.height()});
  }
  if (titleView_) {
    Size s = titleView_->bounds().size;
    titleView_->setFrame({b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
    // A title view is centred on the bar whatever stands beside it; the title label is not in the
    // bar then and is not placed.
    return;
  }
  double leftEdge = kItemMargin;
  if (left_) leftEdge = std::max(leftEdge, left_->frame().maxX());
  if (back_) leftEdge = std::max(leftEdge, back_->frame().maxX() + kTitleGap);
  const double rightEdge = right_ ? right_->frame().minX() : b.maxX() - kItemMargin;
  placeTitle(leftEdge, rightEdge);
}

}  // namespace ui
