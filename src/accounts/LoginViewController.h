#pragma once

#include "views/BaseViewController.h"

// The one login screen every part of the app pushes; made with a plain init, by name through the screen
// registry from the libraries below this one.
class LoginViewController : public BaseViewController {
 public:
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    setTitle("登录");
  }
};
