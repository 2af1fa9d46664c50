/*
 * Builds the registration form of nickname, password and terms line, checks the input and sends it
 * with the phone number as a register request. On success it stores the reply's token and pushes
 * profile completion with the same phone number and password. The "完成" button and the password
 * field's return key both go through nextStep. nextStep sets registering_ and disables the button
 * until registrationFinished clears both. The typing limits in shouldChangeCharactersInRange and
 * the bounds in validateInput use the same numbers, 8 and 16.
 */
#include "accounts/RegisterInformationViewController.h"

#include "accounts/AccountForms.h"
#include "accounts/PerfectInformationController.h"
#include "accounts/ServiceRuleViewController.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "platform/json/Json.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "views/CustomToastView.h"
#include "views/UserAlerts.h"

namespace {

constexpr const char* kTermsText = "点击“完成”，即表示遵守《维墨许可及服务协议》";
constexpr const char* kTermsLink = "《维墨许可及服务协议》";
// Inclusive bounds, counted as ui::textLength counts. A password of 5 or 17 is refused, while 6
// and 16 pass.
constexpr size_t kMinimumPassword = 6;
constexpr size_t kMaximumPassword = 16;
constexpr size_t kMaximumNickName = 8;

// A white field 240 wide and 44 high at x 20. The callers' y values of 20 and 66 stack the two
// fields 2 points apart.
std::shared_ptr<ui::TextField> informationField(double y, const char* placeholder, const char* id) {
  auto textField = std::make_shared<ui::TextField>(ui::Rect(20, y, 240, 44));
  textField->setPlaceholder(placeholder);
  textField->setFont(ui::Font::systemFont(15));
  textField->setAccessibilityIdentifier(id);
  textField->setBackgroundColor(ui::Color::whiteColor());
  return textField;
}

}  // namespace

void RegisterInformationViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("身份信息");
  initRightButtonWithTitle("完成");
  buildForm();
  // buildForm must have run first, since it creates termsLabel_. The link phrase is located inside
  // the full text, and only that span gets the green color.
  platform::AttributedString terms{std::string(kTermsText)};
  platform::AttributedString::Attributes link;
  link.foregroundColor = platform::AttributedString::Color::rgb(85, 183, 0);
  terms.addAttributes(link, std::string_view(kTermsText).find(kTermsLink), std::string_view(kTermsLink).size());
  termsLabel_->setAttributedText(std::move(terms));
}

void RegisterInformationViewController::buildForm() {
  auto root = view();
  // The controller must already be owned by a shared_ptr, because this handle becomes the delegate
  // and target for both fields and both buttons.
  auto self = std::dynamic_pointer_cast<RegisterInformationViewController>(shared_from_this());
  nickNameField_ = informationField(20, "请输入昵称", "registerInfo.nickName");
  passwordField_ = informationField(66, "请输入6-16位密码", "registerInfo.password");
  passwordField_->setSecureTextEntry(true);
  passwordField_->setReturnKeyType(ui::ReturnKeyType::Done);
  nickNameField_->setDelegate(self);
  passwordField_->setDelegate(self);

  // x 260 is where the 240-wide password field starting at x 20 ends, so the button sits at the
  // end of the password row.
  visibleButton_ = std::make_shared<ui::Button>(ui::Rect(260, 66, 44, 44));
  visibleButton_->setTitle("显示", ui::ControlState::Normal);
  visibleButton_->setTitle("隐藏", ui::ControlState::Selected);
  visibleButton_->setTitleColor(ui::Color::rgb255(102, 102, 102), ui::ControlState::Normal);
  visibleButton_->setAccessibilityIdentifier("registerInfo.visible");
  visibleButton_->addTarget(self, &RegisterInformationViewController::visibleStatus, ui::ControlEvents::TouchUpInside);

  termsLabel_ = std::make_shared<ui::Label>(ui::Rect(20, 120, 280, 20));
  termsLabel_->setFont(ui::Font::systemFont(12));
  termsLabel_->setTextColor(ui::Color::rgb255(153, 153, 153));
  // Same frame as termsLabel_ and added after it, so it lies on top and a tap anywhere on the
  // terms line opens the agreement.
  termsButton_ = std::make_shared<ui::Button>(ui::Rect(20, 120, 280, 20));
  termsButton_->setAccessibilityIdentifier("registerInfo.terms");
  termsButton_->addTarget(self, &RegisterInformationViewController::onClickTermsAndConditions,
                          ui::ControlEvents::TouchUpInside);

  for (const std::shared_ptr<ui::View>& part :
       {std::static_pointer_cast<ui::View>(nickNameField_), std::static_pointer_cast<ui::View>(passwordField_),
        std::static_pointer_cast<ui::View>(visibleButton_), std::static_pointer_cast<ui::View>(termsLabel_),
        std::static_pointer_cast<ui::View>(termsButton_)}) {
    root->addSubview(part);
  }
  account_forms::endEditingOnBackgroundTap(root);
}

