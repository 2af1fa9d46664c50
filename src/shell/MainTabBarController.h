#pragma once

#include <vector>

#include "platform/plist/PlistValue.h"
#include "platform/ui/TabBarController.h"

// The app's main screen: one navigation stack per tab, the tabs read from the bundle table "TabBarConfig"
// (class, title, image_normal, image_pressed). Tab 0 is where an opened push lands; tab 3 is the vouchers'
// home. Loading its view also sets the app-wide looks of navigation bars and tab items. Main thread.
class MainTabBarController : public ui::TabBarController {
 public:
  // The navigation bars' colour, RGB(31,41,42).
  static ui::Color barColor();
  // The selected tab title's colour, RGB(85,183,0).
  static ui::Color selectedTitleColor();

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override { ui::TabBarController::didReceiveMemoryWarning(); }

  const std::vector<platform::PlistValue>& configArray() const { return configArray_; }

  void initTabBarController();
  void setupNavigationBar();

 private:
  std::vector<platform::PlistValue> configArray_;
};
