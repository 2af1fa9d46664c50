/*
 * Sets up the entry screen for contact matching: a centered label with the session's userName and
 * a rounded green button. Tapping the button pushes a new PhoneContactsViewController, which runs
 * its own match as it loads.
 */
#include "friends/UploadAddressViewController.h"

#include "core/session/AppDataService.h"
#include "friends/PhoneContactsViewController.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/ViewSetBorder.h"

void UploadAddressViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  const double width = view()->bounds().width();
  bindPhoneLabel_ = std::make_shared<ui::Label>(ui::Rect(12, 40, width - 24, 24));
  bindPhoneLabel_->setAccessibilityIdentifier("uploadAddress.phone");
  bindPhoneLabel_->setFont(ui::Font::systemFont(15));
  bindPhoneLabel_->setTextColor(color::colorFromHexRGB("333333"));
  bindPhoneLabel_->setTextAlignment(ui::TextAlignment::Center);
  // The name is read once at load and shown empty when the session has none; the label never
  // updates later.
  bindPhoneLabel_->setText("绑定的手机号：" + AppDataService::instance().userName().value_or(""));
  view()->addSubview(bindPhoneLabel_);

  uploadButton_ = std::make_shared<ui::Button>(ui::Rect(30, 90, width - 60, 40));
  uploadButton_->setAccessibilityIdentifier("uploadAddress.upload");
  uploadButton_->setTitle("查看手机通讯录好友", ui::ControlState::Normal);
  uploadButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  uploadButton_->setBackgroundColor(color::colorFromHexRGB("55b700"));
  set_border::setborderCornerRadius(*uploadButton_, 20);
  // shared_from_this needs the screen to be owned by a shared_ptr, so it must be made with
  // std::make_shared.
  uploadButton_->addTarget(std::static_pointer_cast<UploadAddressViewController>(shared_from_this()),
                           &UploadAddressViewController::onUploadButtonClicked, ui::ControlEvents::TouchUpInside);
  view()->addSubview(uploadButton_);
}

// Outside a navigation controller the tap does nothing. Each tap pushes a fresh screen, so the
// match runs again.
void UploadAddressViewController::onUploadButtonClicked() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<PhoneContactsViewController>(), true);
  }
}
