#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "views/BaseViewController.h"

// The screen a remembered user sees while the app logs in again; it always ends on the tab bar. Main thread.
class WaitingViewController : public BaseViewController {
 public:
  void viewDidLoad() override;
  void autoLogin();
  // Makes the application delegate's tab bar controller the window's root.
  void navigateToMainScreen();

  const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }

 private:
  std::shared_ptr<ui::ImageView> bgImageView_;
};
