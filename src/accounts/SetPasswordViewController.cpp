#include "accounts/SetPasswordViewController.h"

void SetPasswordViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("找回密码");
}
