#include "merchants/MerchantLibrary.h"

#include <memory>

#include "merchants/FindHomeViewController.h"
#include "merchants/MerchantReplyModels.h"
#include "merchants/MyVoucherViewController.h"
#include "merchants/NearbyHomeViewController.h"
#include "merchants/SingleShopMapController.h"
#include "merchants/WiFiBusineViewController.h"
#include "shell/ScreenRegistry.h"
#include "shell/ShellLibrary.h"

void setUpMerchantLibrary() {
  setUpShellLibrary();
  registerMerchantReplyModels();
  auto& screens = ScreenRegistry::shared();
  screens.add("WiFiBusineViewController", [] { return std::make_shared<WiFiBusineViewController>(); });
  screens.add("NearbyHomeViewController", [] { return std::make_shared<NearbyHomeViewController>(); });
  screens.add("FindHomeViewController", [] { return std::make_shared<FindHomeViewController>(); });
  screens.add("SingleShopMapController", [] { return std::make_shared<SingleShopMapController>(); });
  screens.add("MyVoucherViewController", [] { return std::make_shared<MyVoucherViewController>(); });
}
