/*
 * Builds the guide's paged scroll view from bundle images named "guide480_N" or "guide568_N",
 * picked by screen size, and counts pages until a name is missing. It then lays a hidden start
 * button over the pages. viewDidLoad sizes the view to the window, makes the scroll view and calls
 * setupPages, which calls initButton. scrollViewDidScroll shows the button only on the last page,
 * and tapping it either logs a remembered user in or goes straight to the main screen.
 */
#include "shell/UserGuideViewController.h"

#include <cmath>

#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "platform/device/Device.h"
#include "platform/ui/ImageView.h"
#include "shell/AppDelegate.h"
#include "shell/AutoLogin.h"

// True only for a current mode of exactly 640 × 960; a null mode counts as not small.
bool UserGuideViewController::smallScreen() const {
  const auto mode = platform::Device::current().screenCurrentMode();
  return mode && mode->width == 640 && mode->height == 960;
}

ui::StatusBarStyle UserGuideViewController::preferredStatusBarStyle() const {
  return DeviceHelper::systemVersionIsBelow("7.0") ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent;
}

void UserGuideViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::whiteColor());
  // Without a delegate or window the view keeps its own frame.
  if (auto app = AppDelegate::shared(); app && app->window()) view()->setFrame(app->window()->bounds());
  // Made after the frame is set, so it fills the window-sized view.
  imageScrollView_ = std::make_shared<ui::ScrollView>(view()->bounds());
  view()->addSubview(imageScrollView_);
  setupPages();
}

void UserGuideViewController::setupPages() {
  auto& scroll = *imageScrollView_;
  // Registers this controller as the scroll delegate, so scrollViewDidScroll runs on every scroll.
  scroll.setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
  scroll.setShowsHorizontalScrollIndicator(false);
  scroll.setShowsVerticalScrollIndicator(false);
  scroll.setClipsToBounds(true);
  scroll.setScrollEnabled(true);
  scroll.setPagingEnabled(true);
  scroll.setBounces(false);
  const std::string base = smallScreen() ? "guide480" : "guide568";
  const auto screen = platform::Device::current().screenBounds();
  imageCount_ = 0;
  // Stops at the first missing name: with guide568_1 to guide568_3 present and _4 missing there
  // are 3 pages, and any later image after a gap is ignored.
  for (long page = 1;; ++page) {
    auto image = ui::Image::named(base + "_" + std::to_string(page));
    if (!image) break;
    auto pageView = std::make_shared<ui::ImageView>(image);
    // Page n starts at width × (n − 1): on a 320-wide screen, page 3 sits at x 640.
    pageView->setFrame(ui::Rect(screen.width * static_cast<double>(page - 1), 0, screen.width, screen.height));
    scroll.addSubview(pageView);
    ++imageCount_;
  }
  // Uses the scroll view's own height, so there is nothing to scroll vertically.
  scroll.setContentSize(ui::Size{screen.width * static_cast<double>(imageCount_), scroll.bounds().size.height});
  // The button is added to the view after the scroll view, so it sits above the pages.
  initButton();
}

void UserGuideViewController::initButton() {
  const auto screen = platform::Device::current().screenBounds();
  beginBtn_ = std::make_shared<ui::Button>(ui::Rect(), ui::ButtonType::Custom);
  // Centred: on a 320-wide screen, (320 − 200) / 2 = 60.
  beginBtn_->setFrame(ui::Rect((screen.width - 200) / 2, smallScreen() ? kButtonYSmallScreen : kButtonY, 200, 48));
  beginBtn_->setAccessibilityIdentifier("guide.start");
  // A weak reference keeps the closure from holding the controller; a tap after it is gone does
  // nothing.
  std::weak_ptr<ui::ViewController> weak = shared_from_this();
  beginBtn_->addTarget(ui::ControlEvents::TouchUpInside, [weak](ui::Control&) {
    if (auto self = std::static_pointer_cast<UserGuideViewController>(weak.lock())) self->startApplication();
  });
  beginBtn_->setHidden(true);
  view()->addSubview(beginBtn_);
}

void UserGuideViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // Scrolling can start before initButton has run.
  if (!beginBtn_) return;
  const double width = scrollView.frame().size.width;
  if (width <= 0) return;
  // Rounds the offset to the nearest 0-based page. Example: width 320 and 3 pages; at x 480 this
  // gives floor(1.0) + 1 = 2, which is the last page, so the button shows once the swipe is past
  // halfway.
  const long page = static_cast<long>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
  beginBtn_->setHidden(page != imageCount_ - 1);
}

void UserGuideViewController::startApplication() {
  if (AppDataService::instance().isLogin()) {
    autoLogin();
  } else {
    navigateToMainScreen();
  }
}

void UserGuideViewController::autoLogin() {
  auto_login::fromScreen(std::static_pointer_cast<BaseViewController>(shared_from_this()));
}

void UserGuideViewController::navigateToMainScreen() { auto_login::showMainScreen(); }
