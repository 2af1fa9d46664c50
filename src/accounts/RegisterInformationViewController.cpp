#include "accounts/RegisterInformationViewController.h"

void RegisterInformationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("身份信息");
}
