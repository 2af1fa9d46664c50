#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

struct ResultModel;
namespace ui {
class Label;
}

// The last step of password recovery, after the server accepted the verification code: made with a plain
// init, given the phone number and pushed. It takes the new password twice, writes the first failed check
// into its error line and sends the reset; a success returns to the login screen that started the recovery.
// Main thread.
class SetPasswordViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  void viewDidLoad() override;

  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string phoneNumber) { phoneNumber_ = std::move(phoneNumber); }

  // Validates and sends the reset; ignored while one is under way.
  void onTapRightButton() override;
  void onTapLeftButton() override;
  // The first failed check goes into the error line; true (and the line hidden) when the form may be sent.
  bool validatePassword();
  // The text of the first check that the two entries fail once trimmed; null when they pass. The new-password
  // forms share it.
  static const char* passwordCheckFailure(const std::string& password, const std::string& confirmation);

  bool textFieldShouldReturn(ui::TextField& textField) override;
  void textFieldDidBeginEditing(ui::TextField& textField) override;
  void textFieldDidEndEditing(ui::TextField& textField) override;

  const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  const std::shared_ptr<ui::TextField>& confirmPasswordField() const { return confirmPasswordField_; }
  const std::shared_ptr<ui::Label>& errorMsgLabel() const { return errorMsgLabel_; }

 private:
  void buildForm();
  void resetFinished(bool success, const ResultModel& result);
  void backToLogin();

  std::string phoneNumber_;
  bool resetting_ = false;
  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::TextField> confirmPasswordField_;
  std::shared_ptr<ui::Label> errorMsgLabel_;
};
