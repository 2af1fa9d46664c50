// A second new-password form ("设置密码"): the same two entries and checks as the recovery's last step, written
// into its own error line, with fields whose frames light up while edited. It sends nothing, and no screen of
// the app opens it; it is reached by name. Made with std::make_shared. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

class ResetPasswordViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "设置密码";
  static constexpr const char* kFieldImage = "inputbox";
  static constexpr const char* kEditedFieldImage = "inputbox_c";

  void viewDidLoad() override;

  // Ends the editing and checks the two entries: the first failed check shows in the error line, which hides
  // when they pass. Nothing is sent either way.
  void submitButtonClicked();

  bool textFieldShouldReturn(ui::TextField& textField) override;
  void textFieldDidBeginEditing(ui::TextField& textField) override;
  void textFieldDidEndEditing(ui::TextField& textField) override;

  const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
  const std::shared_ptr<ui::TextField>& confirmPasswordField() const { return confirmPasswordField_; }
  const std::shared_ptr<ui::ImageView>& passwordBackground() const { return passwordBackground_; }
  const std::shared_ptr<ui::ImageView>& confirmPasswordBackground() const { return confirmPasswordBackground_; }
  const std::shared_ptr<ui::Label>& errorMsgLabel() const { return errorMsgLabel_; }
  const std::shared_ptr<ui::Button>& submitButton() const { return submitButton_; }

 private:
  std::shared_ptr<ui::ImageView> backgroundOf(const ui::TextField& textField) const;

  std::shared_ptr<ui::TextField> passwordField_;
  std::shared_ptr<ui::TextField> confirmPasswordField_;
  std::shared_ptr<ui::ImageView> passwordBackground_;
  std::shared_ptr<ui::ImageView> confirmPasswordBackground_;
  std::shared_ptr<ui::Label> errorMsgLabel_;
  std::shared_ptr<ui::Button> submitButton_;
};
