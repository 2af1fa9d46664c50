#include "friends/UploadAddressViewController.h"

#include "core/session/AppDataService.h"
#include "views/ColorHexRGB.h"

void UploadAddressViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  bindPhoneLabel_ = std::make_shared<ui::Label>(ui::Rect(12, 40, view()->bounds().width() - 24, 24));
  bindPhoneLabel_->setAccessibilityIdentifier("uploadAddress.phone");
  bindPhoneLabel_->setFont(ui::Font::systemFont(15));
  bindPhoneLabel_->setTextColor(color::colorFromHexRGB("333333"));
  bindPhoneLabel_->setTextAlignment(ui::TextAlignment::Center);
  bindPhoneLabel_->setText("绑定的手机号：" + AppDataService::instance().userName().value_or(""));
  view()->addSubview(bindPhoneLabel_);
}
