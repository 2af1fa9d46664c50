#include "health/HealthLibrary.h"

#include <memory>

#include "health/HealthHomeViewController.h"
#include "health/ScanQRViewController.h"
#include "merchants/MerchantLibrary.h"
#include "views/ScreenRegistry.h"

void setUpHealthLibrary() {
  setUpMerchantLibrary();
  auto& screens = ScreenRegistry::shared();
  // The health screen is a tab root the tab table may name; the scan is opened from it.
  screens.add("HealthHomeViewController", [] { return std::make_shared<HealthHomeViewController>(); });
  screens.add("ScanQRViewController", [] { return std::make_shared<ScanQRViewController>(); });
}
