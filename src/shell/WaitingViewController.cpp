/*
 * Shows a full-screen waiting background, picking the 640 × 960 picture or the taller one by the
 * current screen mode. It starts the automatic login as soon as the view loads.
 */
#include "shell/WaitingViewController.h"

#include "platform/device/Device.h"
#include "shell/AppDelegate.h"
#include "shell/AutoLogin.h"

void WaitingViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  bgImageView_ = std::make_shared<ui::ImageView>();
  bgImageView_->setFrame(view()->bounds());
  const auto mode = platform::Device::current().screenCurrentMode();
  // A null mode picks the taller picture.
  const bool fourInchOrLess = mode && mode->width == 640 && mode->height == 960;
  bgImageView_->setImage(ui::Image::named(fourInchOrLess ? "img_bg_waiting" : "img_bg_waiting_568h"));
  view()->addSubview(bgImageView_);
  autoLogin();
}

void WaitingViewController::autoLogin() {
  auto_login::fromScreen(std::static_pointer_cast<BaseViewController>(shared_from_this()));
}

void WaitingViewController::navigateToMainScreen() { auto_login::showMainScreen(); }
