#include "shell/ShellLibrary.h"

#include <memory>

#include "shell/AboutUsViewController.h"
#include "shell/AppDelegate.h"
#include "shell/SettingViewController.h"
#include "shell/TipsViewController.h"
#include "views/AppServices.h"
#include "views/ScreenRegistry.h"

void setUpShellLibrary() {
  // The views find the application delegate through their own seam, whichever delegate the application has now.
  AppServices::install([]() -> std::shared_ptr<AppServices> { return AppDelegate::shared(); });
  auto& screens = ScreenRegistry::shared();
  screens.add("SettingViewController", [] { return std::make_shared<SettingViewController>(); });
  screens.add("AboutUsViewController", [] { return std::make_shared<AboutUsViewController>(); });
  screens.add("TipsViewController", [] { return std::make_shared<TipsViewController>(); });
}
