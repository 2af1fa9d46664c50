#include "merchants/MyVoucherViewController.h"

void MyVoucherViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的礼券");
}
