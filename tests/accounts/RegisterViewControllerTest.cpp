// The verification-code step of registration and password recovery: its checks, the code request and its
// notices, the resend countdown counted on the background queue and shown on the main thread (driven by the
// manual clock), the region sheet, and the code check leading to the next step.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/RegisterInformationViewController.h"
#include "accounts/RegisterViewController.h"
#include "accounts/SetPasswordViewController.h"
#include "platform/device/Device.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::Reply;

// Router method names under which the code request and the code check are recorded; routerCalls()
// filters by them.
constexpr const char* kSendMethod = "tarka.velmo.sms.code.send";
constexpr const char* kCheckMethod = "tarka.velmo.sms.code.validate";
// The two flows share this screen. Each request sends the flow as "type": "1" for registration,
// "2" for recovery.
constexpr long kRegister = RegisterViewController::kTypeRegister;
constexpr long kRecovery = RegisterViewController::kTypeRecovery;

enum class Region { Mainland, HongKong };
enum class CodeBy { TextMessage, VoiceCall };
enum class CloseSheet { Done, ByEditing };

// Title colours of the voice button: the first when it is enabled, the second when it is disabled.
const ui::Color kVoiceOn = ui::Color::rgb255(102, 102, 102);
const ui::Color kVoiceOff = ui::Color::rgb255(184, 184, 184);

class RegisterViewControllerTest : public velmo_test::AccountScreenTest {
 protected:
  // Pushes a screen for one flow. Hong Kong is chosen through the sheet and "完成", as a user would,
  // because only that button applies a picked region.
  std::shared_ptr<RegisterViewController> open(long type, Region region = Region::Mainland) {
    auto screen = std::make_shared<RegisterViewController>();
    screen->setType(type);
    push(screen);
    if (region == Region::HongKong) pickRegion(*screen, 1, CloseSheet::Done);
    return screen;
  }

  // Opens the sheet, waits 300 ms for it to slide in, and spins the picker to `row`. The sheet is
  // then closed either by "完成", which applies the row, or by typing into the phone field, which
  // closes it without applying.
  void pickRegion(RegisterViewController& screen, long row, CloseSheet close) {
    ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("register.region", screen.view().get())));
    app.advance(300ms);
    ASSERT_ACTS(ui::spinPicker(*screen.countryPickerView(), row, 0));
    if (close == CloseSheet::Done) {
      ASSERT_ACTS(ui::tapText("完成", screen.view().get()));
    } else {
      ASSERT_ACTS(ui::type(*screen.phoneTextField(), ""));
    }
    app.advance(300ms);
  }

  // Both buttons start a code request. The voice button asks for a call, the other for a text
  // message.
  void askForCode(RegisterViewController& screen, CodeBy by) {
    auto& button = by == CodeBy::VoiceCall ? *screen.voiceButton() : *screen.getCodeButton();
    ASSERT_ACTS(ui::tap(button));
    app.runUntilIdle();
  }

  void tapNext(RegisterViewController& screen) {
    ASSERT_ACTS(ui::tap(*screen.rightButton()));
    app.runUntilIdle();
  }

  // Returns whether the voice button is enabled. It also checks that the title colour matches that
  // state, so every use checks both.
  static bool voiceOn(const RegisterViewController& screen) {
    const auto& voice = *screen.voiceButton();
    const bool enabled = voice.isEnabled();
    EXPECT_EQ(voice.titleColorForState(ui::ControlState::Normal), enabled ? kVoiceOn : kVoiceOff);
    return enabled;
  }
};

