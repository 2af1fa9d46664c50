// A merchant's detail page of the merchant web site ("商家详情"). Closing or covering it tells the screens
// that show the user's recommend and follow marks to load them again. Made with std::make_shared. Main thread.
#pragma once

#include "merchants/MerchantWebPage.h"

class BusinessInfoViewController : public MerchantWebPage {
 public:
  static constexpr const char* kTitle = "商家详情";
  static constexpr const char* kBusinessShouldRefreshNotification = "kBusinessShouldRefreshNotification";

  BusinessInfoViewController();
  // The page's bridge requests, as the container performs them.
  void shouldNativeOption(const platform::Json& option) override;
};
