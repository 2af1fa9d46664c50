/*
 * Builds the phone and password form, checks it and sends at most one login at a time. On a login
 * that holds a session, it stores the session through auto_login, shows a success HUD and after
 * kBackDelay runs back(). The right button and the forgotten-password link each push a
 * RegisterViewController of their own type. loggingIn_ and the disabled login button stay set
 * after success, because the screen is closing.
 */
#include "accounts/LoginViewController.h"

#include <chrono>

#include "Utils/JudgeString.h"
#include "Utils/NotificationNames.h"
#include "Utils/StringUtils.h"
#include "accounts/AccountForms.h"
#include "accounts/RegisterViewController.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "platform/json/Json.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/AutoLogin.h"
#include "views/CustomToastView.h"
#include "views/HUDAdd.h"
#include "views/UserAlerts.h"

namespace {

// Half of the 42-point field height, which gives the backgrounds and the button rounded ends.
constexpr double kFieldRadius = 21;
// How far the form moves up on the small screen while the password is edited.
constexpr double kPasswordLift = 80;
// Passwords shorter than this many characters are refused before anything is sent.
constexpr size_t kMinimumPasswordLength = 6;

// A 280 by 42 box at x 20. The text field made by field() at the same y sits 20 points inside it
// on each side (x 40, width 240).
std::shared_ptr<ui::View> fieldBackground(double y) {
  auto background = std::make_shared<ui::View>(ui::Rect(20, y, 280, 42));
  background->setBackgroundColor(ui::Color::whiteColor());
  background->setBorderWidth(0.5);
  background->setBorderColor(ui::Color::rgb255(220, 220, 220));
  return background;
}

std::shared_ptr<ui::TextField> field(double y, const char* placeholder, const char* id) {
  auto textField = std::make_shared<ui::TextField>(ui::Rect(40, y, 240, 42));
  textField->setPlaceholder(placeholder);
  textField->setFont(ui::Font::systemFont(15));
  textField->setAccessibilityIdentifier(id);
  textField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  return textField;
}

}  // namespace

// The corner radii are set after buildForm because the background views exist only from then on.
void LoginViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initRightButtonWithTitle("注册");
  setTitle("用户登录");
  buildForm();
  phoneImageView_->setCornerRadius(kFieldRadius);
  passwordImageView_->setCornerRadius(kFieldRadius);
}

// Calls shared_from_this, so the screen must be owned by a shared_ptr before the view loads.
void LoginViewController::buildForm() {
  auto root = view();
  phoneImageView_ = fieldBackground(30);
  passwordImageView_ = fieldBackground(88);
  phoneTextField_ = field(30, "请输入手机号", "login.phone");
  phoneTextField_->setKeyboardType(ui::KeyboardType::PhonePad);
  passwordTextField_ = field(88, "请输入密码", "login.password");
  passwordTextField_->setSecureTextEntry(true);
  passwordTextField_->setReturnKeyType(ui::ReturnKeyType::Go);
  // Only the password field gets a delegate, so the return key and the small-screen lift respond
  // to it alone.
  passwordTextField_->setDelegate(std::dynamic_pointer_cast<LoginViewController>(shared_from_this()));

  loginButton_ = std::make_shared<ui::Button>(ui::Rect(20, 156, 280, 42));
  loginButton_->setTitle("登录", ui::ControlState::Normal);
  loginButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  loginButton_->setBackgroundColor(ui::Color::rgb255(85, 183, 0));
  loginButton_->setCornerRadius(kFieldRadius);
  loginButton_->setAccessibilityIdentifier("login.submit");
  loginButton_->addTarget(std::dynamic_pointer_cast<LoginViewController>(shared_from_this()),
                          &LoginViewController::loginButtonClicked, ui::ControlEvents::TouchUpInside);

  forgetPasswordButton_ = std::make_shared<ui::Button>(ui::Rect(200, 210, 100, 30));
  forgetPasswordButton_->setTitle("忘记密码?", ui::ControlState::Normal);
  forgetPasswordButton_->setTitleColor(ui::Color::rgb255(102, 102, 102), ui::ControlState::Normal);
  forgetPasswordButton_->titleLabel()->setFont(ui::Font::systemFont(14));
  forgetPasswordButton_->setAccessibilityIdentifier("login.forget");
  forgetPasswordButton_->addTarget(std::dynamic_pointer_cast<LoginViewController>(shared_from_this()),
                                   &LoginViewController::forgetPassword, ui::ControlEvents::TouchUpInside);

  // Backgrounds are added before the fields so the fields draw above them.
  for (const std::shared_ptr<ui::View>& part :
       {phoneImageView_, passwordImageView_, std::static_pointer_cast<ui::View>(phoneTextField_),
        std::static_pointer_cast<ui::View>(passwordTextField_), std::static_pointer_cast<ui::View>(loginButton_),
        std::static_pointer_cast<ui::View>(forgetPasswordButton_)}) {
    root->addSubview(part);
  }

  account_forms::endEditingOnBackgroundTap(root);
}