TEST_F(RegisterViewControllerTest, OpensOnTheMainlandWithTheSheetBelowTheScreen) {
  struct Case {
    long type;
    const char* title;
  };
  for (const Case& c : {Case{kRegister, "注册账号"}, Case{kRecovery, "找回密码"}}) {
    SCOPED_TRACE(c.title);
    auto screen = open(c.type);
    EXPECT_EQ(screen->title(), c.title);
    EXPECT_EQ(screen->rightButton()->currentTitle(), "下一步");
    EXPECT_EQ(screen->regionLabel()->text(), "中国+86");
    EXPECT_EQ(screen->selectedIndex(), 0);
    EXPECT_TRUE(voiceOn(*screen));
    EXPECT_EQ(screen->voiceButton()->tag(), RegisterViewController::kVoiceButtonTag);
    EXPECT_EQ(screen->getCodeButton()->currentTitle(), "获取验证码");
    EXPECT_FALSE(screen->isPickerShowed());
    // The region sheet starts exactly at the bottom edge of the view, just out of sight.
    EXPECT_EQ(screen->containerView()->frame().y(), screen->view()->bounds().height());
    EXPECT_EQ(screen->countryPickerView()->titleForRow(0, 0), "中国");
    EXPECT_EQ(screen->countryPickerView()->titleForRow(1, 0), "中国香港");
  }
}

TEST_F(RegisterViewControllerTest, ThePhoneChecksGuardBothTheCodeRequestAndTheNextStep) {
  struct Case {
    Region region;
    const char* phone;
    const char* alert;  // null: the request goes out
  };
  // Mainland numbers need eleven digits: ten fail, a leading blank is not trimmed and fails, and
  // the "148" number is refused too. Blanks alone count as empty. Hong Kong takes eight or nine
  // digits, but not seven or ten.
  const Case cases[] = {
      {Region::Mainland, "", "请输入手机号码"},
      {Region::Mainland, "   ", "请输入手机号码"},
      {Region::Mainland, "1380000000", "请输入正确的手机号码"},
      {Region::Mainland, " 13800000000", "请输入正确的手机号码"},
      {Region::Mainland, "14800000000", "请输入正确的手机号码"},
      {Region::Mainland, "13800000000", nullptr},
      {Region::HongKong, "", "请输入手机号码"},
      {Region::HongKong, "1234567", "请输入正确的手机号码"},
      {Region::HongKong, "12345678", nullptr},
      {Region::HongKong, "123456789", nullptr},
      {Region::HongKong, "1234567890", "请输入正确的手机号码"},
  };
  // Every request that does go out is refused. That way no countdown starts, and the buttons are
  // ready for the next path.
  answerRouter(routerFailure("发送失败"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.region == Region::HongKong ? "+852 '" : "+86 '") + c.phone + "'");
    auto screen = open(kRegister, c.region);
    screen->phoneTextField()->setText(c.phone);
    screen->validateCodeField()->setText("1234");
    // The code request and "下一步" apply the same phone checks. The code field is filled in, so only
    // the phone number decides the outcome for "下一步".
    for (bool next : {false, true}) {
      SCOPED_TRACE(next ? "下一步" : "获取验证码");
      const size_t before = backend.requestCount();
      if (next) {
        tapNext(*screen);
      } else {
        askForCode(*screen, CodeBy::TextMessage);
      }
      if (c.alert) {
        EXPECT_EQ(takeAlert(), c.alert);
        EXPECT_FALSE(account_forms::spinner()->isShowing());
        EXPECT_EQ(backend.requestCount(), before);
      } else {
        EXPECT_FALSE(takeAlert());
        waitForReply();
        EXPECT_EQ(backend.requestCount(), before + 1);
      }
    }
  }
}

