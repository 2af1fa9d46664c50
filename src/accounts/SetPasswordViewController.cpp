/*
 * Runs the last form of password recovery: two secure fields, an error line, and a done button
 * that validates and sends the reset. onTapRightButton checks the entries through
 * passwordCheckFailure, then shows the spinner, sets resetting_ and disables the button before
 * sending. resetFinished undoes all three on either outcome, then toasts the failure or returns to
 * the login screen. While the confirmation field is edited on a small screen the view is lifted,
 * and it drops back when that editing ends, so the two moves stay paired.
 */
#include "accounts/SetPasswordViewController.h"

#include "Utils/StringUtils.h"
#include "accounts/AccountForms.h"
#include "accounts/LoginViewController.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/MessageDetailsViewController.h"
#include "views/CustomToastView.h"

namespace {

// How far the form moves up on the small screen while the confirmation is edited.
constexpr double kSetConfirmLift = 100;
// Compared with the trimmed text, so " abc123 " trims to "abc123" and passes at six.
constexpr size_t kSetMinimumPasswordLength = 6;

// Every password field shares the 280-by-42 frame at x 20; only the top edge, placeholder and
// identifier differ.
std::shared_ptr<ui::TextField> passwordInput(double y, const char* placeholder, const char* id) {
  auto textField = std::make_shared<ui::TextField>(ui::Rect(20, y, 280, 42));
  textField->setPlaceholder(placeholder);
  textField->setFont(ui::Font::systemFont(15));
  textField->setAccessibilityIdentifier(id);
  textField->setSecureTextEntry(true);
  textField->setBackgroundColor(ui::Color::whiteColor());
  return textField;
}

}  // namespace

void SetPasswordViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("找回密码");
  initRightButtonWithTitle("完成");
  buildForm();
}

void SetPasswordViewController::buildForm() {
  auto root = view();
  auto self = std::dynamic_pointer_cast<SetPasswordViewController>(shared_from_this());
  passwordField_ = passwordInput(30, "请输入新密码", "setPassword.password");
  passwordField_->setReturnKeyType(ui::ReturnKeyType::Next);
  // Placed 52 below the first field, leaving 10 between the two 42-high fields.
  confirmPasswordField_ = passwordInput(82, "请再次输入新密码", "setPassword.confirm");
  confirmPasswordField_->setReturnKeyType(ui::ReturnKeyType::Done);
  passwordField_->setDelegate(self);
  confirmPasswordField_->setDelegate(self);

  // Hidden until validatePassword writes a failure into it; only that method shows or hides it.
  errorMsgLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 132, 280, 20));
  errorMsgLabel_->setFont(ui::Font::systemFont(13));
  errorMsgLabel_->setTextColor(ui::Color::rgb255(230, 60, 60));
  errorMsgLabel_->setAccessibilityIdentifier("setPassword.error");
  errorMsgLabel_->setHidden(true);

  root->addSubview(passwordField_);
  root->addSubview(confirmPasswordField_);
  root->addSubview(errorMsgLabel_);

  account_forms::endEditingOnBackgroundTap(root);
}

const char* SetPasswordViewController::passwordCheckFailure(const std::string& typedPassword,
                                                            const std::string& typedConfirmation) {
  // Both checks run on trimmed copies, so an entry of only blanks counts as empty. The first
  // failure wins: "abc" against "abcdef" reports the length, not the mismatch.
  const std::string password = string_utils::trim(typedPassword);
  const std::string confirmation = string_utils::trim(typedConfirmation);
  if (password.empty() || confirmation.empty()) return "*密码不能为空";
  if (ui::textLength(password) < kSetMinimumPasswordLength ||
      ui::textLength(confirmation) < kSetMinimumPasswordLength) {
    return "*密码长度不能少于6位";
  }
  // Reached only when both entries are at least six long, so "abc123" against "abc124" reports the
  // mismatch.
  if (password != confirmation) return "*两次输入密码不一致";
  return nullptr;
}

bool SetPasswordViewController::validatePassword() {
  if (const char* failure = passwordCheckFailure(passwordField_->text(), confirmPasswordField_->text())) {
    errorMsgLabel_->setText(failure);
    errorMsgLabel_->setHidden(false);
    return false;
  }
  errorMsgLabel_->setHidden(true);
  return true;
}

void SetPasswordViewController::onTapRightButton() {
  // One reset at a time: a second tap while one is under way sends nothing.
  if (resetting_) return;
  account_forms::endEditing(*view());
  if (!validatePassword()) return;

  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("正在重置密码...");
    spinner->show(true);
  }
  // Set only after validation passes, so a failed check leaves the button usable; resetFinished
  // clears it whatever the reply.
  resetting_ = true;
  if (rightButton()) rightButton()->setEnabled(false);
  // The callback holds a strong pointer, so the screen stays alive until the reply arrives even if
  // it was popped meanwhile.
  auto self = std::dynamic_pointer_cast<SetPasswordViewController>(shared_from_this());
  // The password goes as typed: the checks trim, the server keeps exactly what the user will type at login.
  HttpServiceWrapper::instance().sendBlockRequest(
      platform::Json{{"userPhone", phoneNumber_}, {"newPass", passwordField_->text()}}, kRequestTypeResetPwd,
      [self](bool success, const ResultModel& result) { self->resetFinished(success, result); },
      platform::net::HttpPriority::UserInitiated);
}

void SetPasswordViewController::resetFinished(bool success, const ResultModel& result) {
  resetting_ = false;
  if (rightButton()) rightButton()->setEnabled(true);
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  if (!success) {
    // An empty server message falls back to a fixed failure text, so the toast is never blank.
    CustomToastView::toast(result.message.empty() ? std::string("重置密码失败") : result.message);
    return;
  }
  backToLogin();
}

void SetPasswordViewController::backToLogin() {
  // The flag of a login opened from a pushed message is spent here, whichever way the screen closes; the
  // destination is the login screen that started the recovery, which is where the user logs in again.
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey(MessageDetailsViewController::kLoginChannel)) {
    defaults.setBool(false, MessageDetailsViewController::kLoginChannel);
    defaults.synchronize();
  }
  auto navigation = navigationController();
  if (!navigation) return;
  std::shared_ptr<ui::ViewController> login;
  // The loop keeps the last LoginViewController in the stack, the one nearest the top; with none
  // in the stack, nothing is popped and this screen stays.
  for (const auto& screen : navigation->viewControllers()) {
    if (std::dynamic_pointer_cast<LoginViewController>(screen)) login = screen;
  }
  if (login) navigation->popToViewController(*login, true);
}

void SetPasswordViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Return on the first field moves the cursor to the confirmation. On the confirmation it only
// dismisses the keyboard and never submits.
bool SetPasswordViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == passwordField_.get()) {
    confirmPasswordField_->becomeFirstResponder();
  } else if (&textField == confirmPasswordField_.get()) {
    confirmPasswordField_->resignFirstResponder();
  }
  return true;
}

void SetPasswordViewController::textFieldDidBeginEditing(ui::TextField& textField) {
  // Only the confirmation lifts the view, by kSetConfirmLift. The equal drop in
  // textFieldDidEndEditing brings the offset back to zero after each edit.
  if (&textField == confirmPasswordField_.get() && account_forms::isSmallScreen()) {
    account_forms::moveView(*view(), -kSetConfirmLift);
  }
}

void SetPasswordViewController::textFieldDidEndEditing(ui::TextField& textField) {
  if (&textField == confirmPasswordField_.get() && account_forms::isSmallScreen()) {
    account_forms::moveView(*view(), kSetConfirmLift);
  }
}