// The checks run in order and stop at the first failure, which shows its alert and returns false.
bool LoginViewController::validateInput() {
  auto refuse = [](const char* text) {
    UserAlerts::instance().showErrorMsg(text);
    return false;
  };
  // The number is checked as typed: blanks around it make it a wrong number rather than being dropped.
  const std::string& phone = phoneTextField_->text();
  // A phone of only blanks counts as empty, while " 138…" with a leading blank reaches
  // isValidateMobile untrimmed.
  if (string_utils::trim(phone).empty()) return refuse("请输入手机号");
  if (!judge_string::isValidateMobile(phone)) return refuse("请输入正确的手机号");
  // The length is checked on the trimmed password, so "  abc  " is 3 long and is refused. The
  // request still sends the untrimmed text.
  const std::string password = string_utils::trim(passwordTextField_->text());
  if (password.empty()) return refuse("请输入密码");
  if (ui::textLength(password) < kMinimumPasswordLength) return refuse("密码长度不能少于6位");
  return true;
}

void LoginViewController::loginButtonClicked() {
  // One login at a time: a second tap or return key while one is under way sends nothing.
  if (loggingIn_) return;
  // Ending editing first lets textFieldDidEndEditing move the form back down before an alert or
  // the spinner appears.
  account_forms::endEditing(*view());
  if (!validateInput()) return;

  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("正在登录");
    spinner->show(true);
  }
  // Set only after the form passes its checks, so a refused form does not lock out the next tap.
  loggingIn_ = true;
  loginButton_->setEnabled(false);
  // Both are sent as typed; the session keeps exactly what the server accepted.
  const std::string phone = phoneTextField_->text();
  const std::string password = passwordTextField_->text();
  // The strong capture keeps the screen alive until the reply arrives.
  auto self = std::dynamic_pointer_cast<LoginViewController>(shared_from_this());
  HttpServiceWrapper::instance().sendBlockRequest(
      platform::Json{{"phone", phone}, {"password", password}}, kRequestTypeLogin,
      [self, phone, password](bool success, const ResultModel& result) {
        self->loginFinished(success, result, phone, password);
      },
      platform::net::HttpPriority::UserInitiated);
}

void LoginViewController::loginFinished(bool success, const ResultModel& result, const std::string& phone,
                                        const std::string& password) {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  // Transport success alone is not enough: the result must also hold a session for auto_login.
  const bool loggedIn = success && auto_login::holdsSession(result);
  if (!loggedIn) {
    loggingIn_ = false;
    loginButton_->setEnabled(true);
    // The server's message is shown only for a failed request that carries one. A request that
    // succeeded without a session, or failed with no message, shows the generic failure text.
    CustomToastView::toast(success || result.message.empty() ? std::string("登录失败") : result.message);
    return;
  }
  // The button stays off: the screen closes once the success HUD has shown.
  // A login the phone could not keep says so: the next launch will not find it.
  if (!auto_login::store(result, phone, password)) CustomToastView::toast(auto_login::kLoginNotKeptText);
  hud_add::showSuccess("登录成功", view().get());
  auto self = std::dynamic_pointer_cast<LoginViewController>(shared_from_this());
  // kBackDelay of 0.7 seconds is converted to the dispatcher's duration type before back() is
  // scheduled.
  platform::dispatch::main().asyncAfter(
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kBackDelay)),
      [self] { self->back(); });
}

void LoginViewController::back() {
  // The account notification goes out before the pop, and the join notification after it, only
  // when shouldJoinGroupChat_ is set.
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, true);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  if (shouldJoinGroupChat_) platform::NotificationCenter::defaultCenter().post(kJoinGroupChatNotification);
}

// Registration and recovery share one screen, told apart by the type set before the push.
void LoginViewController::onTapRightButton() { pushRegister(RegisterViewController::kTypeRegister); }

void LoginViewController::forgetPassword() { pushRegister(RegisterViewController::kTypeRecovery); }

void LoginViewController::pushRegister(long type) {
  account_forms::endEditing(*view());
  auto navigation = navigationController();
  // Without a navigation controller nothing is pushed.
  if (!navigation) return;
  auto next = std::make_shared<RegisterViewController>();
  next->setType(type);
  navigation->pushViewController(next, true);
}

bool LoginViewController::textFieldShouldReturn(ui::TextField& textField) {
  // Return on the password field acts like the login button; the field always accepts the return.
  if (&textField == passwordTextField_.get()) loginButtonClicked();
  return true;
}

void LoginViewController::textFieldDidBeginEditing(ui::TextField& textField) {
  // The form moves up by 80 when editing starts and down by 80 when it ends, both only on a small
  // screen, so a begin followed by an end restores the layout.
  if (&textField == passwordTextField_.get() && account_forms::isSmallScreen()) {
    account_forms::moveView(*view(), -kPasswordLift);
  }
}

void LoginViewController::textFieldDidEndEditing(ui::TextField& textField) {
  if (&textField == passwordTextField_.get() && account_forms::isSmallScreen()) {
    account_forms::moveView(*view(), kPasswordLift);
  }
}