bool RegisterInformationViewController::validateInput() {
  auto refuse = [](const char* text) {
    UserAlerts::instance().showErrorMsg(text);
    return false;
  };
  // As typed, without trimming: a nickname of blanks is a nickname, and blanks in a password are sent.
  const size_t nickName = ui::textLength(nickNameField_->text());
  if (nickName == 0) return refuse("请输入昵称");
  if (nickName > kMaximumNickName) return refuse("昵称长度不能超过8个字符");
  const size_t password = ui::textLength(passwordField_->text());
  if (password < kMinimumPassword || password > kMaximumPassword) return refuse("请输入6-16密码");
  return true;
}

void RegisterInformationViewController::nextStep() {
  // One registration at a time: a second "完成" while one is under way would register twice.
  if (registering_) return;
  if (!validateInput()) return;
  registering_ = true;
  if (rightButton()) rightButton()->setEnabled(false);
  // The password is read once and carried through the reply closure, so the profile step gets
  // exactly what was registered even if the field changes meanwhile. The closure holds self, which
  // keeps the controller alive until the reply arrives.
  const std::string password = passwordField_->text();
  auto self = std::dynamic_pointer_cast<RegisterInformationViewController>(shared_from_this());
  HttpServiceWrapper::instance().sendBlockRequest(
      platform::Json{
          {"phone", phoneNumber_}, {"pwd", password}, {"nickName", nickNameField_->text()}, {"isLogin", "1"}},
      kRequestTypeRegister,
      [self, password](bool success, const ResultModel& result) {
        self->registrationFinished(success, result, password);
      },
      platform::net::HttpPriority::UserInitiated);
}

void RegisterInformationViewController::registrationFinished(bool success, const ResultModel& result,
                                                             const std::string& password) {
  // Cleared before the success check, so after a failure "完成" works again.
  registering_ = false;
  if (rightButton()) rightButton()->setEnabled(true);
  if (!success) {
    CustomToastView::toast(result.message.empty() ? std::string("注册失败") : result.message);
    return;
  }
  auto reply = result.response.as<LoginInfoModel>();
  // A reply that does not read as LoginInfoModel passes no token rather than stopping here.
  // Without a navigation controller, the token is kept but no further screen opens.
  AppDataService::instance().saveToken(reply ? reply->token : std::nullopt);
  auto navigation = navigationController();
  if (!navigation) return;
  auto next = std::make_shared<PerfectInformationController>();
  next->setPhoneNumber(phoneNumber_);
  next->setPassword(password);
  navigation->pushViewController(next, true);
}

void RegisterInformationViewController::visibleStatus() {
  // Selected means the password is shown: the button then reads "隐藏" and secure entry is off.
  visibleButton_->setSelected(!visibleButton_->isSelected());
  passwordField_->setSecureTextEntry(!visibleButton_->isSelected());
}

void RegisterInformationViewController::onClickTermsAndConditions() {
  // Closes the keyboard before the agreement screen is pushed.
  account_forms::endEditing(*view());
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<ServiceRuleViewController>(), true);
  }
}

void RegisterInformationViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool RegisterInformationViewController::shouldChangeCharactersInRange(ui::TextField& textField, ui::TextRange,
                                                                      const std::string& replacement) {
  // Deleting is always possible; typing stops by the current length, so a paste may pass the limit and is
  // caught by the checks.
  if (replacement.empty()) return true;
  const size_t length = ui::textLength(textField.text());
  // Fields are told apart by identity. An 8-character nickname takes no more typing, while at 7 a
  // multi-character paste still goes through.
  if (&textField == nickNameField_.get()) return length < kNickNameTypingLimit;
  if (&textField == passwordField_.get()) return length < kPasswordTypingLimit;
  return true;
}

bool RegisterInformationViewController::textFieldShouldReturn(ui::TextField& textField) {
  // Return on the password field submits like "完成"; on the nickname field it only returns true.
  if (&textField == passwordField_.get()) nextStep();
  return true;
}
