// The profile editor: its rows from the session's profile, the inline picker rows and the row arithmetic while
// they are open, and the one-field updates of the birthday, the area, the gender and the avatar, each written
// into the session and the user store only once the server took it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Utils/DateFormatterUtils.h"
#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/InputFieldViewController.h"
#include "accounts/InputTextViewController.h"
#include "accounts/UserInfoSettingViewController.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/UserInfo.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"

namespace {

constexpr const char* kEditorUpdateMethod = "tarka.velmo.user.info.update";

class ProfileEditorTest : public velmo_test::AccountScreenTest {
 protected:
  // The profile, token and login flag go into the session before the screen is made, since the
  // screen's rows are read from that profile. The defaults are male and a birth date with a time.
  // layoutIfNeeded() creates the cells that rowTitle() and the label checks read.
  void open(const std::string& gender = "1", const std::string& birth = "1990-05-01 00:00:00") {
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = "u-9";
    profile->phone = "13800000000";
    profile->nickName = "小维";
    profile->gender = gender;
    profile->birth = birth;
    profile->area = "广东 深圳";
    profile->introduction = "你好";
    auto& session = AppDataService::instance();
    session.setUserInfo(profile);
    session.setToken("tk-9");
    session.setIsLogin(true);
    screen = std::make_shared<UserInfoSettingViewController>();
    push(screen);
    screen->menuTableView()->layoutIfNeeded();
  }

  // A row with no visible cell reads "(off screen)", so a failed title check names the cause.
  std::string rowTitle(long section, long row) {
    auto cell = screen->menuTableView()->cellForRowAtIndexPath({section, row});
    return cell ? cell->textLabel()->text() : "(off screen)";
  }

  void tapRow(long section, long row) {
    // A row partly below the list's end is brought up first, as a person would scroll to it.
    screen->menuTableView()->scrollToRowAtIndexPath({section, row}, ui::TableViewScrollPosition::Middle, false);
    ASSERT_ACTS(ui::selectRow(*screen->menuTableView(), {section, row}));
    settle();
  }

  // Only form-encoded calls are counted here. Avatar uploads are multipart and are gathered
  // separately in the avatar test.
  std::vector<velmo_test::RecordedRequest> updates() const { return routerCalls(kEditorUpdateMethod); }

  std::shared_ptr<UserInfoSettingViewController> screen;
};

TEST_F(ProfileEditorTest, TheRowsShowTheSessionProfile) {
  open("", "1990-05-01 00:00:00");
  EXPECT_EQ(screen->title(), "个人信息");
  auto& table = *screen->menuTableView();
  // Section 0 has five rows with no picker open, and section 1 has the single signature row.
  ASSERT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(table.numberOfRowsInSection(0), 5);
  EXPECT_EQ(table.numberOfRowsInSection(1), 1);
  EXPECT_EQ(rowTitle(0, 0), "头像");
  // The avatar row is 80 high and the other rows 44.
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 0}).height(), 80);
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}).height(), 44);
  EXPECT_EQ(rowTitle(1, 0), "签名");
  EXPECT_EQ(screen->nickNameLabel()->text(), "小维");
  EXPECT_EQ(screen->sexLabel()->text(), "女") << "an empty gender shows as female";
  // The stored "1990-05-01 00:00:00" is shown as its date part only.
  EXPECT_EQ(screen->birthdayLabel()->text(), "1990-05-01") << "the time behind the date is cut";
  EXPECT_EQ(screen->areaLabel()->text(), "广东 深圳");
  EXPECT_EQ(screen->introductionLabel()->text(), "你好");
  const auto day = date_formatter_utils::dateFormatterWithFormat("yyyy-MM-dd");
  // The date picker is set from the profile's birthday when the screen is built.
  EXPECT_EQ(day.stringFromDate(screen->datePicker()->date()), "1990-05-01") << "the picker starts at that day";
}

