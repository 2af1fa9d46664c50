#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "views/BaseViewController.h"

// The first-launch guide: full-screen pages swiped sideways, the start button on the last one; it always ends
// on the tab bar, after logging a remembered user in. Main thread.
class UserGuideViewController : public BaseViewController, public ui::ScrollViewDelegate {
 public:
  // The start button's y on a 640 × 960 screen and elsewhere.
  static constexpr double kButtonYSmallScreen = 415;
  static constexpr double kButtonY = 462;

  void viewDidLoad() override;
  ui::StatusBarStyle preferredStatusBarStyle() const override;

  void setupPages();
  void initButton();
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void startApplication();
  void autoLogin();
  void navigateToMainScreen();

  const std::shared_ptr<ui::ScrollView>& imageScrollView() const { return imageScrollView_; }
  const std::shared_ptr<ui::Button>& beginBtn() const { return beginBtn_; }
  long imageCount() const { return imageCount_; }

 private:
  bool smallScreen() const;

  std::shared_ptr<ui::ScrollView> imageScrollView_;
  std::shared_ptr<ui::Button> beginBtn_;
  long imageCount_ = 0;
};
