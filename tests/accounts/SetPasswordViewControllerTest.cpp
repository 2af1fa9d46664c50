// The new-password step of recovery: its three checks written into the error line, the reset request as
// typed, the return to the last login screen on the stack with the pushed-message flag spent, and a refusal
// that keeps the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/LoginViewController.h"
#include "accounts/RegisterViewController.h"
#include "accounts/SetPasswordViewController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "shell/MessageDetailsViewController.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kResetMethod = "tarka.velmo.user.password.reset";

class SetPasswordViewControllerTest : public velmo_test::AccountScreenTest {
 protected:
  // The stack of a recovery: the login screen, the verification step, then this screen.
  void openFromLogin() {
    login = std::make_shared<LoginViewController>();
    push(login);
    push(std::make_shared<RegisterViewController>());
    screen = std::make_shared<SetPasswordViewController>();
    screen->setPhoneNumber("13800000000");
    push(screen);
  }
  void fill(const std::string& password, const std::string& confirmation) {
    screen->passwordField()->setText(password);
    screen->confirmPasswordField()->setText(confirmation);
  }
  void submit() {
    ASSERT_ACTS(ui::tap(*screen->rightButton()));
    app.runUntilIdle();
  }

  std::shared_ptr<LoginViewController> login;
  std::shared_ptr<SetPasswordViewController> screen;
};

TEST_F(SetPasswordViewControllerTest, TheFirstFailedCheckGoesIntoTheErrorLineAndNothingIsSent) {
  openFromLogin();
  EXPECT_EQ(screen->title(), "找回密码");
  EXPECT_EQ(screen->rightButton()->currentTitle(), "完成");
  EXPECT_TRUE(screen->errorMsgLabel()->isHidden());
  struct Case {
    const char* password;
    const char* confirmation;
    const char* error;
  };
  const Case cases[] = {
      {"", "", "*密码不能为空"},
      {"abcdef", "", "*密码不能为空"},
      {"", "abcdef", "*密码不能为空"},
      {"      ", "abcdef", "*密码不能为空"},
      {"abcde", "abcde", "*密码长度不能少于6位"},
      {" abcde ", " abcde ", "*密码长度不能少于6位"},
      {"abcdef", "abcde", "*密码长度不能少于6位"},
      {"一二三四五", "一二三四五", "*密码长度不能少于6位"},
      {"abcdef", "abcdefg", "*两次输入密码不一致"},
      {"abcdef", "ABCDEF", "*两次输入密码不一致"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.password + "' / '" + c.confirmation + "'");
    fill(c.password, c.confirmation);
    submit();
    EXPECT_FALSE(screen->errorMsgLabel()->isHidden());
    EXPECT_EQ(screen->errorMsgLabel()->text(), c.error);
    EXPECT_FALSE(account_forms::spinner()->isShowing());
    EXPECT_EQ(navigation->topViewController(), screen);
  }
  app.runUntil([] { return false; }, 50ms);
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(SetPasswordViewControllerTest, ASuccessSendsThePasswordAsTypedAndReturnsToTheLastLoginScreen) {
  answerRouter(routerSuccess().after(100ms));
  // A login opened from a pushed message left its flag; a second login screen lies deeper in the stack.
  push(std::make_shared<LoginViewController>());
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, MessageDetailsViewController::kLoginChannel);
  openFromLogin();
  login->phoneTextField()->setText("13800000000");
  // Blanks around the entries do not count for the comparison, but the first entry goes as typed.
  fill(" abc123", "abc123 ");
  submit();
  EXPECT_TRUE(screen->errorMsgLabel()->isHidden());
  EXPECT_TRUE(account_forms::spinner()->isShowing());
  EXPECT_EQ(account_forms::spinner()->labelText(), "正在重置密码...");
  EXPECT_FALSE(screen->rightButton()->isEnabled()) << "no second reset while one is under way";
  screen->onTapRightButton();
  waitForReply();
  settle();

  const auto calls = routerCalls(kResetMethod);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].formValue("userPhone"), "13800000000");
  EXPECT_EQ(calls[0].formValue("newPass"), " abc123");
  EXPECT_EQ(navigation->topViewController(), login);
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
  EXPECT_EQ(login->phoneTextField()->text(), "13800000000") << "the login form keeps what was typed";
  EXPECT_FALSE(defaults.boolForKey(MessageDetailsViewController::kLoginChannel));
  EXPECT_FALSE(toastText());
}

TEST_F(SetPasswordViewControllerTest, ARefusalIsAToastAndTheScreenStays) {
  answerRouter(routerFailure("该手机号尚未注册"));
  openFromLogin();
  fill("abcdef", "abcdef");
  submit();
  waitForReply();
  settle();
  EXPECT_EQ(toastText(), "该手机号尚未注册");
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_TRUE(screen->rightButton()->isEnabled()) << "the user may retry";
  submit();
  waitForReply();
  EXPECT_EQ(routerCalls(kResetMethod).size(), 2u);
}

TEST_F(SetPasswordViewControllerTest, ReturnMovesToTheConfirmationThenClosesTheKeyboard) {
  openFromLogin();
  ASSERT_TRUE(screen->passwordField()->becomeFirstResponder());
  EXPECT_TRUE(screen->textFieldShouldReturn(*screen->passwordField()));
  EXPECT_TRUE(screen->confirmPasswordField()->isFirstResponder());
  EXPECT_TRUE(screen->textFieldShouldReturn(*screen->confirmPasswordField()));
  EXPECT_FALSE(screen->confirmPasswordField()->isFirstResponder());
}

}  // namespace
