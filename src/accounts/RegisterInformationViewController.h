#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

struct ResultModel;
namespace ui {
class Button;
class Label;
}  // namespace ui

// The second step of registration, after the server accepted the verification code: made with a plain init,
// given the phone number and pushed. It takes a nickname and a password, registers the account, keeps the
// reply's token and goes on to the profile completion, which logs the new user in. Main thread.
class RegisterInformationViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  // Typing stops once a field holds this many characters (UTF-16 units); a paste may pass it.
  static constexpr size_t kNickNameTypingLimit = 8;
  static constexpr size_t kPasswordTypingLimit = 16;

  void viewDidLoad() override;

  const std::string& phoneNumber() const { return phoneNumber_; }
  void setPhoneNumber(std::string phoneNumber) { phoneNumber_ = std::move(phoneNumber); }

  void onTapRightButton() override { nextStep(); }
  void onTapLeftButton() override;
  // Validates and sends the registration; ignored while one is under way.
  void nextStep();
  // The first failed check's alert, or true when the form may be sent.
  bool validateInput();
  // Shows the password while the button is selected.
  void visibleStatus();
  void onClickTermsAndConditions();

  bool shouldChangeCharactersInRange(ui::TextField& textField, ui::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& textField) override;

  const std::shared_ptr<ui::TextField>& nickNameField() const { return nickNameField_; }
  const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  const std::shared_ptr<ui::Button>& visibleButton() const { return visibleButton_; }
  const std::shared_ptr<ui::Label>& termsLabel() const { return termsLabel_; }
  const std::shared_ptr<ui::Button>& termsButton() const { return termsButton_; }

 private:
  void buildForm();
  void registrationFinished(bool success, const ResultModel& result, const std::string& password);

  std::string phoneNumber_;
  bool registering_ = false;
  std::shared_ptr<ui::TextField> nickNameField_;
  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::Button> visibleButton_;
  std::shared_ptr<ui::Label> termsLabel_;
  std::shared_ptr<ui::Button> termsButton_;
};
