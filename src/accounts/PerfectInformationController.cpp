/*
 * Runs the profile-completion screen. It collects an avatar, a gender, a birthday and an area,
 * then either sends them or skips straight to an automatic login with phoneNumber_ and password_.
 * Submission uploads the avatar file together with the fields when one was picked, and otherwise
 * sends a plain profile update. busy_ and setBusy keep submit and skip off while a request is out.
 * A successful login stores the session and, after kBackDelay, posts the account notification and
 * pops to the root; a failed one returns to the second screen of the stack.
 */
#include "accounts/PerfectInformationController.h"

#include <chrono>

#include "Utils/NotificationNames.h"
#include "accounts/AccountForms.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/RequestTypes.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/AutoLogin.h"
#include "views/CustomToastView.h"
#include "views/HUDAdd.h"
#include "views/RoundImageView.h"

namespace {

// The picker sits at the bottom of the view: with a view 480 high it starts at y 220.
constexpr double kDatePickerHeight = 260;
// The labels' first texts are empty, so an untouched form counts as having nothing to send; the grey
// placeholder says what to pick without being taken for a value.
const ui::Color& placeholderColor() {
  static const ui::Color color = ui::Color::rgb255(184, 184, 184);
  return color;
}

// Starts at x 120, like the tap button placed over the same row, so a tap anywhere on the value
// opens its picker.
std::shared_ptr<ui::Label> valueLabel(double y, const char* id) {
  auto label = std::make_shared<ui::Label>(ui::Rect(120, y, 180, 44));
  label->setFont(ui::Font::systemFont(15));
  label->setTextColor(placeholderColor());
  label->setAccessibilityIdentifier(id);
  return label;
}

std::shared_ptr<ui::Label> caption(double y, const char* text) {
  auto label = std::make_shared<ui::Label>(ui::Rect(20, y, 100, 44));
  label->setFont(ui::Font::systemFont(15));
  label->setText(text);
  return label;
}

}  // namespace

void PerfectInformationController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("完善资料");
  // No back arrow: the account exists now, the way on is the profile or the skip; a tap on the place still pops.
  initLeftButtonWithImage("");
  initRightButtonWithTitle("提交");
  buildForm();
  // Male starts selected, so an untouched form sends gender "1".
  maleButton_->setSelected(true);
  femaleButton_->setSelected(false);
}

// Every button made by the local lambda gets a tag, is kept in buttons_ and routes its tap to
// customButtonSeletc. The full-screen background button is added first, so all later views lie
// above it and only taps outside them end editing. Titleless buttons are laid over the avatar,
// birthday and area rows to catch their taps.
void PerfectInformationController::buildForm() {
  auto root = view();
  auto self = std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this());
  auto button = [&](ui::Rect frame, long tag, const char* title, const char* id) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setTag(tag);
    if (title) {
      b->setTitle(title, ui::ControlState::Normal);
      b->setTitleColor(ui::Color::rgb255(102, 102, 102), ui::ControlState::Normal);
      b->setTitleColor(ui::Color::rgb255(85, 183, 0), ui::ControlState::Selected);
    }
    b->setAccessibilityIdentifier(id);
    std::weak_ptr<PerfectInformationController> weak = self;
    // Through the weak reference, a tap after the screen is gone does nothing.
    b->addTarget(ui::ControlEvents::TouchUpInside, [weak, tag](ui::Control&) {
      if (auto screen = weak.lock()) screen->customButtonSeletc(tag);
    });
    // Keeping the buttons lets buttonWithTag find the skip button when setBusy runs.
    buttons_.push_back(b);
    return b;
  };

  auto background = button(ui::Rect(0, 0, 320, 480), kTagEndEditing, nullptr, "profile.background");
  root->addSubview(background);
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(120, 20, 80, 80));
  headImageView_->setImage(ui::Image::named("icon_default_head"));
  root->addSubview(headImageView_);
  root->addSubview(button(ui::Rect(120, 20, 80, 80), kTagHeadImage, nullptr, "profile.headImage"));

  root->addSubview(caption(120, "性别"));
  maleButton_ = button(ui::Rect(120, 120, 80, 44), kTagMale, "男", "profile.male");
  femaleButton_ = button(ui::Rect(210, 120, 80, 44), kTagFemale, "女", "profile.female");
  root->addSubview(maleButton_);
  root->addSubview(femaleButton_);

  root->addSubview(caption(170, "生日"));
  birthLable_ = valueLabel(170, "profile.birth");
  root->addSubview(birthLable_);
  root->addSubview(button(ui::Rect(120, 170, 180, 44), kTagBirthday, nullptr, "profile.birthButton"));

  root->addSubview(caption(220, "地区"));
  cityLable_ = valueLabel(220, "profile.area");
  root->addSubview(cityLable_);
  root->addSubview(button(ui::Rect(120, 220, 180, 44), kTagArea, nullptr, "profile.areaButton"));

  root->addSubview(button(ui::Rect(20, 290, 280, 42), kTagSkip, "跳过", "profile.skip"));
}