TEST_F(RegisterViewControllerTest, TheNextStepAlsoNeedsACode) {
  auto screen = open(kRegister);
  screen->phoneTextField()->setText("13800000000");
  // A code made only of blanks counts as missing, like an empty one.
  for (const char* code : {"", "   "}) {
    screen->validateCodeField()->setText(code);
    tapNext(*screen);
    EXPECT_EQ(takeAlert(), "请输入短信验证码");
  }
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(RegisterViewControllerTest, RequestsCarryTheFlowTheRegionAndTheKindOfCode) {
  struct Case {
    long type;
    Region region;
    CodeBy by;
    const char* sentType;
    const char* areaNo;
    const char* verifyType;
  };
  // "type" follows the flow (1 or 2), "areaNo" follows the region (86 or 852), and "verifyType" is
  // 0 for a text message and 1 for a voice call.
  const Case cases[] = {
      {kRegister, Region::Mainland, CodeBy::TextMessage, "1", "86", "0"},
      {kRecovery, Region::Mainland, CodeBy::VoiceCall, "2", "86", "1"},
      {kRegister, Region::HongKong, CodeBy::TextMessage, "1", "852", "0"},
      {kRecovery, Region::HongKong, CodeBy::TextMessage, "2", "852", "0"},
  };
  // A refused code request still lets the code check go out; the test needs one call of each.
  answerRouter(routerFailure("稍后再试"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.sentType + " area " + c.areaNo + " verify " + c.verifyType);
    backend.clear();
    auto screen = open(c.type, c.region);
    const char* phone = c.region == Region::Mainland ? "13800000000" : "91234567";
    screen->phoneTextField()->setText(phone);
    askForCode(*screen, c.by);
    waitForReply();
    // The code is sent untrimmed, with its inner and leading blanks.
    screen->validateCodeField()->setText(" 12 34");
    tapNext(*screen);
    waitForReply();

    const auto sent = routerCalls(kSendMethod);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].formValue("userPhone"), phone);
    EXPECT_EQ(sent[0].formValue("type"), c.sentType);
    EXPECT_EQ(sent[0].formValue("areaNo"), c.areaNo);
    EXPECT_EQ(sent[0].formValue("verifyType"), c.verifyType);
    const auto checked = routerCalls(kCheckMethod);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].formValue("userPhone"), phone);
    EXPECT_EQ(checked[0].formValue("type"), c.sentType);
    EXPECT_EQ(checked[0].formValue("code"), " 12 34") << "the code as typed";
  }
}

TEST_F(RegisterViewControllerTest, ASentCodeIsAnnouncedByKindAndAFailureToastsTheServersMessage) {
  // The service number is read from settings and appears in the voice-call notice.
  platform::Settings::shared().override("SERVICE_PHONE", "400-123-4567");
  struct Case {
    CodeBy by;
    Reply reply;
    const char* toast;
    const char* alertTitle;
    const char* alertMessage;
  };
  const Case cases[] = {
      {CodeBy::TextMessage, routerSuccess(), "验证码已经发送成功", nullptr, nullptr},
      {CodeBy::VoiceCall, routerSuccess(), nullptr, "提示", "您将会接到400-123-4567的电话为您播报验证码，请等候"},
      {CodeBy::TextMessage, routerFailure("该手机号已注册"), "该手机号已注册", nullptr, nullptr},
      {CodeBy::VoiceCall, routerFailure("发送过于频繁"), "发送过于频繁", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast ? c.toast : c.alertMessage);
    // Moves the clock 5 s on, so the previous case's toast has gone and toastText() reads this
    // case's.
    app.advance(5s);  // earlier toasts gone
    answerRouter(c.reply);
    auto screen = open(kRegister);
    screen->phoneTextField()->setText("13800000000");
    askForCode(*screen, c.by);
    EXPECT_EQ(account_forms::spinner()->labelText(), "正在获取...");
    waitForReply();
    settle();
    if (c.alertTitle) {
      EXPECT_EQ(alertMessage(), c.alertMessage);
      EXPECT_EQ(takeAlert(), c.alertTitle);
    } else {
      EXPECT_EQ(toastText(), c.toast);
      EXPECT_FALSE(takeAlert());
    }
    // A reply whose body carries errorCount "0" counts as sent. A sent code starts the countdown,
    // showing 59 at once with both buttons off; otherwise the buttons stay ready.
    const bool sent = c.reply.body.find("\"errorCount\":\"0\"") != std::string::npos;
    EXPECT_EQ(screen->getCodeButton()->currentTitle(), sent ? "重新发送(59)" : "获取验证码");
    EXPECT_EQ(screen->getCodeButton()->isEnabled(), !sent) << "a failed request leaves the buttons ready";
    EXPECT_EQ(voiceOn(*screen), !sent);
  }
}

