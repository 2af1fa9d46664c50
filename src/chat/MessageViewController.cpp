#include "chat/MessageViewController.h"

#include "platform/ui/Screen.h"

MessageViewController::MessageViewController() {
  // The inbox's list is as high as the space between the navigation bar and the tab bar: the screen starts
  // below the bar rather than under it, so the first row is not hidden.
  setEdgesForExtendedLayout(ui::RectEdge::None);
}

void MessageViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->addSubview(notificationView());
}

std::shared_ptr<NotificationView> MessageViewController::notificationView() {
  if (!notificationView_) {
    const ui::Rect screen = ui::Screen::mainBounds();
    notificationView_ = NotificationView::initWithFrame({0, 0, screen.width(), screen.height() - kTabBarHeight});
    notificationView_->setMessageViewController(shared_from_this());
  }
  return notificationView_;
}
