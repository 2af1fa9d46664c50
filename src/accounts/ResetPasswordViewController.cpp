/*
 * Builds a two-entry new-password form with an error line and a submit button, and checks the
 * entries with SetPasswordViewController's rule without sending anything. Each entry sits over an
 * image frame that backgroundOf matches to its field, so the editing callbacks can swap the
 * frame's image while that field is edited. On a small screen, editing the confirmation lifts the
 * form by kConfirmLift, and ending it lowers the form by the same amount.
 */
#include "accounts/ResetPasswordViewController.h"

#include "accounts/AccountForms.h"
#include "accounts/SetPasswordViewController.h"
#include "platform/ui/Image.h"

namespace {

// How far the form moves up on the small screen while the confirmation is edited, as on the recovery's form.
constexpr double kConfirmLift = 100;

}  // namespace

void ResetPasswordViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  auto root = view();
  // The screen must already be owned by a std::shared_ptr, as shared_from_this requires, before it
  // becomes the fields' delegate and the button's target.
  auto self = std::static_pointer_cast<ResetPasswordViewController>(shared_from_this());
  // Writes the frame into the given member through the reference, which is how backgroundOf later
  // finds each field's frame. The field lies on top, 10 points in from each side.
  auto entry = [&](double y, const char* placeholder, const char* id, std::shared_ptr<ui::ImageView>& background) {
    background = std::make_shared<ui::ImageView>(ui::Rect(20, y, 280, 42));
    background->setImage(ui::Image::named(kFieldImage));
    root->addSubview(background);
    auto field = std::make_shared<ui::TextField>(ui::Rect(30, y, 260, 42));
    field->setPlaceholder(placeholder);
    field->setFont(ui::Font::systemFont(15));
    field->setAccessibilityIdentifier(id);
    field->setSecureTextEntry(true);
    field->setDelegate(self);
    root->addSubview(field);
    return field;
  };
  // Rows are 42 points tall and start 52 apart (30 and 82), leaving 10 points between them.
  passwordField_ = entry(30, "请输入新密码", "resetPassword.password", passwordBackground_);
  passwordField_->setReturnKeyType(ui::ReturnKeyType::Next);
  confirmPasswordField_ = entry(82, "请再次输入新密码", "resetPassword.confirm", confirmPasswordBackground_);
  confirmPasswordField_->setReturnKeyType(ui::ReturnKeyType::Done);

  errorMsgLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 132, 280, 20));
  errorMsgLabel_->setFont(ui::Font::systemFont(13));
  errorMsgLabel_->setTextColor(ui::Color::rgb255(230, 60, 60));
  errorMsgLabel_->setAccessibilityIdentifier("resetPassword.error");
  errorMsgLabel_->setHidden(true);
  root->addSubview(errorMsgLabel_);

  submitButton_ = std::make_shared<ui::Button>(ui::Rect(20, 164, 280, 44));
  submitButton_->setTitle("确定", ui::ControlState::Normal);
  submitButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  submitButton_->setBackgroundColor(ui::Color::rgb255(85, 183, 0));
  submitButton_->setAccessibilityIdentifier("resetPassword.submit");
  submitButton_->addTarget(self, &ResetPasswordViewController::submitButtonClicked, ui::ControlEvents::TouchUpInside);
  root->addSubview(submitButton_);

  account_forms::endEditingOnBackgroundTap(root);
}

void ResetPasswordViewController::submitButtonClicked() {
  account_forms::endEditing(*view());
  // A non-null result is the message to show; null means both entries pass.
  if (const char* failure =
          SetPasswordViewController::passwordCheckFailure(passwordField_->text(), confirmPasswordField_->text())) {
    errorMsgLabel_->setText(failure);
    errorMsgLabel_->setHidden(false);
    return;
  }
  // Passing only clears an earlier error; nothing further happens.
  errorMsgLabel_->setHidden(true);
}

std::shared_ptr<ui::ImageView> ResetPasswordViewController::backgroundOf(const ui::TextField& textField) const {
  if (&textField == passwordField_.get()) return passwordBackground_;
  if (&textField == confirmPasswordField_.get()) return confirmPasswordBackground_;
  // Any other field has no frame, and the callbacks below then leave the images alone.
  return nullptr;
}

bool ResetPasswordViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == passwordField_.get()) {
    confirmPasswordField_->becomeFirstResponder();
  } else if (&textField == confirmPasswordField_.get()) {
    confirmPasswordField_->resignFirstResponder();
  }
  return true;
}

void ResetPasswordViewController::textFieldDidBeginEditing(ui::TextField& textField) {
  if (auto background = backgroundOf(textField)) background->setImage(ui::Image::named(kEditedFieldImage));
  if (&textField == confirmPasswordField_.get() && account_forms::isSmallScreen()) {
    // Paired with the move back in textFieldDidEndEditing; both check isSmallScreen, so the two
    // moves cancel out.
    account_forms::moveView(*view(), -kConfirmLift);
  }
}

void ResetPasswordViewController::textFieldDidEndEditing(ui::TextField& textField) {
  if (auto background = backgroundOf(textField)) background->setImage(ui::Image::named(kFieldImage));
  if (&textField == confirmPasswordField_.get() && account_forms::isSmallScreen()) {
    account_forms::moveView(*view(), kConfirmLift);
  }
}
