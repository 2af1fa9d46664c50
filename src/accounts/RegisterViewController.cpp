/*
 * Runs the first screen of registration and of password recovery: a region chosen in a sliding
 * sheet, a phone number, a verification code asked for by text message or voice call, and the
 * check of that code before the next screen is pushed. viewDidLoad builds the form and the hidden
 * sheet, then applies region 0. A code request turns both code buttons off until its reply. A
 * successful one starts a ResendCountdown whose main-queue callbacks keep the buttons off and
 * retitle the text button until the count ends. The applied region (selectedIndex_) chooses the
 * area number sent and whether the voice button may be on, while requestingCode_ and checkingCode_
 * drop taps while a request runs.
 */
#include "accounts/RegisterViewController.h"

#include <array>

#include "Utils/JudgeString.h"
#include "Utils/StringUtils.h"
#include "accounts/AccountForms.h"
#include "accounts/RegisterInformationViewController.h"
#include "accounts/ResendCountdown.h"
#include "accounts/SetPasswordViewController.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "views/CustomToastView.h"
#include "views/UserAlerts.h"

namespace {

// One pickable region: the sheet's row title, the text of the form's region row and the area
// number sent with a code request.
struct Region {
  const char* pickerTitle;
  const char* label;
  const char* areaNo;
};
// The row order is the index kept in selectedIndex_ and pickedIndex_, and kMainland names row 0.
// An entry added here shows in the picker at once, since the row count is kRegions.size().
constexpr std::array<Region, 2> kRegions{{{"中国", "中国+86", "86"}, {"中国香港", "中国香港+852", "852"}}};
constexpr long kMainland = 0;

constexpr const char* kGetCodeTitle = "获取验证码";
constexpr double kSheetAnimation = 0.25;
// How far the form moves up while the code is edited: more on the small screen, where the keyboard reaches
// higher.
constexpr double kCodeLiftSmallScreen = 120;
constexpr double kCodeLift = 50;

// Title colours of the voice button. voiceButtonEnabled switches between them, since only the
// Normal state's colour is ever set.
const ui::Color& voiceEnabledColor() {
  static const ui::Color color = ui::Color::rgb255(102, 102, 102);
  return color;
}
const ui::Color& voiceDisabledColor() {
  static const ui::Color color = ui::Color::rgb255(184, 184, 184);
  return color;
}

// One form entry at the given frame; callers add the keyboard, the return key and the delegate
// themselves.
std::shared_ptr<ui::TextField> field(ui::Rect frame, const char* placeholder, const char* id) {
  auto textField = std::make_shared<ui::TextField>(frame);
  textField->setPlaceholder(placeholder);
  textField->setFont(ui::Font::systemFont(15));
  textField->setAccessibilityIdentifier(id);
  return textField;
}

// A white 44-point band across the full 320-point width behind one form row; the row's controls go
// over it at the same y.
std::shared_ptr<ui::View> rowBackground(double y) {
  auto row = std::make_shared<ui::View>(ui::Rect(0, y, 320, 44));
  row->setBackgroundColor(ui::Color::whiteColor());
  return row;
}

}  // namespace

RegisterViewController::~RegisterViewController() {
  // Nobody is left to show the count.
  if (countdown_) countdown_->cancel();
}

// A shared pointer to this screen for targets, delegates and callbacks. shared_from_this needs the
// controller to be owned by a std::shared_ptr already, so the screen must be made that way before
// viewDidLoad runs.
std::shared_ptr<RegisterViewController> RegisterViewController::self() {
  return std::dynamic_pointer_cast<RegisterViewController>(shared_from_this());
}

void RegisterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initRightButtonWithTitle("下一步");
  // Only kTypeRecovery chooses recovery. Any other type, including an unset one, runs as
  // registration with codeType_ true, which later sends type "1" and pushes the registration
  // details.
  if (type_ == kTypeRecovery) {
    setTitle("找回密码");
    codeType_ = false;
  } else {
    setTitle("注册账号");
    codeType_ = true;
  }
  // The form comes first, because getSelectedRegion writes into regionLabel_ and voiceButton_,
  // which buildForm creates.
  buildForm();
  buildRegionSheet();
  selectedIndex_ = kMainland;
  getSelectedRegion();
}

void RegisterViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // An open sheet keeps its place; moving it would put it below the edge while isPickerShowed_
  // still says open.
  if (isPickerShowed_) return;
  ui::Rect frame = containerView_->frame();
  frame.origin.y = view()->bounds().height();
  containerView_->setFrame(frame);
}

void RegisterViewController::buildForm() {
  auto root = view();
  root->addSubview(rowBackground(15));
  regionLabel_ = std::make_shared<ui::Label>(ui::Rect(15, 15, 250, 44));
  regionLabel_->setFont(ui::Font::systemFont(15));
  root->addSubview(regionLabel_);
  regionButton_ = std::make_shared<ui::Button>(ui::Rect(0, 15, 320, 44));
  regionButton_->setAccessibilityIdentifier("register.region");
  // The full-width button covers the region row and its label, so a tap anywhere on the row opens
  // the sheet.
  regionButton_->addTarget(self(), &RegisterViewController::showDropdownList, ui::ControlEvents::TouchUpInside);
  root->addSubview(regionButton_);

  root->addSubview(rowBackground(70));
  phoneTextField_ = field({15, 70, 290, 44}, "请输入手机号码", "register.phone");
  phoneTextField_->setKeyboardType(ui::KeyboardType::PhonePad);
  phoneTextField_->setReturnKeyType(ui::ReturnKeyType::Next);
  phoneTextField_->setDelegate(self());
  root->addSubview(phoneTextField_);

  root->addSubview(rowBackground(125));
  // Narrower than the phone field, leaving room for the get-code button at x 195 on the same row.
  validateCodeField_ = field({15, 125, 170, 44}, "请输入验证码", "register.code");
  validateCodeField_->setKeyboardType(ui::KeyboardType::NumberPad);
  validateCodeField_->setReturnKeyType(ui::ReturnKeyType::Done);
  validateCodeField_->setDelegate(self());
  root->addSubview(validateCodeField_);

  getCodeButton_ = std::make_shared<ui::Button>(ui::Rect(195, 129, 110, 36));
  getCodeButton_->setTitle(kGetCodeTitle, ui::ControlState::Normal);
  getCodeButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  getCodeButton_->setBackgroundColor(ui::Color::rgb255(85, 183, 0));
  getCodeButton_->setCornerRadius(4);
  getCodeButton_->titleLabel()->setFont(ui::Font::systemFont(14));
  getCodeButton_->setAccessibilityIdentifier("register.getCode");
  getCodeButton_->addTarget(self(), &RegisterViewController::getValidateCode, ui::ControlEvents::TouchUpInside);
  root->addSubview(getCodeButton_);

  voiceButton_ = std::make_shared<ui::Button>(ui::Rect(15, 180, 290, 30));
  // This tag is what makes getValidateCode ask for a call. The text-message button shares the same
  // action and is told apart only by not carrying it.
  voiceButton_->setTag(kVoiceButtonTag);
  voiceButton_->setTitle("收不到短信？使用语音验证码", ui::ControlState::Normal);
  voiceButton_->titleLabel()->setFont(ui::Font::systemFont(13));
  voiceButton_->setAccessibilityIdentifier("register.voice");
  voiceButton_->addTarget(self(), &RegisterViewController::getValidateCode, ui::ControlEvents::TouchUpInside);
  root->addSubview(voiceButton_);

  account_forms::endEditingOnBackgroundTap(root);
}

void RegisterViewController::buildRegionSheet() {
  auto root = view();
  const double width = root->bounds().width();
  // Starts just below the view's bottom edge at full width; showPickerView slides it up by
  // kSheetHeight and back.
  containerView_ = std::make_shared<ui::View>(ui::Rect(0, root->bounds().height(), width, kSheetHeight));
  containerView_->setAccessibilityIdentifier("register.regionSheet");
  containerView_->setHidden(true);

  keyboardToolbar_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, kToolbarHeight));
  keyboardToolbar_->setBackgroundColor(ui::Color::rgb255(247, 247, 247));
  auto done = std::make_shared<ui::Button>(ui::Rect(260, 7, 40, 30));
  done->setTitle("完成", ui::ControlState::Normal);
  done->setTitleColor(ui::Color::rgb255(239, 150, 73), ui::ControlState::Normal);
  done->setAccessibilityIdentifier("register.regionDone");
  done->addTarget(self(), &RegisterViewController::donePressed, ui::ControlEvents::TouchUpInside);
  keyboardToolbar_->addSubview(done);
  containerView_->addSubview(keyboardToolbar_);

  // Fills the sheet under the toolbar: 206 − 44 = 162 points tall.
  countryPickerView_ =
      std::make_shared<ui::PickerView>(ui::Rect(0, kToolbarHeight, width, kSheetHeight - kToolbarHeight));
  countryPickerView_->setBackgroundColor(ui::Color::rgb255(241, 242, 244));
  countryPickerView_->setAccessibilityIdentifier("register.regionPicker");
  countryPickerView_->setDataSource(self());
  countryPickerView_->setDelegate(self());
  containerView_->addSubview(countryPickerView_);
  root->addSubview(containerView_);
}

