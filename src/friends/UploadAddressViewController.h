// The entry of phone-contact matching ("手机通讯录"): names the phone number the contacts are matched for and
// leads on to the matching. Pushed by the add-friend screen; made with std::make_shared. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "views/BaseViewController.h"

class UploadAddressViewController : public BaseViewController {
 public:
  static constexpr const char* kTitle = "手机通讯录";

  void viewDidLoad() override;

  // Pushes the matching screen; nothing is uploaded from here.
  void onUploadButtonClicked();

  const std::shared_ptr<ui::Label>& bindPhoneLabel() const { return bindPhoneLabel_; }
  const std::shared_ptr<ui::Button>& uploadButton() const { return uploadButton_; }

 private:
  std::shared_ptr<ui::Label> bindPhoneLabel_;
  std::shared_ptr<ui::Button> uploadButton_;
};
