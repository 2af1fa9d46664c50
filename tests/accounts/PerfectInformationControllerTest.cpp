// Profile completion: the avatar from the picker into "tempHeadImage.png" and the multipart upload, the plain
// update without one, a refused upload, skip, the date and area choices, and the automatic login's landing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Utils/NotificationNames.h"
#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/LoginViewController.h"
#include "accounts/PerfectInformationController.h"
#include "core/session/AppDataService.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "views/CustomDatePicker.h"
#include "views/RoundImageView.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

// The router tells calls apart by their "method" value. answer() keys on these two names, and the
// update name also picks the avatar upload out of the multipart requests, where "method" is a part
// and not a form value.
constexpr const char* kPerfectUpdateMethod = "tarka.velmo.user.info.update";
constexpr const char* kPerfectLoginMethod = "tarka.velmo.user.login";
// These are the fields of the login reply. Its userId "u-9" is what the first test later finds in
// the messaging fake's call "open u-9".
const std::string kPerfectProfile =
    R"("token":"tk-9","userId":"u-9","dbUserInfo":{"userId":"u-9","phone":"13900000000"})";

class PerfectInformationControllerTest : public velmo_test::AccountScreenTest {
 protected:
  // After a landing the stack holds one controller, and after a refused login `login` is on top
  // "at index 1". So these three pushes sit above an existing root: login first, then a plain
  // controller, then the screen.
  PerfectInformationControllerTest() {
    login = std::make_shared<LoginViewController>();
    push(login);
    push(std::make_shared<BaseViewController>());
    screen = std::make_shared<PerfectInformationController>();
    // The automatic login sends this phone and password, as the first test reads back from the
    // login form.
    screen->setPhoneNumber("13900000000");
    screen->setPassword("secret1");
    push(screen);
    // Each account-status notification's bool is kept in `heard`. The tests then expect exactly
    // one `true` after a login and nothing after a refused one.
    observer = platform::NotificationCenter::defaultCenter().addObserver(
        kAccountStatusChangedNotification,
        [this](const platform::Notification& n) { heard.push_back(n.boolObject()); });
  }

  // Answers the profile update with `update` and the login with `loginReply`.
  void answer(Reply update, Reply loginReply) {
    // One handler serves both calls on the same path. Any request whose form value "method" is not
    // the login name gets `update`, and that includes the multipart avatar upload.
    backend.on("POST", "/forward/api/rest/router", [update, loginReply](const RecordedRequest& request) {
      return request.formValue("method") == kPerfectLoginMethod ? loginReply : update;
    });
  }

  // Taps the screen's button with one of the controller's tag constants (head image, female, male,
  // birthday, skip).
  void tapTag(long tag) { ASSERT_ACTS(ui::tap(*screen->buttonWithTag(tag))); }

  // Picks a 40 by 20 picture through the sheet's "本地照片" and the picker.
  void pickAvatar() {
    // The picture is wider than it is tall (40 by 20), so the 20-pixel-wide result in the first
    // test shows the picker's square edit was applied and not the raw picture.
    ui::Bitmap bitmap(40, 20);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) bitmap.setColorAt(x, y, ui::Color::rgb255(200, 40, 40));
    }
    const auto path = app.container() / "portrait.png";
    ASSERT_TRUE(platform::fs::writeFileAtomically(path, *ui::pngRepresentation(ui::Image(std::move(bitmap), 1))));
    tapTag(PerfectInformationController::kTagHeadImage);
    app.runUntilIdle();
    // The sheet's "本地照片" entry must lead to a photo-library picker with editing on. The picture is
    // then chosen by its path in the app container.
    ASSERT_ACTS(ui::tapText("本地照片"));
    app.runUntilIdle();
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::PhotoLibrary);
    EXPECT_TRUE(picker->allowsEditing());
    ASSERT_EQ(picker->pickImageAtPath(path.string()), ui::ImagePickError::None);
    // Time is moved forward a second and settled before checking that no controller is still
    // presented over the navigation.
    app.advance(1s);
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
  }

  void submit() {
    ASSERT_ACTS(ui::tap(*screen->rightButton()));
    app.runUntilIdle();
  }

  // Runs until the closing step: the stack at its root.
  void landed() {
    // Waits for the spinner to hide, then advances 700 ms and 1 s with a settle after each. This
    // lets the timed steps that follow the reply run before a test checks the stack.
    ASSERT_TRUE(app.runUntil([&] { return !account_forms::spinner()->isShowing(); }));
    settle();
    app.advance(700ms);
    settle();
    app.advance(1s);
    settle();
  }

  std::shared_ptr<LoginViewController> login;
  std::shared_ptr<PerfectInformationController> screen;
  std::vector<bool> heard;
  // Holds the registration made in the constructor for the fixture's lifetime.
  platform::ObserverToken observer;
};