// --- The region.

void RegisterViewController::showDropdownList() {
  // Closing the keyboard first keeps it off the sheet; an edit of the code field also ends here,
  // which moves the form back down.
  account_forms::endEditing(*view());
  showPickerView(true);
  // Resets the pending row to the applied one, so a row turned to in an earlier sheet, and never
  // confirmed, cannot be applied by this sheet's "完成".
  pickedIndex_ = selectedIndex_;
  countryPickerView_->selectRow(selectedIndex_, 0, true);
}

void RegisterViewController::donePressed() {
  showPickerView(false);
  // The pending index is a valid row: it is set only from selectedIndex_ or from a row that
  // didSelectRow has bounds-checked.
  selectedIndex_ = pickedIndex_;
  getSelectedRegion();
}

void RegisterViewController::getSelectedRegion() {
  // Indexes kRegions without a check, relying on selectedIndex_ being set only from kMainland or
  // from a bounded pickedIndex_.
  regionLabel_->setText(kRegions[static_cast<size_t>(selectedIndex_)].label);
  // A region changed while the countdown runs must not open a way round it: the voice button waits too.
  const bool counting = countdown_ && countdown_->isRunning();
  // For example, Hong Kong (index 1) turns the voice button off. Switching back to the mainland
  // turns it on only when no countdown runs; otherwise the countdown's end does it.
  voiceButtonEnabled(selectedIndex_ == kMainland && !counting);
}

void RegisterViewController::showPickerView(bool show) {
  // Set before the animation, so the completion can tell whether a later call reversed it.
  isPickerShowed_ = show;
  // Below the edge the sheet is out of sight; hidden as well, it is out of every search of the screen.
  if (show) containerView_->setHidden(false);
  // Weak captures: an animation still running after the screen is gone does nothing.
  std::weak_ptr<RegisterViewController> weak = self();
  ui::View::animate(
      kSheetAnimation,
      [weak, show] {
        auto screen = weak.lock();
        if (!screen) return;
        const double bottom = screen->view()->bounds().height();
        ui::Rect frame = screen->containerView_->frame();
        // Open means bottom − 206, so the sheet's lower edge meets the view's bottom; closed means
        // exactly at the bottom, out of sight.
        frame.origin.y = show ? bottom - kSheetHeight : bottom;
        screen->containerView_->setFrame(frame);
      },
      [weak](bool) {
        auto screen = weak.lock();
        // Hides only if the sheet is still meant to be closed. A reopening during the closing
        // slide sets isPickerShowed_ back to true and keeps the sheet visible.
        if (screen && !screen->isPickerShowed_) screen->containerView_->setHidden(true);
      });
}

long RegisterViewController::numberOfComponentsInPickerView(ui::PickerView&) { return 1; }

long RegisterViewController::numberOfRowsInComponent(ui::PickerView&, long) {
  return static_cast<long>(kRegions.size());
}

std::optional<std::string> RegisterViewController::titleForRow(ui::PickerView&, long row, long) {
  // Rows outside kRegions get no title rather than an out-of-range read.
  if (row < 0 || row >= static_cast<long>(kRegions.size())) return std::nullopt;
  return kRegions[static_cast<size_t>(row)].pickerTitle;
}

void RegisterViewController::didSelectRow(ui::PickerView&, long row, long) {
  // Only "完成" applies the row: a sheet closed any other way leaves the region shown and sent as it was.
  if (row >= 0 && row < static_cast<long>(kRegions.size())) pickedIndex_ = row;
}

// --- Asking for a code.

