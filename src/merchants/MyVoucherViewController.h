#pragma once

#include "views/BaseViewController.h"

// The logged-in user's vouchers ("我的礼券") as their openers need it: made with a plain init and pushed. The
// lists of current and past vouchers come with the vouchers screen itself. Main thread.
class MyVoucherViewController : public BaseViewController {
 public:
  void viewDidLoad() override;
};