TEST_F(PerfectInformationControllerTest, AnAvatarIsUploadedAsJpegPartsWithTheChoicesThenTheUserLandsAtTheRoot) {
  // The update reply comes 100 ms late, so the spinner text and the disabled buttons can be
  // checked while the request is still on its way.
  answer(routerSuccess().after(100ms), routerSuccess(kPerfectProfile));
  // Male is selected before any tap, so a gender is always there to send.
  EXPECT_TRUE(screen->maleButton()->isSelected());
  pickAvatar();
  ASSERT_TRUE(screen->shouldUploadHeadImage());
  // The chosen avatar is written to the temporary directory under the fixed name
  // "tempHeadImage.png". The path is exposed through headImageFilePath().
  const auto file = platform::fs::temporaryDirectory() / "tempHeadImage.png";
  EXPECT_EQ(screen->headImageFilePath(), file.string());
  const auto written = platform::fs::readFile(file);
  ASSERT_TRUE(written);
  // The file starts with the JPEG marker bytes despite its .png name. The upload below sends these
  // same bytes with the type image/jpeg.
  EXPECT_EQ(written->substr(0, 2), "\xFF\xD8") << "JPEG content under the .png name";
  ASSERT_TRUE(screen->headImageView()->image());
  EXPECT_EQ(screen->headImageView()->image()->pixelWidth(), 20) << "the edited square";

  tapTag(PerfectInformationController::kTagFemale);
  // A date with a time, "1990-05-01 00:00", shows on the label as its first ten characters,
  // "1990-05-01".
  screen->confirmSelectionDate("1990-05-01 00:00");
  EXPECT_EQ(screen->birthLable()->text(), "1990-05-01");
  submit();
  EXPECT_EQ(account_forms::spinner()->labelText(), "上传资料中");
  EXPECT_FALSE(screen->rightButton()->isEnabled()) << "no second submission while one is on its way";
  EXPECT_FALSE(screen->buttonWithTag(PerfectInformationController::kTagSkip)->isEnabled());
  landed();

  const auto updates = routerCalls(kPerfectUpdateMethod);
  // With an avatar the update goes as one multipart request, so the form-based routerCalls() finds
  // none. The loop below picks out the uploads by their "method" part instead.
  ASSERT_TRUE(updates.empty()) << "the upload is multipart, not a form";
  std::vector<RecordedRequest> uploads;
  for (auto& request : backend.requestsTo("/forward/api/rest/router")) {
    if (const auto* method = request.part("method"); method && method->bytes == kPerfectUpdateMethod)
      uploads.push_back(request);
  }
  ASSERT_EQ(uploads.size(), 1u);
  const auto* logo = uploads[0].part("logo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->filename, "tempHeadImage.png");
  EXPECT_EQ(logo->contentType, "image/jpeg");
  EXPECT_EQ(logo->bytes, *written);
  ASSERT_TRUE(uploads[0].part("gender"));
  // Tapping female makes the gender "0"; sexString() reports the same value.
  EXPECT_EQ(uploads[0].part("gender")->bytes, "0");
  ASSERT_TRUE(uploads[0].part("birth"));
  EXPECT_EQ(uploads[0].part("birth")->bytes, "1990-05-01");
  // No area was chosen, so no "area" part exists at all, not even an empty one.
  EXPECT_FALSE(uploads[0].part("area")) << "no area was picked";
  EXPECT_EQ(screen->sexString(), "0");

  const auto logins = routerCalls(kPerfectLoginMethod);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].formValue("phone"), "13900000000");
  EXPECT_EQ(logins[0].formValue("password"), "secret1");
  EXPECT_TRUE(AppDataService::instance().isLogin());
  // The messaging fake is opened once with the userId from the login reply.
  EXPECT_EQ(messaging.calls, std::vector<std::string>{"open u-9"});
  EXPECT_EQ(heard, std::vector<bool>{true});
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back at the root";
}