TEST_F(ProfileEditorTest, PickerRowsOpenUnderTheirRowsAndTheRowNumbersFollow) {
  open();
  auto& table = *screen->menuTableView();
  struct Step {
    long tappedRow;
    bool datePicker;
    bool areaPicker;
    long rows;
  };
  // Each tap, then what is open and how many rows section 0 has.
  const Step steps[] = {
      {3, true, false, 6},   // 生日 opens the date picker as row 4
      {5, true, true, 7},    // 地区 is row 5 now; its picker takes row 6
      {5, true, false, 6},   // 地区 again closes it
      {5, true, true, 7},    // and opens it
      {6, true, false, 6},   // a tap on the picker row closes it
      {4, false, false, 5},  // a tap on the date picker row closes that
      {4, false, true, 6},   // 地区 alone: its picker is row 5
      {5, false, false, 5},  // closed by its picker row
  };
  for (const Step& step : steps) {
    tapRow(0, step.tappedRow);
    EXPECT_EQ(screen->showDatePicker(), step.datePicker) << "after row " << step.tappedRow;
    EXPECT_EQ(screen->showAreaPicker(), step.areaPicker) << "after row " << step.tappedRow;
    ASSERT_EQ(table.numberOfRowsInSection(0), step.rows) << "after row " << step.tappedRow;
    if (step.datePicker) {
      // The date picker row is always row 4, under 生日 at row 3. It is as tall as the picker, which
      // sits in that cell's contentView.
      EXPECT_EQ(table.rectForRowAtIndexPath({0, 4}).height(), screen->datePicker()->frame().height());
      EXPECT_EQ(screen->datePicker()->superview(), table.cellForRowAtIndexPath({0, 4})->contentView());
    }
    if (step.areaPicker) {
      // The area picker follows 地区, which is row 5 while the date picker is open and row 4
      // otherwise.
      const long row = step.datePicker ? 6 : 5;
      EXPECT_EQ(table.rectForRowAtIndexPath({0, row}).height(),
                screen->areaPicker()->areaPickerView()->frame().height());
      EXPECT_EQ(rowTitle(0, row - 1), "地区");
    }
  }
  // Opening and closing pickers leaves the six row titles of both sections as they were.
  EXPECT_EQ(screen->titles(), (std::vector<std::string>{"头像", "昵称", "性别", "生日", "地区", "签名"}));
  EXPECT_TRUE(updates().empty()) << "pickers closed unmoved send nothing";
}

TEST_F(ProfileEditorTest, AChosenBirthdayIsSentWhenItsPickerClosesAndKeptOnSuccess) {
  open();
  answerRouter(routerSuccess());
  tapRow(0, 3);
  // The birthday label turns orange while its picker is open and returns to the other labels'
  // color when it closes.
  EXPECT_EQ(screen->birthdayLabel()->textColor(), ui::Color::rgb255(254, 102, 0));
  const auto day = date_formatter_utils::dateFormatterWithFormat("yyyy-MM-dd");
  // Spinning the wheels updates the label at once. The request is only sent when the second tap on
  // 生日 closes the picker.
  ASSERT_ACTS(ui::spinDatePicker(*screen->datePicker(), *day.dateFromString("1991-02-03")));
  EXPECT_EQ(screen->birthdayLabel()->text(), "1991-02-03");
  tapRow(0, 3);
  EXPECT_EQ(screen->birthdayLabel()->textColor(), screen->sexLabel()->textColor());
  ASSERT_TRUE(app.runUntil([&] { return toastText().has_value(); }));
  settle();
  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(updates()[0].formValue("birth"), "1991-02-03");
  EXPECT_EQ(toastText(), "修改成功");
  // On success the new birthday is written both to the session profile and to the stored user
  // record.
  EXPECT_EQ(AppDataService::instance().userInfo()->birth, "1991-02-03");
  auto stored = UserDataHelper::instance().findUserById("u-9");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get(UserInfo::birthday), "1991-02-03");
}

TEST_F(ProfileEditorTest, AnAreaTheServerRefusesLeavesTheProfileAsItWas) {
  open();
  answerRouter(routerFailure("地区不合法"));
  tapRow(0, 4);
  auto picker = screen->areaPicker();
  // More than one province is needed so that spinning to another entry changes the choice.
  ASSERT_GT(picker->provinces().size(), 1u);
  ASSERT_ACTS(ui::spinPicker(*picker->areaPickerView(), 1, 0));
  // The area is sent and shown as province and city joined by one space.
  const std::string chosen = picker->provinceName() + " " + picker->cityName();
  EXPECT_EQ(screen->areaLabel()->text(), chosen);
  tapRow(0, 4);
  ASSERT_TRUE(app.runUntil([&] { return toastText().has_value(); }));
  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(updates()[0].formValue("area"), chosen);
  EXPECT_EQ(toastText(), "地区不合法");
  // On refusal the label keeps the new choice, but the session profile still holds the old area.
  EXPECT_EQ(AppDataService::instance().userInfo()->area, "广东 深圳");
}

