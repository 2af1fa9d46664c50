#pragma once

#include <memory>
#include <string>

#include "platform/json/JsonFwd.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

class ResendCountdown;
struct ResultModel;
namespace ui {
class Button;
class Control;
class Label;
}  // namespace ui

// The first step of registration (type 0) and of password recovery (type 1), pushed by the login screen: the
// person picks a region (+86 or +852) in a sheet, enters a phone number, asks for a verification code by text
// message or voice call, enters the code and taps "下一步". Once the server accepts the code the screen pushes
// the registration details or the new-password form with the number. After a code is sent, a countdown of 60
// seconds on a background queue keeps both code buttons off. Main thread, except where said.
class RegisterViewController : public BaseViewController,
                               public ui::TextFieldDelegate,
                               public ui::PickerViewDataSource,
                               public ui::PickerViewDelegate {
 public:
  static constexpr long kTypeRegister = 0;
  static constexpr long kTypeRecovery = 1;
  // The voice-call button's tag: a code request from a sender with this tag asks for a call.
  static constexpr long kVoiceButtonTag = 200;
  static constexpr int kResendSeconds = 60;
  static constexpr double kSheetHeight = 206;  // the toolbar over the picker
  static constexpr double kToolbarHeight = 44;

  RegisterViewController() = default;
  ~RegisterViewController() override;

  void viewDidLoad() override;
  // The hidden sheet goes back to just below the view's bottom edge, wherever the stack has placed the view.
  void viewWillAppear(bool animated) override;

  // Set by the creator before the push.
  long type() const { return type_; }
  void setType(long type) { type_ = type; }

  // The action of both code buttons: the sender's tag chooses a voice call (kVoiceButtonTag) or a text message.
  void getValidateCode(ui::Control& sender);
  // Shows the region sheet on the current region.
  void showDropdownList();
  // The sheet's "完成": hides it and applies the region picked in it.
  void donePressed();
  // "下一步": checks the form and sends the code for checking.
  void onTapRightButton() override;

  // The first failed check's alert, or true when a code may be asked for.
  bool validatePhoneNumber();
  // The phone checks and the code, before "下一步".
  bool validateInput();
  // The parameters of the code request from a sender with that tag.
  platform::Json configurationParameter(long tag) const;
  // After a code was sent: the notice (a call or a text message) and the countdown.
  void validataCodeButtonStatus(long tag);
  void countForResendSMS();
  void voiceButtonEnabled(bool enabled);
  void showPickerView(bool show);
  // The region label and the voice button from the applied region.
  void getSelectedRegion();

  long selectedIndex() const { return selectedIndex_; }
  bool isPickerShowed() const { return isPickerShowed_; }

  // The picker of the region sheet.
  long numberOfComponentsInPickerView(ui::PickerView& pickerView) override;
  long numberOfRowsInComponent(ui::PickerView& pickerView, long component) override;
  std::optional<std::string> titleForRow(ui::PickerView& pickerView, long row, long component) override;
  void didSelectRow(ui::PickerView& pickerView, long row, long component) override;

  void textFieldDidBeginEditing(ui::TextField& textField) override;
  void textFieldDidEndEditing(ui::TextField& textField) override;
  bool textFieldShouldReturn(ui::TextField& textField) override;

  const std::shared_ptr<ui::Label>& regionLabel() const { return regionLabel_; }
  const std::shared_ptr<ui::TextField>& phoneTextField() const { return phoneTextField_; }
  const std::shared_ptr<ui::TextField>& validateCodeField() const { return validateCodeField_; }
  const std::shared_ptr<ui::Button>& getCodeButton() const { return getCodeButton_; }
  const std::shared_ptr<ui::Button>& voiceButton() const { return voiceButton_; }
  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::PickerView>& countryPickerView() const { return countryPickerView_; }
  const std::shared_ptr<ui::View>& keyboardToolbar() const { return keyboardToolbar_; }

 private:
  void buildForm();
  void buildRegionSheet();
  std::shared_ptr<RegisterViewController> self();
  void codeRequestFinished(long tag, bool success, const ResultModel& result);
  void codeCheckFinished(bool success, const ResultModel& result, const std::string& phone);
  // The code buttons as the countdown leaves them at its end.
  void codeButtonsReady();

  bool codeType_ = true;  // registration; password recovery otherwise
  bool isPickerShowed_ = false;
  long type_ = kTypeRegister;
  std::shared_ptr<ui::Label> regionLabel_;
  std::shared_ptr<ui::Button> regionButton_;
  std::shared_ptr<ui::TextField> phoneTextField_;
  std::shared_ptr<ui::TextField> validateCodeField_;
  std::shared_ptr<ui::Button> getCodeButton_;
  std::shared_ptr<ui::Button> voiceButton_;
  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::PickerView> countryPickerView_;
  std::shared_ptr<ui::View> keyboardToolbar_;
  long selectedIndex_ = 0;
  // The row turned to in the open sheet; it becomes the region only with "完成".
  long pickedIndex_ = 0;
  bool requestingCode_ = false;
  bool checkingCode_ = false;
  std::shared_ptr<ResendCountdown> countdown_;
};
