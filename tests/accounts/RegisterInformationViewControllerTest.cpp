// The registration details: typing limits counted in UTF-16 units, the three checks as alerts, the registration
// as typed with its token kept and the push to profile completion, a refusal as a toast, and the agreement
// page that loads only the bundled file.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/PerfectInformationController.h"
#include "accounts/RegisterInformationViewController.h"
#include "accounts/ServiceRuleViewController.h"
#include "core/session/AppDataService.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kRegisterMethod = "tarka.velmo.user.register";

// Fixture: each test gets a fresh registration-details screen for one fixed phone number, already
// pushed on the navigation stack, so every value the screen sends or hands on can be checked
// against that number.
class RegisterInformationViewControllerTest : public velmo_test::AccountScreenTest {
 protected:
  RegisterInformationViewControllerTest() {
    screen = std::make_shared<RegisterInformationViewController>();
    // The phone number is set before the push. The registration request's "phone" field and the
    // profile step's phoneNumber() are both expected to carry it.
    screen->setPhoneNumber("13900000000");
    push(screen);
  }
  // One key press per character, as a person types.
  void typeEach(ui::TextField& field, const std::u32string& characters) {
    // Each code point is encoded to UTF-8 by hand and typed as its own key press, so the field's
    // length limit judges one character at a time, as it would for a person typing.
    for (char32_t c : characters) {
      std::string utf8;
      if (c < 0x80) {
        utf8 = std::string(1, static_cast<char>(c));
      } else if (c < 0x800) {
        utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      } else if (c < 0x10000) {
        utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
      } else {
        // Code points from U+10000 up take four UTF-8 bytes and count as two UTF-16 units in the
        // field; the emoji cases rely on this.
        utf8 = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      }
      ASSERT_ACTS(ui::type(field, utf8));
    }
  }
  // Taps the right-hand button and drains the main loop, so any alert or request it causes is in
  // place before the test looks.
  void submit() {
    ASSERT_ACTS(ui::tap(*screen->rightButton()));
    app.runUntilIdle();
  }

  std::shared_ptr<RegisterInformationViewController> screen;
};

// The visibility button toggles both ways: selected means plain text, and a second tap hides the
// password again.
TEST_F(RegisterInformationViewControllerTest, ShowsTheFormAndTheAgreementLine) {
  EXPECT_EQ(screen->title(), "身份信息");
  EXPECT_EQ(screen->rightButton()->currentTitle(), "完成");
  const auto terms = screen->termsLabel()->attributedText();
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->string(), "点击“完成”，即表示遵守《维墨许可及服务协议》");
  EXPECT_TRUE(screen->passwordField()->isSecureTextEntry());
  ASSERT_ACTS(ui::tap(*screen->visibleButton()));
  EXPECT_TRUE(screen->visibleButton()->isSelected());
  EXPECT_FALSE(screen->passwordField()->isSecureTextEntry()) << "selected shows the password";
  ASSERT_ACTS(ui::tap(*screen->visibleButton()));
  EXPECT_TRUE(screen->passwordField()->isSecureTextEntry());
}

TEST_F(RegisterInformationViewControllerTest, TypingStopsAtTheLimitButDeletingAndPastingDoNot) {
  struct Case {
    bool nickName;
    std::u32string typed;
    size_t units;  // the length kept, in UTF-16 units
  };
  // The typing stops at the limit. Nine CJK characters at one unit each keep 8. Ten letters keep
  // 8. Each emoji is two units, so four emoji make 8 and the fifth is refused. Nineteen password
  // letters keep 16.
  const Case cases[] = {
      {true, U"一二三四五六七八九", 8},
      {true, U"abcdefghij", 8},
      // A character outside the basic plane counts as two units: four of them fill the nickname.
      {true, U"😀😀😀😀😀", 8},
      {false, U"abcdefghijklmnopqrs", 16},
  };
  for (const Case& c : cases) {
    auto& field = c.nickName ? *screen->nickNameField() : *screen->passwordField();
    // Each case starts from an empty field, not from the previous case's text.
    field.setText("");
    typeEach(field, c.typed);
    SCOPED_TRACE(field.text());
    EXPECT_EQ(ui::textLength(field.text()), c.units);
    // A backspace must still be accepted at the limit, so the length drops below the cap.
    ASSERT_ACTS(ui::deleteBackward(field));
    EXPECT_LT(ui::textLength(field.text()), c.nickName ? 8u : 16u) << "deleting works at the limit";
  }
  // A paste goes past the limit; the checks catch it.
  screen->nickNameField()->setText("");
  // All nine characters go in as one insertion, like a paste. The whole string is kept, which
  // typing one key at a time would not allow.
  ASSERT_ACTS(ui::type(*screen->nickNameField(), "一二三四五六七八九"));
  EXPECT_EQ(screen->nickNameField()->text(), "一二三四五六七八九");
}

