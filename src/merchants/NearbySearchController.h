// The merchant search as the nearby home's search button needs it: made by name and pushed. The search bar,
// its results and their filters come with the search screen itself. Main thread.
#pragma once

#include "views/BaseViewController.h"

class NearbySearchController : public BaseViewController {
 public:
  void viewDidLoad() override;
};