bool RegisterViewController::validatePhoneNumber() {
  auto refuse = [](const char* text) {
    UserAlerts::instance().showErrorMsg(text);
    return false;
  };
  // The checks run in order and stop at the first failure, each with its own alert.
  if (string_utils::trim(regionLabel_->text()).empty()) return refuse("请选择国家地区");
  const std::string& phone = phoneTextField_->text();
  if (string_utils::trim(phone).empty()) return refuse("请输入手机号码");
  if (selectedIndex_ == kMainland) {
    if (!judge_string::isValidateMobile(phone)) return refuse("请输入正确的手机号码");
  } else {
    // Outside the mainland only the length is checked. For example, a 7-character number is
    // refused and 8 or 9 characters pass, whatever they are.
    const size_t length = ui::textLength(phone);
    if (length < 8 || length > 9) return refuse("请输入正确的手机号码");
  }
  return true;
}

platform::Json RegisterViewController::configurationParameter(long tag) const {
  // The type follows codeType_ ("1" for registration, "2" for recovery), and areaNo comes from the
  // applied region. verifyType is "1" only for a sender tagged kVoiceButtonTag and "0" for any
  // other tag.
  return platform::Json{{"userPhone", phoneTextField_->text()},
                        {"type", codeType_ ? "1" : "2"},
                        {"areaNo", kRegions[static_cast<size_t>(selectedIndex_)].areaNo},
                        {"verifyType", tag == kVoiceButtonTag ? "1" : "0"}};
}

void RegisterViewController::getValidateCode(ui::Control& sender) {
  // One code request at a time: both code buttons are off until the reply.
  if (requestingCode_) return;
  account_forms::endEditing(*view());
  if (!validatePhoneNumber()) return;

  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("正在获取...");
    spinner->show(true);
  }
  requestingCode_ = true;
  // Read before both buttons go off, so a failed request can put the voice button back as it was,
  // for example still off for Hong Kong.
  const bool voiceWasEnabled = voiceButton_->isEnabled();
  getCodeButton_->setEnabled(false);
  voiceButtonEnabled(false);
  const long tag = sender.tag();
  // A strong capture: the screen stays alive until the reply arrives, so the callback can always
  // reach it.
  auto screen = self();
  HttpServiceWrapper::instance().sendBlockRequest(
      configurationParameter(tag), kRequestTypeGetSMSCode,
      [screen, tag, voiceWasEnabled](bool success, const ResultModel& result) {
        // Only a failure re-enables the buttons here. After a success they stay off, and the
        // countdown that codeRequestFinished leads to takes them over.
        if (!success) {
          screen->getCodeButton_->setEnabled(true);
          screen->voiceButtonEnabled(voiceWasEnabled);
        }
        screen->codeRequestFinished(tag, success, result);
      },
      platform::net::HttpPriority::UserInitiated);
}

void RegisterViewController::codeRequestFinished(long tag, bool success, const ResultModel& result) {
  // Cleared on either outcome, so the next tap can ask again.
  requestingCode_ = false;
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  if (!success) {
    CustomToastView::toast(result.message);
    return;
  }
  validataCodeButtonStatus(tag);
}

void RegisterViewController::validataCodeButtonStatus(long tag) {
  if (tag == kVoiceButtonTag) {
    UserAlerts::instance().showErrorMsg(
        "提示", "您将会接到" + platform::Settings::shared().value("SERVICE_PHONE") + "的电话为您播报验证码，请等候");
  } else {
    CustomToastView::toast("验证码已经发送成功");
  }
  countForResendSMS();
}

void RegisterViewController::countForResendSMS() {
  // A countdown left running would keep retitling and re-enabling the button alongside the new
  // one.
  if (countdown_) countdown_->cancel();
  std::weak_ptr<RegisterViewController> weak = self();
  countdown_ = ResendCountdown::start(
      kResendSeconds,
      [weak](int remaining) {
        auto screen = weak.lock();
        if (!screen) return;
        // With kResendSeconds of 60, the title reads 重新发送(59) down to 重新发送(0), one per second.
        // Each tick turns both buttons off again, in case anything re-enabled them in between.
        screen->getCodeButton_->setTitle("重新发送(" + std::to_string(remaining) + ")", ui::ControlState::Normal);
        screen->getCodeButton_->setEnabled(false);
        screen->voiceButtonEnabled(false);
      },
      [weak] {
        // The firing after the count reaches 0 restores the title and the buttons, unless the
        // screen is gone.
        if (auto screen = weak.lock()) screen->codeButtonsReady();
      });
}

