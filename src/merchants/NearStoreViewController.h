#pragma once

#include "views/BaseViewController.h"

// The nearby stores list ("附近商家") as its openers need it: made by name and pushed. The list, its filters and
// its paging come with the nearby stores screen itself. Main thread.
class NearStoreViewController : public BaseViewController {
 public:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    setTitle("附近商家");
  }
};
