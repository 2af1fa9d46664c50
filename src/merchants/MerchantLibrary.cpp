/*
 * Puts together everything the merchant side needs before its screens can be opened by name. The
 * shell library beneath it is set up first, then the merchant reply classes are registered. After
 * that, a factory for every merchant screen is added to the shared screen registry under the
 * screen's class name. The factories only hold the recipe: no screen is built until one is asked
 * for, and every factory call makes a new instance with std::make_shared.
 */
#include "merchants/MerchantLibrary.h"

#include <memory>

#include "merchants/AllShopsMapViewController.h"
#include "merchants/AttentionBusinessListViewController.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/CouponNotifyViewController.h"
#include "merchants/FindHomeViewController.h"
#include "merchants/IntegralDetailViewController.h"
#include "merchants/IntegralViewController.h"
#include "merchants/MainViewController.h"
#include "merchants/MerchantReplyModels.h"
#include "merchants/MyVoucherViewController.h"
#include "merchants/NearBusinessViewController.h"
#include "merchants/NearStoreViewController.h"
#include "merchants/NearTicketListViewController.h"
#include "merchants/NearbyHomeViewController.h"
#include "merchants/NearbySearchController.h"
#include "merchants/SingleShopMapController.h"
#include "merchants/TicketInfoViewController.h"
#include "merchants/WiFiBusineViewController.h"
#include "shell/ShellLibrary.h"
#include "views/ScreenRegistry.h"

void setUpMerchantLibrary() {
  // Set up first, so that what this side builds on is in place before anything here is registered.
  setUpShellLibrary();
  // Reply classes go in before the screens. This call guards itself with a once-flag, so running
  // it on every set-up adds nothing twice.
  registerMerchantReplyModels();
  auto& screens = ScreenRegistry::shared();
  screens.add("WiFiBusineViewController", [] { return std::make_shared<WiFiBusineViewController>(); });
  screens.add("NearbyHomeViewController", [] { return std::make_shared<NearbyHomeViewController>(); });
  screens.add("FindHomeViewController", [] { return std::make_shared<FindHomeViewController>(); });
  screens.add("AllShopsMapViewController", [] { return std::make_shared<AllShopsMapViewController>(); });
  screens.add("SingleShopMapController", [] { return std::make_shared<SingleShopMapController>(); });
  screens.add("MyVoucherViewController", [] { return std::make_shared<MyVoucherViewController>(); });
  screens.add("NearBusinessViewController", [] { return std::make_shared<NearBusinessViewController>(); });
  screens.add("BusinessInfoViewController", [] { return std::make_shared<BusinessInfoViewController>(); });
  screens.add("TicketInfoViewController", [] { return std::make_shared<TicketInfoViewController>(); });
  screens.add("NearTicketListViewController", [] { return std::make_shared<NearTicketListViewController>(); });
  screens.add("IntegralDetailViewController", [] { return std::make_shared<IntegralDetailViewController>(); });
  screens.add("IntegralViewController", [] { return std::make_shared<IntegralViewController>(); });
  screens.add("NearStoreViewController", [] { return std::make_shared<NearStoreViewController>(); });
  screens.add("NearbySearchController", [] { return std::make_shared<NearbySearchController>(); });
  screens.add("AttentionBusinessListViewController",
              [] { return std::make_shared<AttentionBusinessListViewController>(); });
  // This is the category merchant list. Building it with make_shared matters for screens that hand
  // out weak pointers to themselves, as the merchant web pages do in viewDidLoad.
  screens.add("MainViewController", [] { return std::make_shared<MainViewController>(); });
  screens.add("CouponNotifyViewController", [] { return std::make_shared<CouponNotifyViewController>(); });
}