// Returns the first button with the tag, or null when none has it.
std::shared_ptr<ui::Button> PerfectInformationController::buttonWithTag(long tag) const {
  for (const auto& b : buttons_) {
    if (b->tag() == tag) return b;
  }
  return nullptr;
}

void PerfectInformationController::customButtonSeletc(long tag) {
  switch (tag) {
    case kTagEndEditing:
      account_forms::endEditing(*view());
      break;
    case kTagHeadImage:
      setHeadImage();
      break;
    case kTagFemale:
      // The two gender buttons are kept mutually exclusive here; onTapRightButton reads only the
      // female button's state.
      femaleButton_->setSelected(true);
      maleButton_->setSelected(false);
      break;
    case kTagMale:
      maleButton_->setSelected(true);
      femaleButton_->setSelected(false);
      break;
    case kTagBirthday:
      showDataPicker();
      break;
    case kTagArea:
      showAreaPicker();
      break;
    case kTagSkip:
      // A skip while the profile or the login is on its way would log in twice.
      if (!busy_) autoLogin();
      break;
    default:
      break;
  }
}

// --- Avatar.

void PerfectInformationController::setHeadImage() {
  auto self = std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this());
  // Offers the camera at index 0 and the photo library at index 1; clickedButtonAtIndex ignores
  // any other index.
  auto sheet =
      std::make_shared<ui::ActionSheet>("", self, "取消", std::nullopt, std::vector<std::string>{"拍照", "本地照片"});
  sheet->showInView(*view());
}

void PerfectInformationController::clickedButtonAtIndex(ui::ActionSheet&, long buttonIndex) {
  if (buttonIndex == 0) {
    // A device without a camera says so instead of opening a picker that can show nothing.
    if (!ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) {
      CustomToastView::toast("此设备没有相机");
      return;
    }
    openPicker(ui::ImagePickerSourceType::Camera);
  } else if (buttonIndex == 1) {
    openPicker(ui::ImagePickerSourceType::PhotoLibrary);
  }
}

void PerfectInformationController::openPicker(ui::ImagePickerSourceType source) {
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  // Editing is allowed, so the picker can crop before returning the image.
  picker->setAllowsEditing(true);
  picker->setDelegate(std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this()));
  presentViewController(picker, true);
}

void PerfectInformationController::imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker,
                                                                              const ui::ImagePtr& image,
                                                                              const ui::ImagePickerInfo&) {
  // The picker is dismissed first. A null image then leaves the avatar and the upload state as
  // they were.
  picker.dismissViewController(true);
  if (!image) return;
  // The new image is shown before it is written, so if the write fails, the screen shows it while
  // the path and the upload flag keep their earlier values.
  headImageView_->setImage(image);
  auto jpeg = ui::jpegRepresentation(*image, kHeadImageQuality);
  const auto path = platform::fs::temporaryDirectory() / kHeadImageFileName;
  // The name keeps ".png" although the content is JPEG: the upload sends it under that name as image/jpeg.
  if (!jpeg || !platform::fs::writeFileAtomically(path, *jpeg)) {
    CustomToastView::toast("头像保存失败");
    return;
  }
  // Setting the flag makes validateInput pass and sends the submission through the file upload.
  headImageFilePath_ = path.string();
  shouldUploadHeadImage_ = true;
}

// --- Birthday and area.

void PerfectInformationController::showDataPicker() {
  // Removing both views first lets the adds below put them back on top whether or not they were
  // already showing.
  removeDatePicker();
  const double width = ui::Screen::mainBounds().size.width;
  const double height = view()->frame().size.height;
  // The dimming mask is made once and reused; a tap on it closes the picker.
  if (!markView_) {
    markView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
    markView_->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.5));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    std::weak_ptr<PerfectInformationController> weak =
        std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this());
    tap->addTarget([weak](ui::GestureRecognizer&) {
      if (auto screen = weak.lock()) screen->removeDatePicker();
    });
    markView_->addGestureRecognizer(tap);
  }
  // The picker is made once with the label's text at that time, and later label changes are not
  // passed to it.
  if (!dataPicker_) {
    dataPicker_ = std::make_shared<CustomDatePicker>(ui::Rect(0, height - kDatePickerHeight, width, kDatePickerHeight),
                                                     birthLable_->text());
    dataPicker_->setBackgroundColor(ui::Color::whiteColor());
    dataPicker_->setDelegate(std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this()));
  }
  view()->addSubview(markView_);
  view()->addSubview(dataPicker_);
}

void PerfectInformationController::removeDatePicker() {
  if (dataPicker_) dataPicker_->removeFromSuperview();
  if (markView_) markView_->removeFromSuperview();
}

void PerfectInformationController::confirmSelectionDate(const std::string& date) {
  // Keeps only the first 10 characters, so "1990-01-01 08:00" becomes "1990-01-01". A shorter
  // string changes nothing, but the picker still closes.
  if (date.size() >= 10) {
    birthLable_->setText(date.substr(0, 10));
    birthLable_->setTextColor(ui::Color::blackColor());
    shouldSetBirth_ = true;
  }
  removeDatePicker();
}

void PerfectInformationController::cancalPickerDate() { removeDatePicker(); }

