#include "accounts/AccountLibrary.h"

#include <memory>

#include "accounts/AccountReplyModels.h"
#include "accounts/InputFieldScreen.h"
#include "accounts/InputFieldViewController.h"
#include "accounts/LoginViewController.h"
#include "accounts/RegisterSelectCityController.h"
#include "accounts/ResetPasswordViewController.h"
#include "accounts/UserHomePageViewController.h"
#include "merchants/MerchantLibrary.h"
#include "views/ScreenRegistry.h"

void setUpAccountLibrary() {
  setUpMerchantLibrary();
  registerAccountReplyModels();
  auto& screens = ScreenRegistry::shared();
  screens.add("UserHomePageViewController", [] { return std::make_shared<UserHomePageViewController>(); });
  screens.add("LoginViewController", [] { return std::make_shared<LoginViewController>(); });
  screens.add("ResetPasswordViewController", [] { return std::make_shared<ResetPasswordViewController>(); });
  // The one-line editor serves the own nickname here and, made by name, the user card's remark and request.
  screens.add(InputFieldScreen::kClassName, [] { return std::make_shared<InputFieldViewController>(); });
  // No screen opens the city chooser: the profile's area is picked on the area sheet instead.
  screens.add("RegisterSelectCityController", [] { return std::make_shared<RegisterSelectCityController>(); });
}