TEST_F(RegisterInformationViewControllerTest, TheFirstFailedCheckIsAnAlertAndNothingIsSent) {
  struct Case {
    const char* nickName;
    const char* password;
    const char* alert;
  };
  // Only the first failing check shows. An empty nickname hides an empty password. "😀😀😀😀a" is
  // 4×2+1 = 9 units, one over the nickname limit. Passwords of 5 and 17 letters fall on either
  // side of 6–16.
  const Case cases[] = {
      {"", "abcdef", "请输入昵称"},
      {"", "", "请输入昵称"},
      {"一二三四五六七八九", "abcdef", "昵称长度不能超过8个字符"},
      {"😀😀😀😀a", "abcdef", "昵称长度不能超过8个字符"},
      {"小维", "abcde", "请输入6-16密码"},
      {"小维", "abcdefghijklmnopq", "请输入6-16密码"},
      {"小维", "", "请输入6-16密码"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nickName) + " / " + c.password);
    screen->nickNameField()->setText(c.nickName);
    screen->passwordField()->setText(c.password);
    submit();
    EXPECT_EQ(takeAlert(), c.alert);
  }
  // After all seven refused submits, the app settles with no request ever sent.
  EXPECT_TRUE(app.settle());
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(RegisterInformationViewControllerTest, ARegistrationSendsTheFormAsTypedKeepsTheTokenAndGoesOn) {
  struct Case {
    const char* nickName;
    const char* password;
  };
  // Limits met exactly; blanks are characters and go as typed.
  for (const Case& c : {Case{"一二三四五六七八", "abcdef"}, Case{"   ", "abcdefghijklmnop"}, Case{"小维", " abc d "}}) {
    SCOPED_TRACE(c.nickName);
    backend.clear();
    // The reply is held back 100 ms, so the disabled button and the extra submit attempts below
    // happen while the request is still pending.
    answerRouter(routerSuccess(R"("token":"tk-new","userId":"u-2001")").after(100ms));
    // Goes back to the registration screen, because the previous case left the profile step on
    // top.
    navigation->popToViewController(*screen, false);
    app.runUntilIdle();
    screen->nickNameField()->setText(c.nickName);
    screen->passwordField()->setText(c.password);
    submit();
    EXPECT_FALSE(takeAlert());
    EXPECT_FALSE(screen->rightButton()->isEnabled()) << "one registration at a time";
    // Two more ways to submit while the first request is pending: nextStep() directly, and return
    // in the password field. The single recorded call checked below shows both are dropped.
    screen->nextStep();
    ASSERT_ACTS(ui::type(*screen->passwordField(), ""));
    ASSERT_ACTS(ui::pressReturn(*screen->passwordField()));
    // Waits until the delayed reply arrives and the navigation moves past this screen.
    ASSERT_TRUE(app.runUntil([&] { return navigation->topViewController() != screen; }));
    const auto calls = routerCalls(kRegisterMethod);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].formValue("phone"), "13900000000");
    EXPECT_EQ(calls[0].formValue("pwd"), c.password);
    EXPECT_EQ(calls[0].formValue("nickName"), c.nickName);
    EXPECT_EQ(calls[0].formValue("isLogin"), "1");
    // The token from the reply is stored, but the logged-in flag stays false until the profile
    // step.
    EXPECT_EQ(AppDataService::instance().token(), "tk-new");
    EXPECT_FALSE(AppDataService::instance().isLogin()) << "not logged in before the profile step";
    auto next = std::dynamic_pointer_cast<PerfectInformationController>(navigation->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->phoneNumber(), "13900000000");
    EXPECT_EQ(next->password(), c.password);
    // The button is enabled again once the reply has been handled.
    EXPECT_TRUE(screen->rightButton()->isEnabled());
  }
}

TEST_F(RegisterInformationViewControllerTest, ARefusalIsAToastAndNothingIsKept) {
  answerRouter(routerFailure("该手机号已注册"));
  screen->nickNameField()->setText("小维");
  screen->passwordField()->setText("abcdef");
  // Here the form is submitted by return in the password field, not by the button.
  ASSERT_ACTS(ui::type(*screen->passwordField(), ""));
  ASSERT_ACTS(ui::pressReturn(*screen->passwordField()));
  ASSERT_TRUE(app.runUntil([&] { return toastText().has_value(); }));
  EXPECT_EQ(toastText(), "该手机号已注册");
  EXPECT_EQ(navigation->topViewController(), screen);
  // A refused registration stores no token and leaves the screen where it was.
  EXPECT_FALSE(AppDataService::instance().token());
  EXPECT_TRUE(screen->rightButton()->isEnabled());
}

TEST_F(RegisterInformationViewControllerTest, TheAgreementLoadsOnlyTheBundledPage) {
  ASSERT_ACTS(ui::tap(*screen->termsButton()));
  app.runUntilIdle();
  auto rules = std::dynamic_pointer_cast<ServiceRuleViewController>(navigation->topViewController());
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->title(), "服务协议");
  EXPECT_EQ(rules->serviceWebView()->frame().size.height, 504) << "the tall screen";
  ASSERT_TRUE(app.runUntil([&] { return !rules->serviceWebView()->isLoading(); }));
  EXPECT_EQ(rules->serviceWebView()->pageTitle(), "维墨许可及服务协议");
  // The web view's request must be the page URL, and that URL must name the bundled agreement
  // file.
  EXPECT_EQ(rules->serviceWebView()->request()->url, rules->pageURL());
  EXPECT_NE(rules->pageURL().find("服务协议.html"), std::string::npos);
  EXPECT_FALSE(account_forms::spinner()->isShowing());

  // A web link leaves the app's page in place; any other address goes nowhere.
  for (const char* link : {"https://www.velmo.example/terms", "javascript:alert(1)", "file:///etc/passwd"}) {
    SCOPED_TRACE(link);
    rules->serviceWebView()->followLink(link);
    app.runUntilIdle();
    EXPECT_EQ(rules->serviceWebView()->request()->url, rules->pageURL());
    EXPECT_FALSE(rules->serviceWebView()->isLoading());
  }
}

}  // namespace
