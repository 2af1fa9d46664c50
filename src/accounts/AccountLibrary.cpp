#include "accounts/AccountLibrary.h"

#include <memory>

#include "accounts/AccountReplyModels.h"
#include "accounts/InputFieldViewController.h"
#include "accounts/LoginViewController.h"
#include "accounts/RegisterSelectCityController.h"
#include "accounts/ResetPasswordViewController.h"
#include "accounts/UserHomePageViewController.h"
#include "friends/AddFriendViewController.h"
#include "friends/AddressListViewController.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendListViewController.h"
#include "friends/NewFriendMsgViewController.h"
#include "friends/PhoneContactsViewController.h"
#include "friends/UploadAddressViewController.h"
#include "health/HealthHomeViewController.h"
#include "health/ScanQRViewController.h"
#include "merchants/MerchantLibrary.h"
#include "views/ScreenRegistry.h"

void setUpAccountLibrary() {
  setUpMerchantLibrary();
  registerAccountReplyModels();
  auto& screens = ScreenRegistry::shared();
  screens.add("UserHomePageViewController", [] { return std::make_shared<UserHomePageViewController>(); });
  screens.add("LoginViewController", [] { return std::make_shared<LoginViewController>(); });
  screens.add("ResetPasswordViewController", [] { return std::make_shared<ResetPasswordViewController>(); });
  screens.add("FriendListViewController", [] { return std::make_shared<FriendListViewController>(); });
  screens.add("AddFriendViewController", [] { return std::make_shared<AddFriendViewController>(); });
  screens.add("FriendInfoViewController", [] { return std::make_shared<FriendInfoViewController>(); });
  screens.add("NewFriendMsgViewController", [] { return std::make_shared<NewFriendMsgViewController>(); });
  screens.add(InputFieldScreen::kClassName, [] { return std::make_shared<InputFieldViewController>(); });
  screens.add("UploadAddressViewController", [] { return std::make_shared<UploadAddressViewController>(); });
  screens.add("PhoneContactsViewController", [] { return std::make_shared<PhoneContactsViewController>(); });
  // No screen opens the plain address-book list; by name it can still be seen.
  screens.add("AddressListViewController", [] { return std::make_shared<AddressListViewController>(); });
  // Nor the city chooser: the profile's area is picked on the area sheet instead.
  screens.add("RegisterSelectCityController", [] { return std::make_shared<RegisterSelectCityController>(); });
  // The health screen is a tab root the tab table may name; the scan is opened from it.
  screens.add("HealthHomeViewController", [] { return std::make_shared<HealthHomeViewController>(); });
  screens.add("ScanQRViewController", [] { return std::make_shared<ScanQRViewController>(); });
}