TEST_F(RegisterViewControllerTest, ACodeRequestUnderWayTakesNoSecondTap) {
  // With the reply held back 100 ms, both buttons are seen disabled. Direct getValidateCode()
  // calls with either button are then dropped, so only one request is sent.
  answerRouter(routerSuccess().after(100ms));
  auto screen = open(kRegister);
  screen->phoneTextField()->setText("13800000000");
  askForCode(*screen, CodeBy::TextMessage);
  EXPECT_FALSE(screen->getCodeButton()->isEnabled());
  EXPECT_FALSE(screen->voiceButton()->isEnabled());
  screen->getValidateCode(*screen->getCodeButton());
  screen->getValidateCode(*screen->voiceButton());
  waitForReply();
  EXPECT_EQ(routerCalls(kSendMethod).size(), 1u);
}

TEST_F(RegisterViewControllerTest, TheButtonsCountDownAndComeBackAfterSixtySeconds) {
  struct Case {
    Region region;
    bool voiceAtTheEnd;
  };
  answerRouter(routerSuccess());
  // After the countdown, the voice button comes back for the mainland but stays off for Hong Kong.
  for (const Case& c : {Case{Region::Mainland, true}, Case{Region::HongKong, false}}) {
    SCOPED_TRACE(c.region == Region::Mainland ? "+86" : "+852");
    auto screen = open(kRegister, c.region);
    screen->phoneTextField()->setText(c.region == Region::Mainland ? "13800000000" : "91234567");
    askForCode(*screen, CodeBy::TextMessage);
    waitForReply();
    settle();
    // The first count shows at once.
    EXPECT_EQ(screen->getCodeButton()->currentTitle(), "重新发送(59)");
    EXPECT_FALSE(screen->getCodeButton()->isEnabled());
    EXPECT_FALSE(voiceOn(*screen));
    // A tap on the disabled button is refused by the interaction layer itself.
    EXPECT_FALSE(ui::tap(*screen->getCodeButton()).ok);

    advanceSeconds(1);
    EXPECT_EQ(screen->getCodeButton()->currentTitle(), "重新发送(58)");
    advanceSeconds(58);
    EXPECT_EQ(screen->getCodeButton()->currentTitle(), "重新发送(0)");
    EXPECT_FALSE(screen->getCodeButton()->isEnabled());
    EXPECT_FALSE(voiceOn(*screen));
    // 59 s have passed; 999 ms more is still short of 60 s, so the button stays disabled. The next
    // 1 ms reaches 60 s and restores it.
    app.advance(999ms);
    settle();
    EXPECT_FALSE(screen->getCodeButton()->isEnabled()) << "not before 60 s";
    app.advance(1ms);
    settle();
    EXPECT_EQ(screen->getCodeButton()->currentTitle(), "获取验证码");
    EXPECT_TRUE(screen->getCodeButton()->isEnabled());
    EXPECT_EQ(voiceOn(*screen), c.voiceAtTheEnd);
    // The backend is not cleared between cases, so the counts add up: one request from the
    // mainland case, then two in all after the Hong Kong case.
    EXPECT_EQ(routerCalls(kSendMethod).size(), c.region == Region::Mainland ? 1u : 2u);
  }
}

// The countdown keeps running while the next screen covers this one. After 1 + 29 = 30 s, it shows
// 59 − 30 = 29.
TEST_F(RegisterViewControllerTest, TheCountdownGoesOnWhileTheNextScreenIsShown) {
  answerRouter(routerSuccess());
  auto screen = open(kRegister);
  screen->phoneTextField()->setText("13800000000");
  askForCode(*screen, CodeBy::TextMessage);
  waitForReply();
  settle();
  EXPECT_EQ(screen->getCodeButton()->currentTitle(), "重新发送(59)");
  screen->validateCodeField()->setText("1234");
  tapNext(*screen);
  waitForReply();
  advanceSeconds(1);
  ASSERT_TRUE(std::dynamic_pointer_cast<RegisterInformationViewController>(navigation->topViewController()));
  advanceSeconds(29);
  EXPECT_EQ(screen->getCodeButton()->currentTitle(), "重新发送(29)");
}

