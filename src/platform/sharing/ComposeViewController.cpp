/*
 * Builds the composer's sheet. loadView makes a full-screen white root with a grey bar that holds
 * the centred title. contentFrame gives the area under the bar with a 10-point margin.
 * addBarButton places fixed-width buttons in the bar whose actions stop once finish() sets
 * finished_, the one flag the buttons and finish share.
 */
#include "platform/sharing/ComposeViewController.h"

#include "platform/device/Device.h"

namespace platform::sharing {

void ComposeViewController::loadView() {
  const auto screen = Device::current().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width, screen.height));
  root->setBackgroundColor(ui::Color::whiteColor());
  bar_ = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width, kBarHeight));
  bar_->setBackgroundColor(ui::Color::rgb255(247, 247, 247));
  // The title leaves 80 on each side for bar buttons: on a 375-wide screen it spans 80 to 295.
  auto title = std::make_shared<ui::Label>(ui::Rect(80, 20, screen.width - 160, 44));
  title->setText(sheetTitle_);
  title->setFont(ui::Font::boldSystemFont(17));
  title->setTextAlignment(ui::TextAlignment::Center);
  bar_->addSubview(title);
  root->addSubview(bar_);
  setView(root);
}

ui::Rect ComposeViewController::contentFrame() const {
  const auto screen = Device::current().screenBounds();
  // Example: a 375 by 667 screen gives {10, 74, 355, 583}.
  return {10, kBarHeight + 10, screen.width - 20, screen.height - kBarHeight - 20};
}

std::shared_ptr<ui::Button> ComposeViewController::addBarButton(const std::string& title,
                                                                const std::string& accessibilityId, BarSide side,
                                                                int slot, std::function<void()> action) {
  const double width = 64;
  // Left slots count rightward from 8 and right slots leftward from the edge: in a 375-wide view,
  // right slot 0 is at 303 and slot 1 at 239.
  const double x = side == BarSide::Left ? 8 + width * slot : view()->bounds().width() - 8 - width * (slot + 1);
  auto button = std::make_shared<ui::Button>(ui::Rect(x, 20, width, 44));
  button->setTitle(title, ui::ControlState::Normal);
  button->setTitleColor(ui::Color::rgb255(0, 122, 255), ui::ControlState::Normal);
  button->setAccessibilityIdentifier(accessibilityId);
  // The handler holds only a weak reference, so it does not keep the controller alive and does
  // nothing once it is gone or finished.
  std::weak_ptr<ViewController> weak = weak_from_this();
  button->addTarget(ui::ControlEvents::TouchUpInside, [weak, action = std::move(action)](ui::Control&) {
    auto self = std::static_pointer_cast<ComposeViewController>(weak.lock());
    if (self && !self->finished_) action();
  });
  view();
  bar_->addSubview(button);
  return button;
}

bool ComposeViewController::finish() {
  // Only the first call returns true, so a caller can tell the first finish from repeats.
  if (finished_) return false;
  finished_ = true;
  return true;
}

}  // namespace platform::sharing
