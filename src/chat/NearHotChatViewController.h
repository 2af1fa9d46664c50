#pragma once

#include "views/BaseViewController.h"

// The nearby hot-chat rooms ("附近热聊") as the Discover tab needs it: made by name and pushed. The rooms, their
// kinds and joining them come with the nearby hot-chat screen itself. Main thread.
class NearHotChatViewController : public BaseViewController {
 public:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    setTitle("附近热聊");
  }
};