void RegisterViewController::codeButtonsReady() {
  getCodeButton_->setTitle(kGetCodeTitle, ui::ControlState::Normal);
  getCodeButton_->setEnabled(true);
  // The voice button comes back only for the mainland region.
  voiceButtonEnabled(selectedIndex_ == kMainland);
}

void RegisterViewController::voiceButtonEnabled(bool enabled) {
  voiceButton_->setEnabled(enabled);
  // The colour changes with the state because the title colour is set for the Normal state only.
  voiceButton_->setTitleColor(enabled ? voiceEnabledColor() : voiceDisabledColor(), ui::ControlState::Normal);
}

// --- Checking the code.

bool RegisterViewController::validateInput() {
  if (!validatePhoneNumber()) return false;
  // Only emptiness is checked here; whether the code is right is for the server to answer.
  if (string_utils::trim(validateCodeField_->text()).empty()) {
    UserAlerts::instance().showErrorMsg("请输入短信验证码");
    return false;
  }
  return true;
}

void RegisterViewController::onTapRightButton() {
  // Drops taps while a check is pending; the right button is also off for that time.
  if (checkingCode_) return;
  account_forms::endEditing(*view());
  if (!validateInput()) return;

  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("请稍等...");
    spinner->show(true);
  }
  checkingCode_ = true;
  if (rightButton()) rightButton()->setEnabled(false);
  // Copied at the tap, so the next screen gets the number that was checked even if the field is
  // edited before the reply.
  const std::string phone = phoneTextField_->text();
  auto screen = self();
  HttpServiceWrapper::instance().sendBlockRequest(
      platform::Json{{"userPhone", phone}, {"type", codeType_ ? "1" : "2"}, {"code", validateCodeField_->text()}},
      kRequestTypeValidateSMSCode,
      [screen, phone](bool success, const ResultModel& result) { screen->codeCheckFinished(success, result, phone); },
      platform::net::HttpPriority::UserInitiated);
}

void RegisterViewController::codeCheckFinished(bool success, const ResultModel& result, const std::string& phone) {
  checkingCode_ = false;
  if (rightButton()) rightButton()->setEnabled(true);
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  if (!success) {
    CustomToastView::toast(result.message);
    return;
  }
  // Without a navigation controller, a successful check leaves the screen as it is.
  auto navigation = navigationController();
  if (!navigation) return;
  // codeType_ chooses the next step: the registration details for registration, the new password
  // for recovery.
  if (codeType_) {
    auto next = std::make_shared<RegisterInformationViewController>();
    next->setPhoneNumber(phone);
    navigation->pushViewController(next, true);
  } else {
    auto next = std::make_shared<SetPasswordViewController>();
    next->setPhoneNumber(phone);
    navigation->pushViewController(next, true);
  }
}

// --- Editing.

void RegisterViewController::textFieldDidBeginEditing(ui::TextField& textField) {
  // Editing a field closes an open sheet so the two do not overlap.
  if (isPickerShowed_) showPickerView(false);
  if (&textField == validateCodeField_.get()) {
    // Lifts the form by 120 points on a small screen and 50 otherwise; textFieldDidEndEditing
    // lowers it by the same amount. Each begin must therefore pair with an end, and isSmallScreen
    // must answer the same both times.
    account_forms::moveView(*view(), account_forms::isSmallScreen() ? -kCodeLiftSmallScreen : -kCodeLift);
  }
}

void RegisterViewController::textFieldDidEndEditing(ui::TextField& textField) {
  if (&textField == validateCodeField_.get()) {
    account_forms::moveView(*view(), account_forms::isSmallScreen() ? kCodeLiftSmallScreen : kCodeLift);
  }
}

bool RegisterViewController::textFieldShouldReturn(ui::TextField& textField) {
  if (&textField == phoneTextField_.get()) {
    // Return on the phone field moves on to the code field; on the code field it closes the
    // keyboard.
    validateCodeField_->becomeFirstResponder();
  } else if (&textField == validateCodeField_.get()) {
    validateCodeField_->resignFirstResponder();
  }
  return true;
}