// Picking the mainland during the countdown shows the region at once. The voice button still waits
// until the full 60 s have passed.
TEST_F(RegisterViewControllerTest, ARegionChangedDuringTheCountdownKeepsTheVoiceButtonWaiting) {
  answerRouter(routerSuccess());
  auto screen = open(kRegister, Region::HongKong);
  screen->phoneTextField()->setText("91234567");
  askForCode(*screen, CodeBy::TextMessage);
  waitForReply();
  settle();
  pickRegion(*screen, 0, CloseSheet::Done);
  EXPECT_EQ(screen->regionLabel()->text(), "中国+86");
  EXPECT_FALSE(voiceOn(*screen)) << "no voice call before the countdown ends";
  advanceSeconds(60);
  EXPECT_TRUE(voiceOn(*screen));
}

TEST_F(RegisterViewControllerTest, OnlyDoneAppliesTheRegionPickedInTheSheet) {
  answerRouter(routerFailure("稍后再试"));
  auto screen = open(kRecovery);
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("register.region", screen->view().get())));
  app.advance(300ms);
  EXPECT_TRUE(screen->isPickerShowed());
  // Once open, the sheet spans the full width and sits kSheetHeight above the bottom edge.
  const double bottom = screen->view()->bounds().height();
  EXPECT_EQ(screen->containerView()->frame(),
            ui::Rect(0, bottom - RegisterViewController::kSheetHeight, screen->view()->bounds().width(),
                     RegisterViewController::kSheetHeight));
  EXPECT_EQ(screen->countryPickerView()->selectedRowInComponent(0), 0);
  ASSERT_ACTS(ui::spinPicker(*screen->countryPickerView(), 1, 0));

  // Closed by editing a field: the region shown and the region sent stay the mainland's.
  ASSERT_ACTS(ui::type(*screen->phoneTextField(), "12345678"));
  app.advance(300ms);
  EXPECT_FALSE(screen->isPickerShowed());
  EXPECT_EQ(screen->containerView()->frame().y(), bottom);
  EXPECT_EQ(screen->regionLabel()->text(), "中国+86");
  EXPECT_TRUE(voiceOn(*screen));
  askForCode(*screen, CodeBy::TextMessage);
  EXPECT_EQ(takeAlert(), "请输入正确的手机号码") << "eight digits are no mainland number";
  screen->phoneTextField()->setText("13800000000");
  askForCode(*screen, CodeBy::TextMessage);
  waitForReply();
  ASSERT_EQ(routerCalls(kSendMethod).size(), 1u);
  EXPECT_EQ(routerCalls(kSendMethod)[0].formValue("areaNo"), "86");

  // "完成" applies it.
  pickRegion(*screen, 1, CloseSheet::Done);
  EXPECT_EQ(screen->regionLabel()->text(), "中国香港+852");
  EXPECT_EQ(screen->selectedIndex(), 1);
  EXPECT_FALSE(voiceOn(*screen));
  screen->phoneTextField()->setText("12345678");
  askForCode(*screen, CodeBy::TextMessage);
  waitForReply();
  ASSERT_EQ(routerCalls(kSendMethod).size(), 2u);
  EXPECT_EQ(routerCalls(kSendMethod)[1].formValue("areaNo"), "852");

  // The sheet opens again on the applied region.
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("register.region", screen->view().get())));
  EXPECT_EQ(screen->countryPickerView()->selectedRowInComponent(0), 1);
}