TEST_F(ProfileEditorTest, TheGenderSheetSendsZeroForFemaleAndOneForMale) {
  open("1");
  answerRouter(routerSuccess());
  struct Case {
    const char* choice;
    const char* sent;
  };
  for (const Case& c : {Case{"女", "0"}, Case{"男", "1"}}) {
    // Each pass counts the updates seen before its tap, so it checks only its own request.
    const size_t before = updates().size();
    tapRow(0, 2);
    ASSERT_ACTS(ui::tapText(c.choice, window.get()));
    ASSERT_TRUE(
        app.runUntil([&] { return updates().size() > before && platform::net::HttpClient::transfersInFlight() == 0; }));
    settle();
    EXPECT_EQ(updates().back().formValue("gender"), c.sent);
    EXPECT_EQ(AppDataService::instance().userInfo()->gender, c.sent);
    EXPECT_EQ(screen->sexLabel()->text(), c.choice);
  }
  tapRow(0, 2);
  const size_t before = updates().size();
  // Cancelling the sheet sends nothing.
  ASSERT_ACTS(ui::tapText("取消", window.get()));
  settle();
  EXPECT_EQ(updates().size(), before) << "取消 sends nothing";
}

TEST_F(ProfileEditorTest, WithoutACameraTheAvatarComesFromTheLibraryAndTheReturnedAddressIsKept) {
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.hasCamera = false; });
  open();
  ui::Bitmap bitmap(40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) bitmap.setColorAt(x, y, ui::Color::rgb255(30, 140, 200));
  }
  const auto picture = app.container() / "face.png";
  ASSERT_TRUE(platform::fs::writeFileAtomically(picture, *ui::pngRepresentation(ui::Image(std::move(bitmap), 1))));

  struct Case {
    std::string reply;
    std::optional<std::string> logo;
  };
  // The avatar address returned by the server lives on the fake backend's own base URL.
  const std::string address = backend.baseUrl() + "/avatar/u-9.jpg";
  bool first = true;
  // The first reply carries a logoUrl, which is stored. The second has no address, so the logo
  // stays the one from the first pass, which is why both cases expect the same value.
  for (const Case& c : {Case{R"("logoUrl":")" + address + "\"", address}, Case{"", address}}) {
    answerRouter(routerSuccess(c.reply));
    if (first) {
      tapRow(0, 0);
      EXPECT_FALSE(ui::findByText("拍照", window.get())) << "no 拍照 without a camera";
      ASSERT_ACTS(ui::tapText("从相册中选择", window.get()));
    } else {
      // The toast and the fading spinner of the first upload lie over the window: the choice is made as the
      // sheet reports it.
      auto sheet = std::make_shared<ui::ActionSheet>("", nullptr, "取消", std::nullopt,
                                                     std::vector<std::string>{"从相册中选择"});
      sheet->setTag(UserInfoSettingViewController::kHeadImageSheetTag);
      // Index 0 is taken as "从相册中选择", the sheet's only entry besides 取消. The picker checks below
      // confirm it opens the library.
      screen->clickedButtonAtIndex(*sheet, 0);
    }
    first = false;
    settle();
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::PhotoLibrary);
    EXPECT_TRUE(picker->allowsEditing());
    ASSERT_EQ(picker->pickImageAtPath(picture.string()), ui::ImagePickError::None);
    app.advance(std::chrono::seconds(1));
    settle();
    waitForReply();
    settle();
    EXPECT_EQ(toastText(), "修改成功");
    // The logo in the session changes only when the reply carries an address.
    EXPECT_EQ(AppDataService::instance().userInfo()->logo, c.logo) << "a reply without an address changes nothing";
    // The spinner fades out before the next sheet can be reached.
    app.advance(std::chrono::seconds(1));
    settle();
  }
  std::vector<velmo_test::RecordedRequest> uploads;
  for (auto& request : backend.requestsTo("/forward/api/rest/router")) {
    if (const auto* method = request.part("method"); method && method->bytes == kEditorUpdateMethod)
      uploads.push_back(request);
  }
  // One multipart upload per pass.
  ASSERT_EQ(uploads.size(), 2u);
  const auto* logo = uploads[0].part("logo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->filename, "tempHeadImage.png");
  EXPECT_EQ(logo->bytes.substr(0, 2), "\xFF\xD8") << "JPEG under the .png name";
  // The avatar upload carries only the picture, with no gender part.
  EXPECT_FALSE(uploads[0].part("gender")) << "the avatar alone";
}

TEST_F(ProfileEditorTest, NicknameAndSignatureOpenTheirInputScreens) {
  open();
  tapRow(0, 1);
  auto field = std::dynamic_pointer_cast<InputFieldViewController>(navigation->topViewController());
  ASSERT_TRUE(field);
  EXPECT_EQ(field->type(), InputFieldViewController::kTypeNickName);
  // The nickname screen opens with the current nickname already in its field.
  EXPECT_EQ(field->inputField()->text(), "小维");
  // The nickname screen is popped first so the signature row in section 1 can be tapped.
  navigation->popViewControllerAnimated(false);
  settle();
  tapRow(1, 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<InputTextViewController>(navigation->topViewController()));
}

}  // namespace
