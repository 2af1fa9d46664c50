// The emotion detail screen: its title alone, as the kit shows no emotion on it. Main thread.
#pragma once

#include "platform/ui/ViewController.h"

class XHDisplayEmotionViewController : public ui::ViewController {
 public:
  void viewDidLoad() override;
};
