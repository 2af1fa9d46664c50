// The messages tab, made by name from the tab table: two pages switched by a two-segment control in the
// navigation bar, "私信" (the conversation list) and "通知" (the push inbox). Nobody logged in sees a login tip
// in place of the conversation list; the inbox needs no login. The bar's friends button opens the friends list,
// or the login screen for a guest. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/View.h"
#include "shell/NotificationView.h"
#include "views/BaseViewController.h"

class PrivateMessageView;

class MessageViewController : public BaseViewController {
 public:
  // The bottom bar the pages leave room for.
  static constexpr double kTabBarHeight = 49;
  static constexpr int64_t kPrivateMessagePage = 0;
  static constexpr int64_t kNotificationPage = 1;

  MessageViewController();
  ~MessageViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // The friends list, or the login screen for a guest.
  void onTapRightButton() override;

  void initUI();
  void initSegmentView();
  // Shows the page of the selected segment as the login state allows: a guest sees the tip on "私信".
  void hideTipView(bool isLogin);
  void hideViewByIndex(int64_t index);
  void loginButtonClicked();
  void onSegmentClicked();
  void reloadViews(const platform::Notification& notification);

  // Each made on first use with the screen's width and its height less the tab bar; both show this screen's
  // navigation stack what they open.
  std::shared_ptr<PrivateMessageView> privateMsgView();
  std::shared_ptr<NotificationView> notificationView();

  // The holder of the segment control, in the navigation bar while the screen is shown.
  const std::shared_ptr<ui::View>& segmentView() const { return segmentView_; }
  const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const { return segmentedControl_; }
  int64_t selectedIndex() const { return selectedIndex_; }
  // The login tip and its button.
  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }

 private:
  std::shared_ptr<MessageViewController> self();
  void buildLoginTip();

  std::shared_ptr<ui::View> segmentView_;
  std::shared_ptr<ui::SegmentedControl> segmentedControl_;
  int64_t selectedIndex_ = kPrivateMessagePage;
  std::shared_ptr<PrivateMessageView> privateMsgView_;
  std::shared_ptr<NotificationView> notificationView_;
  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::Button> loginButton_;
  platform::ObserverToken accountObserver_;
};
