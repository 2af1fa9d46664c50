#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/Appearance.h"

namespace ui {

NavigationBar::NavigationBar(Rect frame) : View(frame), titleLabel_(std::make_shared<Label>()) { applyAppearance(); }

void NavigationBar::applyAppearance() {
  const NavigationBarLooks& looks = Appearance::shared().navigationBar;
  setBackgroundColor(looks.barTintColor.value_or(Color::withWhite(0.97, 1)));
  titleLabel_->setFont(looks.titleFont.value_or(Font::boldSystemFont(17)));
  if (looks.titleColor) titleLabel_->setTextColor(*looks.titleColor);
  titleLabel_->setTextAlignment(TextAlignment::Center);
  if (looks.tintColor) setTintColor(*looks.tintColor);
  barStyle_ = looks.barStyle;
  backgroundImage_ = looks.backgroundImage;
  shadowImage_ = looks.shadowImage;
}

void NavigationBar::showItem(const NavigationItem* item) {
  for (auto* part : {&left_, &right_, &titleView_}) {
    if (*part && (*part)->superview().get() == this) (*part)->removeFromSuperview();
    part->reset();
  }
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
    if (left_) addSubview(left_);
    if (right_) addSubview(right_);
  }
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  if (left_)
    left_->setFrame(
        {kItemMargin, b.midY() - left_->bounds().height() / 2, left_->bounds().size.width, left_->bounds().height()});
  if (right_) {
    right_->setFrame({b.maxX() - kItemMargin - right_->bounds().width(), b.midY() - right_->bounds().height() / 2,
                      right_->bounds().width(), right_->bounds().height()});
  }
  if (titleView_) {
    Size s = titleView_->bounds().size;
    titleView_->setFrame({b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height});
  } else {
    // The title keeps clear of the items on both sides, centred on the bar.
    double side = std::max(left_ ? left_->frame().maxX() : 0.0, right_ ? b.maxX() - right_->frame().minX() : 0.0);
    side = std::max(side, kItemMargin);
    Size fitted = titleLabel_->sizeThatFits({0, 0});
    double width = std::min(fitted.width, b.width() - 2 * side);
    titleLabel_->setFrame({b.midX() - width / 2, b.midY() - fitted.height / 2, std::max(0.0, width), fitted.height});
  }
}

}  // namespace ui
