/*
 * Runs the messages tab. On load the conversation page, the inbox page and the login tip are
 * stacked in the view, and a two-segment control is built to sit in the navigation bar while the
 * screen is shown. hideTipView() is the single place that decides which of the three layers shows.
 * It reads selectedIndex_ and the login flag, and it is called when the control is first built, on
 * each segment change and on each account-status notification. The two pages are made on first
 * use, and each is handed this screen so it can push what it opens.
 */
#include "chat/MessageViewController.h"

#include "Utils/NotificationNames.h"
#include "accounts/LoginViewController.h"
#include "chat/PrivateMessageView.h"
#include "core/session/AppDataService.h"
#include "friends/FriendListViewController.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "views/ColorHexRGB.h"
#include "views/ViewSetBorder.h"

namespace {

constexpr const char* kMessageCentreTipText = "登录后即可查看私信";

}  // namespace

MessageViewController::MessageViewController() {
  // The pages are as high as the space between the navigation bar and the tab bar: the screen starts below the
  // bar rather than under it, so no first row is hidden.
  setEdgesForExtendedLayout(ui::RectEdge::None);
}

MessageViewController::~MessageViewController() {
  // The holder sits in the navigation bar, which outlives this screen; removing it here keeps it
  // from staying in the bar after the screen ends.
  if (segmentView_) segmentView_->removeFromSuperview();
}

std::shared_ptr<MessageViewController> MessageViewController::self() {
  // Needs the screen to be held by a shared_ptr already, since shared_from_this() cannot work
  // otherwise.
  return std::static_pointer_cast<MessageViewController>(shared_from_this());
}

void MessageViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initUI();
  // A weak pointer lets the observer's handler outlive the screen without keeping it alive; once
  // the screen is gone, a notification does nothing.
  std::weak_ptr<MessageViewController> weak = self();
  accountObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kAccountStatusChangedNotification, [weak](const platform::Notification& notification) {
        // A login made in the background (the logged-in-elsewhere alert's) tells the app from there.
        const bool isLogin = notification.boolObject();
        // The tip and the pages are touched only on the main thread, so the login flag is copied
        // and the work is sent there.
        platform::dispatch::onMainThread([weak, isLogin] {
          if (auto screen = weak.lock()) screen->hideTipView(isLogin);
        });
      });
}

void MessageViewController::initUI() {
  initRightButtonWithImage("icon_friend_list");
  if (rightButton()) rightButton()->setAccessibilityIdentifier("messages.friends");
  view()->addSubview(privateMsgView());
  view()->addSubview(notificationView());
  // The order matters. The tip takes the conversation page's frame, so that page must exist first.
  // Added after both pages, the tip lies on top of them. initSegmentView() runs last because it
  // calls hideTipView(), which needs containerView_.
  buildLoginTip();
  initSegmentView();
}

void MessageViewController::buildLoginTip() {
  // The tip covers exactly the conversation page's area.
  const ui::Rect page = privateMsgView()->frame();
  containerView_ = std::make_shared<ui::View>(page);
  containerView_->setAccessibilityIdentifier("messages.loginTip");
  containerView_->setBackgroundColor(color::colorFromHexRGB("f5f5f5"));
  auto picture = std::make_shared<ui::ImageView>(ui::Image::named("bg_nomessage"));
  // Centred across the page: on a 375-wide page the picture starts at (375 - 42) / 2 = 166.5.
  picture->setFrame({(page.width() - 42) / 2, 110, 42, 42});
  containerView_->addSubview(picture);
  auto tip = std::make_shared<ui::Label>(ui::Rect(0, 166, page.width(), 20));
  tip->setText(kMessageCentreTipText);
  tip->setFont(ui::Font::systemFont(15));
  tip->setTextColor(color::colorFromHexRGB("999999"));
  tip->setTextAlignment(ui::TextAlignment::Center);
  containerView_->addSubview(tip);
  loginButton_ = std::make_shared<ui::Button>(ui::Rect((page.width() - 120) / 2, 202, 120, 36));
  loginButton_->setTitle("登录", ui::ControlState::Normal);
  loginButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  loginButton_->setBackgroundColor(color::colorFromHexRGB("55b700"));
  loginButton_->setAccessibilityIdentifier("messages.login");
  set_border::setborderCornerRadius(*loginButton_, 18);
  loginButton_->addTarget(self(), &MessageViewController::loginButtonClicked, ui::ControlEvents::TouchUpInside);
  containerView_->addSubview(loginButton_);
  view()->addSubview(containerView_);
}

