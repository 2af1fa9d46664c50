// A coupon's page of the merchant web site ("礼券详情"). Closing or covering it tells the screens that list
// coupons to load them again, so a coupon claimed on the page shows its new claimed count. Made with
// std::make_shared. Main thread.
#pragma once

#include "merchants/MerchantWebPage.h"

class TicketInfoViewController : public MerchantWebPage {
 public:
  static constexpr const char* kTitle = "礼券详情";
  static constexpr const char* kTicketListShouldRefreshNotification = "kTicketListShouldRefreshNotification";

  TicketInfoViewController();
};