// holdTheBackend() keeps the app's own requests pending. The code request, the check and the push
// to the next screen must still go through.
TEST_F(RegisterViewControllerTest, TheCodeRequestAndCheckAreNotQueuedBehindTheAppsOwnRefreshes) {
  const auto refreshes = holdTheBackend();
  answerRouter(routerSuccess());
  auto screen = open(kRegister);
  screen->phoneTextField()->setText("13800000000");
  askForCode(*screen, CodeBy::TextMessage);
  waitForReply();
  EXPECT_EQ(routerCalls(kSendMethod).size(), 1u);
  screen->validateCodeField()->setText("1234");
  tapNext(*screen);
  waitForReply();
  EXPECT_EQ(routerCalls(kCheckMethod).size(), 1u);
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<RegisterInformationViewController>(navigation->topViewController()));
}

TEST_F(RegisterViewControllerTest, AnAcceptedCodeLeadsToTheNextStepWithTheNumber) {
  struct Case {
    long type;
    Reply reply;
    const char* toast;  // null: the next step opens
  };
  const Case cases[] = {
      {kRegister, routerSuccess(), nullptr},
      {kRecovery, routerSuccess(), nullptr},
      {kRegister, routerFailure("验证码错误"), "验证码错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type == kRegister ? "registration" : "recovery");
    app.advance(5s);
    // The reply is copied with a 50 ms delay, so the spinner and the disabled button can be seen
    // while the check is pending.
    answerRouter(Reply(c.reply).after(50ms));
    auto screen = open(c.type);
    screen->phoneTextField()->setText("13800000000");
    screen->validateCodeField()->setText("1234");
    tapNext(*screen);
    EXPECT_EQ(account_forms::spinner()->labelText(), "请稍等...");
    EXPECT_FALSE(screen->rightButton()->isEnabled()) << "no second check while one is under way";
    // A second onTapRightButton() during the check is dropped; exactly one check call is recorded.
    screen->onTapRightButton();
    waitForReply();
    app.advance(1s);
    EXPECT_EQ(routerCalls(kCheckMethod).size(), 1u);
    // Clearing the backend makes each case's call count start from zero.
    backend.clear();
    EXPECT_TRUE(screen->rightButton()->isEnabled());
    if (c.toast) {
      EXPECT_EQ(toastText(), c.toast);
      EXPECT_EQ(navigation->topViewController(), screen);
    } else if (c.type == kRegister) {
      auto next = std::dynamic_pointer_cast<RegisterInformationViewController>(navigation->topViewController());
      ASSERT_TRUE(next);
      EXPECT_EQ(next->phoneNumber(), "13800000000");
      EXPECT_EQ(next->title(), "身份信息");
    } else {
      auto next = std::dynamic_pointer_cast<SetPasswordViewController>(navigation->topViewController());
      ASSERT_TRUE(next);
      EXPECT_EQ(next->phoneNumber(), "13800000000");
    }
    // Goes back to the root without animation, so the next case pushes onto a clean stack.
    navigation->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

TEST_F(RegisterViewControllerTest, TheFormRisesForTheCodeAndReturnMovesThroughTheFields) {
  struct Case {
    const char* screenName;
    platform::DeviceSize points;
    platform::DeviceSize mode;
    double lift;
  };
  // Two screen profiles: the view must rise by 120 points on the 480-point-tall screen and by 50
  // on the 568-point one while the code field is in use.
  for (const Case& c : {Case{"640x960", {320, 480}, {640, 960}, 120}, Case{"640x1136", {320, 568}, {640, 1136}, 50}}) {
    SCOPED_TRACE(c.screenName);
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.screenBounds = c.points;
      p.screenMode = c.mode;
    });
    auto screen = open(kRegister);
    const double resting = screen->view()->frame().y();
    // The trailing newline acts as return and moves focus from the phone field to the code field.
    ASSERT_ACTS(ui::type(*screen->phoneTextField(), "13800000000\n"));
    EXPECT_TRUE(screen->validateCodeField()->isFirstResponder()) << "return leads to the code";
    app.advance(1s);
    EXPECT_EQ(screen->view()->frame().y(), resting - c.lift);
    // Return in the code field hides the keyboard, and the view drops back to its resting
    // position.
    ASSERT_ACTS(ui::pressReturn(*screen->validateCodeField()));
    app.advance(1s);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(screen->view()->frame().y(), resting);
  }
}

}  // namespace
