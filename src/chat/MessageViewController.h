// The messages tab; the shell makes it by name from the tab table. For now it shows one page, the push inbox;
// the private-message page and the segment that switches between the two come with the messages screen's own
// work. Main thread.
#pragma once

#include <memory>

#include "shell/NotificationView.h"
#include "views/BaseViewController.h"

class MessageViewController : public BaseViewController {
 public:
  // The bottom bar the inbox leaves room for.
  static constexpr double kTabBarHeight = 49;

  MessageViewController();

  void viewDidLoad() override;

  // Made on first use with the screen's width and its height less the tab bar, showing this screen's
  // navigation stack the detail pages.
  std::shared_ptr<NotificationView> notificationView();

 private:
  std::shared_ptr<NotificationView> notificationView_;
};
