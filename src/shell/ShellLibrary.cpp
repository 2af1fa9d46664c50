#include "shell/ShellLibrary.h"

#include <memory>

#include "shell/AboutUsViewController.h"
#include "shell/ScreenRegistry.h"
#include "shell/SettingViewController.h"
#include "shell/TipsViewController.h"

void setUpShellLibrary() {
  auto& screens = ScreenRegistry::shared();
  screens.add("SettingViewController", [] { return std::make_shared<SettingViewController>(); });
  screens.add("AboutUsViewController", [] { return std::make_shared<AboutUsViewController>(); });
  screens.add("TipsViewController", [] { return std::make_shared<TipsViewController>(); });
}