TEST_F(PerfectInformationControllerTest, WithoutAnAvatarTheChoicesGoAsAPlainUpdateOrNotAtAll) {
  struct Case {
    const char* what;
    bool birth;
    bool area;
    bool updates;
  };
  // Three passes without an avatar. Gender alone sends no update and goes straight to login; a
  // birthday or an area sends one form update that also carries the gender.
  for (const Case& c : {Case{"only the gender", false, false, false}, Case{"a birthday", true, false, true},
                        Case{"an area", false, true, true}}) {
    SCOPED_TRACE(c.what);
    // The backend records and `heard` are cleared each pass, so the counts below cover this pass
    // only.
    backend.clear();
    heard.clear();
    answer(routerSuccess(), routerSuccess(kPerfectProfile));
    // A fresh screen is made each pass, because the previous landing popped the old one off the
    // stack.
    screen = std::make_shared<PerfectInformationController>();
    screen->setPhoneNumber("13900000000");
    screen->setPassword("secret1");
    push(screen);
    // Female then male leaves male selected, which is sent as "1".
    tapTag(PerfectInformationController::kTagFemale);
    tapTag(PerfectInformationController::kTagMale);
    if (c.birth) screen->confirmSelectionDate("2001-02-03");
    if (c.area) {
      DYAreaPickerView& sheet = *DYAreaPickerView::areaPickerView();
      // The area picker's delegate callback stores province and city joined by one space, giving
      // "广东 深圳". Unlike registerCity() in a later test, this marks the area for sending.
      screen->areaPickerView(sheet, "广东", "深圳");
    }
    submit();
    landed();
    const auto updates = routerCalls(kPerfectUpdateMethod);
    ASSERT_EQ(updates.size(), c.updates ? 1u : 0u);
    if (c.updates) {
      EXPECT_EQ(updates[0].formValue("gender"), "1");
      // A field that was not chosen is left out of the form, not sent empty.
      EXPECT_EQ(updates[0].formValue("birth"), c.birth ? std::optional<std::string>("2001-02-03") : std::nullopt);
      EXPECT_EQ(updates[0].formValue("area"), c.area ? std::optional<std::string>("广东 深圳") : std::nullopt);
    }
    EXPECT_EQ(routerCalls(kPerfectLoginMethod).size(), 1u);
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // Login goes back on the stack so the next pass starts from root, login, screen.
    push(login);
  }
}

// The wheels start on the day the birthday is sent as, in whatever zone the device is set to: on either side
// of the date line, "完成" untouched shows and sends the day the wheels showed.
TEST_F(PerfectInformationControllerTest, TheBirthdayWheelsShowTheDaySentInAnyZone) {
  // The three zones are UTC+8, the US east coast, and UTC+14, which lie on both sides of the date
  // line.
  for (const char* zone : {"Asia/Shanghai", "America/New_York", "Pacific/Kiritimati"}) {
    SCOPED_TRACE(zone);
    // The zone is set before the screen exists, so its picker is built in that zone.
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone(zone));
    backend.clear();
    answer(routerSuccess(), routerSuccess(kPerfectProfile));
    screen = std::make_shared<PerfectInformationController>();
    screen->setPhoneNumber("13900000000");
    screen->setPassword("secret1");
    push(screen);
    tapTag(PerfectInformationController::kTagBirthday);
    ASSERT_TRUE(screen->dataPicker());
    const std::string wheels = screen->dataPicker()->datePicker()->visibleText();
    // In every zone the wheels open on the same day, 2000-01-01.
    EXPECT_EQ(wheels, "2000-01-01");
    ASSERT_ACTS(ui::tapText("完成"));
    // Pressing "完成" without moving the wheels puts exactly the shown day on the label, with no
    // shift of a day either way.
    EXPECT_EQ(screen->birthLable()->text(), wheels);
    // Opened again, the wheels start on the chosen day.
    tapTag(PerfectInformationController::kTagBirthday);
    EXPECT_EQ(screen->dataPicker()->datePicker()->visibleText(), wheels);
    ASSERT_ACTS(ui::tapText("完成"));
    submit();
    landed();
    const auto updates = routerCalls(kPerfectUpdateMethod);
    ASSERT_EQ(updates.size(), 1u);
    // The sent birthday equals the text the wheels showed.
    EXPECT_EQ(updates[0].formValue("birth"), wheels);
    push(login);
  }
}

