/*
 * Runs the signature editor. initUI builds the text view and, for the signature type only, the
 * title, the right button and the current introduction. Each edit turns the button on or off
 * against the limit. The tap path, onTapRightButton then operate, sends the text as an
 * introduction update. sent hides the spinner and, on success, writes the text into the session
 * profile and the user store, toasts and pops.
 */
#include "accounts/InputTextViewController.h"

#include "accounts/AccountForms.h"
#include "accounts/OwnProfile.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "platform/json/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "views/CustomToastView.h"

// The object must already be owned by a shared_ptr, since shared_from_this throws otherwise; the
// result is used as the text view's delegate and as the weak reference in operate.
std::shared_ptr<InputTextViewController> InputTextViewController::self() {
  return std::static_pointer_cast<InputTextViewController>(shared_from_this());
}

void InputTextViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initUI();
}

void InputTextViewController::initUI() {
  // The screen's layout: a white editing area across the top.
  const double width = ui::Screen::mainBounds().width();
  // A 10-point inset on each side, 120 high: on a 320-wide screen the view is 300 wide.
  inputView_ = std::make_shared<ui::TextView>(ui::Rect(10, 10, width - 20, 120));
  inputView_->setAccessibilityIdentifier("input.text");
  inputView_->setBackgroundColor(ui::Color::whiteColor());
  inputView_->setDelegate(self());
  view()->addSubview(inputView_);
  // Only the signature type gets a title, a right button and prefilled text; any other type shows
  // a bare, empty text view.
  if (type_ == kTypeSignature) {
    setTitle("修改签名");
    initRightButtonWithTitle("确定");
    const auto profile = AppDataService::instance().userInfo();
    // Empty when the session has no profile or the profile has no introduction.
    inputView_->setText(profile && profile->introduction ? *profile->introduction : std::string());
  }
  inputView_->becomeFirstResponder();
}

void InputTextViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // The view joins the window only as it appears; the keyboard comes up then at the latest.
  if (!inputView_->isFirstResponder()) inputView_->becomeFirstResponder();
}

void InputTextViewController::setRightButtonEnabled(bool enabled) {
  // No right button exists for a type other than signature, so there is nothing to update.
  if (!rightButton()) return;
  rightButton()->setEnabled(enabled);
  rightButton()->setTitleColor(enabled ? ui::Color::whiteColor() : ui::Color::grayColor(), ui::ControlState::Normal);
}

bool InputTextViewController::shouldChangeTextInRange(ui::TextView& textView, ui::TextRange range,
                                                      const std::string& replacement) {
  // Typing is never refused; the button says whether the text that results can be sent.
  const std::string result = ui::replacingRange(textView.text(), range, replacement);
  setRightButtonEnabled(ui::textLength(result) <= kSignatureLimit);
  return true;
}

void InputTextViewController::onTapRightButton() {
  // The button state changes only on edits, so the prefilled text or a late tap is checked here
  // again.
  if (ui::textLength(inputView_->text()) > kSignatureLimit) return;
  inputView_->resignFirstResponder();
  operate();
}

void InputTextViewController::operate() {
  // Other types have nothing to send and return silently.
  if (type_ != kTypeSignature) return;
  const std::string text = inputView_->text();
  if (ui::textLength(text) > kSignatureLimit) return;
  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("");
    spinner->show(true);
  }
  // If the screen is gone when the reply arrives, the callback still hides the spinner but writes
  // nothing to the profile.
  std::weak_ptr<InputTextViewController> weak = self();
  InterfaceManager::updateUserInfo(platform::Json({{"introduction", text}}),
                                   [weak, text](bool success, std::optional<std::string> message, ReplyObject) {
                                     if (auto screen = weak.lock()) {
                                       screen->sent(success, message, text);
                                     } else if (auto spinner = account_forms::spinner()) {
                                       spinner->hide(true);
                                     }
                                   });
}

// On failure the screen stays open with its text for another try, and the toast shows the server's
// message or an empty one.
void InputTextViewController::sent(bool success, const std::optional<std::string>& message, const std::string& text) {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  if (!success) {
    CustomToastView::toast(message.value_or(""));
    return;
  }
  // The session profile takes the new introduction even when the store fails; only the toast
  // differs.
  CustomToastView::toast(own_profile::save([&text](UserInfoModel& profile) { profile.introduction = text; })
                             ? "修改成功"
                             : own_profile::kChangeNotKeptText);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