void PerfectInformationController::showAreaPicker() {
  if (!areaPickerView_) {
    // Made once and reused on later taps.
    areaPickerView_ = DYAreaPickerView::areaPickerView();
    areaPickerView_->setDelegate(std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this()));
  }
  areaPickerView_->show();
}

void PerfectInformationController::areaPickerView(DYAreaPickerView&, const std::string& province,
                                                  const std::string& city) {
  // Province and city are joined with a space. shouldSetArea_ lets the area be sent.
  cityLable_->setText(province + " " + city);
  cityLable_->setTextColor(ui::Color::blackColor());
  shouldSetArea_ = true;
}

// Fills the label but leaves shouldSetArea_ unset. The area is then not sent, yet the non-empty
// label makes validateInput pass, so the submission sends only the gender.
void PerfectInformationController::registerCity(const std::string& city) {
  cityLable_->setText(city);
  cityLable_->setTextColor(ui::Color::blackColor());
}

// --- Submission.

bool PerfectInformationController::validateInput() const {
  // An avatar is enough; otherwise at least one of the birthday and area labels must hold text.
  // Since the labels start empty, an untouched form fails.
  if (shouldUploadHeadImage_) return true;
  return !(birthLable_->text().empty() && cityLable_->text().empty());
}

void PerfectInformationController::setBusy(bool busy) {
  busy_ = busy;
  // Turns off both ways forward, submit and skip, while a request is out.
  if (rightButton()) rightButton()->setEnabled(!busy);
  if (auto skip = buttonWithTag(kTagSkip)) skip->setEnabled(!busy);
}

void PerfectInformationController::onTapRightButton() {
  if (busy_) return;
  account_forms::endEditing(*view());
  // A form with nothing filled in sends no update and goes straight to the login.
  if (!validateInput()) {
    autoLogin();
    return;
  }
  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("上传资料中");
    spinner->show(true);
  }
  setBusy(true);
  // Female gives "0" and otherwise "1", the values genderWord reads back.
  sexString_ = femaleButton_->isSelected() ? "0" : "1";
  platform::Json parameters = platform::Json::object();
  // Birthday and area are included only once a picker set them; gender is always sent.
  if (shouldSetBirth_) parameters["birth"] = birthLable_->text();
  if (shouldSetArea_) parameters["area"] = cityLable_->text();
  parameters["gender"] = sexString_;

  std::weak_ptr<PerfectInformationController> weak =
      std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this());
  if (shouldUploadHeadImage_) {
    // The avatar goes out as the "logo" file in the same request as the other fields.
    HttpServiceWrapper::instance().uploadFile("logo", headImageFilePath_, parameters, kRequestTypeUpdateUserInfo,
                                              [weak](bool success, const ResultModel& result) {
                                                if (auto screen = weak.lock())
                                                  screen->submitted(success, result.message);
                                              });
  } else {
    InterfaceManager::updateUserInfo(parameters, [weak](bool success, std::optional<std::string> message, ReplyObject) {
      if (auto screen = weak.lock()) screen->submitted(success, message.value_or(""));
    });
  }
}

void PerfectInformationController::submitted(bool success, const std::string& message) {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  if (!success) {
    setBusy(false);
    CustomToastView::toast(message.empty() ? std::string("上传资料失败") : message);
    return;
  }
  // busy_ is cleared without setBusy, so the buttons stay off until autoLogin turns them off
  // again.
  busy_ = false;
  autoLogin();
}

// --- The automatic login.

void PerfectInformationController::autoLogin() {
  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("正在登录");
    spinner->show(true);
  }
  setBusy(true);
  // The strong capture keeps the screen alive until the login reply arrives.
  auto self = std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this());
  HttpServiceWrapper::instance().sendBlockRequest(
      platform::Json{{"phone", phoneNumber_}, {"password", password_}}, kRequestTypeLogin,
      [self](bool success, const ResultModel& result) { self->loginFinished(success, result); },
      platform::net::HttpPriority::UserInitiated);
}

void PerfectInformationController::loginFinished(bool success, const ResultModel& result) {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  // A failed login returns to the second screen of the navigation stack when there is one. With a
  // single screen, it stays here with the buttons on again.
  if (!success || !auto_login::holdsSession(result)) {
    setBusy(false);
    CustomToastView::toast(success || result.message.empty() ? std::string("登录失败") : result.message);
    auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() > 1) {
      navigation->popToViewController(*navigation->viewControllers()[1], true);
    }
    return;
  }
  hud_add::showSuccess("登录成功", view().get());
  // The login still finishes when storing fails; the toast only warns that it will not be kept.
  if (!auto_login::store(result, phoneNumber_, password_)) CustomToastView::toast(auto_login::kLoginNotKeptText);
  auto self = std::dynamic_pointer_cast<PerfectInformationController>(shared_from_this());
  platform::dispatch::main().asyncAfter(
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kBackDelay)),
      [self] { self->backToMain(); });
}

void PerfectInformationController::backToMain() {
  // Posts the account notification before popping, and pops all the way to the root rather than
  // one screen.
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, true);
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}
