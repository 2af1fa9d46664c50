// The entry of phone-contact matching ("手机通讯录"). For now it names the phone number the contacts would be
// matched for; reading and matching the address book come with their own work. Made with std::make_shared.
// Main thread.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "views/BaseViewController.h"

class UploadAddressViewController : public BaseViewController {
 public:
  static constexpr const char* kTitle = "手机通讯录";

  void viewDidLoad() override;

  const std::shared_ptr<ui::Label>& bindPhoneLabel() const { return bindPhoneLabel_; }

 private:
  std::shared_ptr<ui::Label> bindPhoneLabel_;
};