void MessageViewController::initSegmentView() {
  navigationItem().setTitle("");
  // A fixed place and size in the bar, not derived from the screen width.
  segmentView_ = std::make_shared<ui::View>(ui::Rect(80, 7, 160, 30));
  segmentedControl_ =
      std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"私信", "通知"}, segmentView_->bounds());
  segmentedControl_->setAccessibilityIdentifier("messages.segments");
  segmentedControl_->setSelectedSegmentIndex(kPrivateMessagePage);
  segmentedControl_->setBackgroundColor(ui::Color::clearColor());
  const ui::Color tint = ui::Color::rgb255(110, 120, 120);
  segmentedControl_->setTintColor(tint);
  set_border::setborderWidth(*segmentedControl_, 1.0F, tint, 15.0F);
  segmentedControl_->addTarget(self(), &MessageViewController::onSegmentClicked, ui::ControlEvents::ValueChanged);
  segmentView_->addSubview(segmentedControl_);
  // Kept equal to the control's starting segment, because hideTipView() reads this field rather
  // than the control.
  selectedIndex_ = kPrivateMessagePage;
  // Sets the first visible layer from the current login state.
  hideTipView(AppDataService::instance().isLogin());
}

void MessageViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // It is added again on every appearance, because viewWillDisappear() takes it out of the bar.
  if (auto navigation = navigationController()) navigation->navigationBar().addSubview(segmentView_);
}

void MessageViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Pushed screens show their own titles.
  segmentView_->removeFromSuperview();
}

void MessageViewController::onSegmentClicked() {
  selectedIndex_ = segmentedControl_->selectedSegmentIndex();
  hideTipView(AppDataService::instance().isLogin());
}

void MessageViewController::hideTipView(bool isLogin) {
  // Logged in: the tip never shows, and the selected page alone is visible.
  if (isLogin) {
    containerView_->setHidden(true);
    hideViewByIndex(selectedIndex_);
    return;
  }
  // Guest: the conversation page is always hidden. On "私信" the tip shows and the inbox is hidden;
  // on "通知" the inbox shows and the tip is hidden.
  privateMsgView()->setHidden(true);
  const bool onPrivatePage = selectedIndex_ == kPrivateMessagePage;
  notificationView()->setHidden(onPrivatePage);
  containerView_->setHidden(!onPrivatePage);
}

void MessageViewController::hideViewByIndex(int64_t index) {
  // Exactly one of the two pages is visible for any index; any index other than the private page
  // shows the inbox.
  privateMsgView()->setHidden(index != kPrivateMessagePage);
  notificationView()->setHidden(index == kPrivateMessagePage);
}

void MessageViewController::loginButtonClicked() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<LoginViewController>(), true);
  }
}

void MessageViewController::onTapRightButton() {
  // A guest gets the login screen instead of the friends list.
  if (!AppDataService::instance().isLogin()) {
    loginButtonClicked();
    return;
  }
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<FriendListViewController>(), true);
  }
}

void MessageViewController::reloadViews(const platform::Notification& notification) {
  // The notification's bool is taken as the login state.
  hideTipView(notification.boolObject());
}

std::shared_ptr<PrivateMessageView> MessageViewController::privateMsgView() {
  // Made once. On a 667-high screen the page is 667 - 49 = 618 high, starting at the top of the
  // view.
  if (!privateMsgView_) {
    const ui::Rect screen = ui::Screen::mainBounds();
    privateMsgView_ = PrivateMessageView::initWithFrame({0, 0, screen.width(), screen.height() - kTabBarHeight});
    privateMsgView_->setMessageViewController(self());
  }
  return privateMsgView_;
}

std::shared_ptr<NotificationView> MessageViewController::notificationView() {
  if (!notificationView_) {
    const ui::Rect screen = ui::Screen::mainBounds();
    notificationView_ = NotificationView::initWithFrame({0, 0, screen.width(), screen.height() - kTabBarHeight});
    notificationView_->setMessageViewController(shared_from_this());
  }
  return notificationView_;
}
