#pragma once

#include <string>

#include "views/BaseViewController.h"

// The second step of registration, after the server accepted the verification code: made with a plain init,
// given the phone number and pushed. For now it keeps the number and shows its title; the nickname and
// password form comes with the registration details.
class RegisterInformationViewController : public BaseViewController {
 public:
  void viewDidLoad() override;

  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string phoneNumber) { phoneNumber_ = std::move(phoneNumber); }

 private:
  std::string phoneNumber_;
};