TEST_F(PerfectInformationControllerTest, SkipLogsInWithoutSendingTheChoices) {
  answer(routerSuccess(), routerSuccess(kPerfectProfile));
  pickAvatar();
  screen->confirmSelectionDate("2001-02-03");
  // Skip ignores the picked avatar and the confirmed date.
  tapTag(PerfectInformationController::kTagSkip);
  EXPECT_EQ(account_forms::spinner()->labelText(), "正在登录");
  landed();
  EXPECT_EQ(routerCalls(kPerfectLoginMethod).size(), 1u);
  // One request reached the router path, so neither a form update nor a multipart upload was sent.
  EXPECT_EQ(backend.requestsTo("/forward/api/rest/router").size(), 1u) << "only the login";
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(PerfectInformationControllerTest, ARefusedUploadIsAToastAndNoLogin) {
  // The failure message is shown unchanged as the toast.
  answer(routerFailure("头像格式不支持"), routerSuccess(kPerfectProfile));
  pickAvatar();
  submit();
  ASSERT_TRUE(app.runUntil([&] { return !account_forms::spinner()->isShowing(); }));
  settle();
  EXPECT_EQ(toastText(), "头像格式不支持");
  EXPECT_TRUE(routerCalls(kPerfectLoginMethod).empty());
  EXPECT_EQ(navigation->topViewController(), screen);
  // After a refused upload the right button is enabled again and the screen stays on top.
  EXPECT_TRUE(screen->rightButton()->isEnabled()) << "the user may submit again or skip";
  EXPECT_FALSE(AppDataService::instance().isLogin());
}

TEST_F(PerfectInformationControllerTest, ARefusedLoginLandsOnTheSecondScreen) {
  answer(routerSuccess(), routerFailure("手机号或密码错误"));
  tapTag(PerfectInformationController::kTagSkip);
  ASSERT_TRUE(app.runUntil([&] { return !account_forms::spinner()->isShowing(); }));
  settle();
  // A further second passes before checking where the stack ended.
  app.advance(1s);
  settle();
  EXPECT_EQ(toastText(), "手机号或密码错误");
  // A refused login pops back to `login` instead of the root, and no status notification is sent.
  EXPECT_EQ(navigation->topViewController(), login) << "index 1 of the stack";
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(AppDataService::instance().isLogin());
}

TEST_F(PerfectInformationControllerTest, TheBirthdayAndAreaChoices) {
  // With no birthday or area set, validateInput() is false, even though a gender is always
  // selected.
  EXPECT_FALSE(screen->validateInput()) << "an untouched form has nothing to send";
  tapTag(PerfectInformationController::kTagBirthday);
  ASSERT_TRUE(screen->dataPicker());
  EXPECT_TRUE(screen->dataPicker()->superview());
  EXPECT_TRUE(screen->markView()->superview());
  // "2001-02" is shorter than the yyyy-MM-dd form, so the label and shouldSetBirth() stay
  // unchanged, yet the picker is still removed.
  screen->confirmSelectionDate("2001-02");
  EXPECT_EQ(screen->birthLable()->text(), "") << "a short date text changes nothing";
  EXPECT_FALSE(screen->shouldSetBirth());
  EXPECT_FALSE(screen->dataPicker()->superview()) << "the picker goes in any case";
  tapTag(PerfectInformationController::kTagBirthday);
  // Cancelling also removes the mark view that appeared with the picker.
  screen->cancalPickerDate();
  EXPECT_FALSE(screen->markView()->superview());
  // registerCity() shows the text but leaves shouldSetArea() false. Even so, validateInput()
  // becomes true, so it checks more than shouldSetArea().
  screen->registerCity("广东 广州");
  EXPECT_EQ(screen->cityLable()->text(), "广东 广州");
  EXPECT_FALSE(screen->shouldSetArea()) << "the chooser's answer is shown, not sent";
  EXPECT_TRUE(screen->validateInput());
}

TEST_F(PerfectInformationControllerTest, TheCameraOnADeviceWithoutOneSaysSo) {
  // With hasCamera false, "拍照" presents no picker and shows a toast instead.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.hasCamera = false; });
  tapTag(PerfectInformationController::kTagHeadImage);
  app.runUntilIdle();
  ASSERT_ACTS(ui::tapText("拍照"));
  app.runUntilIdle();
  EXPECT_FALSE(navigation->presentedViewController());
  EXPECT_EQ(toastText(), "此设备没有相机");
}

}  // namespace
