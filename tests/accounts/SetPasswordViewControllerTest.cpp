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
#include "accounts/ResetPasswordViewController.h"
#include "accounts/SetPasswordViewController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "shell/MessageDetailsViewController.h"

namespace {

using namespace std::chrono_literals;

// Requests are recorded per router method, so routerCalls with this name counts only password
// resets. The success test expects one of them and the refusal test two.
constexpr const char* kResetMethod = "tarka.velmo.user.password.reset";

// Entries that fail the new-password checks, with the first failure's text.
struct Check {
  const char* password;
  const char* confirmation;
  const char* error;
};
// The rows show the order of the checks. "abcdef" with an empty confirmation reports emptiness
// rather than length or mismatch, and "abcdef"/"abcde" reports length before mismatch. Blanks
// alone count as empty, and " abcde " trims to five characters. "一二三四五" fails the length check
// although its UTF-8 form is fifteen bytes, so characters are counted, not bytes. "ABCDEF" does
// not match "abcdef", so the comparison keeps case.
constexpr Check kChecks[] = {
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

class SetPasswordViewControllerTest : public velmo_test::AccountScreenTest {
 protected:
  // The stack of a recovery: the login screen, the verification step, then this screen.
  void openFromLogin() {
    // Kept in a field so the success test can check that the stack returns to this login screen
    // and that its form keeps its text.
    login = std::make_shared<LoginViewController>();
    push(login);
    push(std::make_shared<RegisterViewController>());
    screen = std::make_shared<SetPasswordViewController>();
    // The success test expects these same digits in the request's userPhone value.
    screen->setPhoneNumber("13800000000");
    push(screen);
  }
  void fill(const std::string& password, const std::string& confirmation) {
    // The text goes straight into both fields, and the checks read the fields only when the button
    // is tapped.
    screen->passwordField()->setText(password);
    screen->confirmPasswordField()->setText(confirmation);
  }
  void submit() {
    ASSERT_ACTS(ui::tap(*screen->rightButton()));
    // Running until idle means the checks, and any request they start, have happened before the
    // caller looks at the error line or the spinner.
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
  // Every row reuses one screen, so each row must overwrite the previous row's error text. After
  // each row the top is still this screen and the spinner is not showing.
  for (const Check& c : kChecks) {
    SCOPED_TRACE(std::string("'") + c.password + "' / '" + c.confirmation + "'");
    fill(c.password, c.confirmation);
    submit();
    EXPECT_FALSE(screen->errorMsgLabel()->isHidden());
    EXPECT_EQ(screen->errorMsgLabel()->text(), c.error);
    EXPECT_FALSE(account_forms::spinner()->isShowing());
    EXPECT_EQ(navigation->topViewController(), screen);
  }
  // Settling first lets any late work finish, so a zero request count shows that no row reached
  // the backend.
  EXPECT_TRUE(app.settle());
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(SetPasswordViewControllerTest, ASuccessSendsThePasswordAsTypedAndReturnsToTheLastLoginScreen) {
  // The reply waits 100 ms, which leaves room to see the spinner and the disabled button before it
  // arrives.
  answerRouter(routerSuccess().after(100ms));
  // A login opened from a pushed message left its flag; a second login screen lies deeper in the stack.
  push(std::make_shared<LoginViewController>());
  auto& defaults = platform::UserDefaults::standard();
  // The return after a success must clear this flag, as the last expectation checks.
  defaults.setBool(true, MessageDetailsViewController::kLoginChannel);
  // Popping back to `login` must leave three controllers. So the deeper login screen stays, and
  // only the verification step and this screen go.
  openFromLogin();
  login->phoneTextField()->setText("13800000000");
  // Blanks around the entries do not count for the comparison, but the first entry goes as typed.
  fill(" abc123", "abc123 ");
  submit();
  EXPECT_TRUE(screen->errorMsgLabel()->isHidden());
  EXPECT_TRUE(account_forms::spinner()->isShowing());
  EXPECT_EQ(account_forms::spinner()->labelText(), "正在重置密码...");
  EXPECT_FALSE(screen->rightButton()->isEnabled()) << "no second reset while one is under way";
  // This call goes straight to the handler, past the disabled button. The single recorded reset
  // below shows the handler itself does nothing more while a request is under way.
  screen->onTapRightButton();
  waitForReply();
  settle();

  const auto calls = routerCalls(kResetMethod);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].formValue("userPhone"), "13800000000");
  // The leading blank reaches the request, even though the confirmation "abc123 " matched only
  // once both were trimmed.
  EXPECT_EQ(calls[0].formValue("newPass"), " abc123");
  EXPECT_EQ(navigation->topViewController(), login);
  EXPECT_EQ(navigation->viewControllers().size(), 3u);
  EXPECT_EQ(login->phoneTextField()->text(), "13800000000") << "the login form keeps what was typed";
  EXPECT_FALSE(defaults.boolForKey(MessageDetailsViewController::kLoginChannel));
  EXPECT_FALSE(toastText());
}

TEST_F(SetPasswordViewControllerTest, ARefusalIsAToastAndTheScreenStays) {
  // The refusal's text comes back as the toast, word for word.
  answerRouter(routerFailure("该手机号尚未注册"));
  openFromLogin();
  fill("abcdef", "abcdef");
  submit();
  waitForReply();
  settle();
  EXPECT_EQ(toastText(), "该手机号尚未注册");
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_TRUE(screen->rightButton()->isEnabled()) << "the user may retry";
  // A second submit of the same entries sends again, so the reset count reaches two.
  submit();
  waitForReply();
  EXPECT_EQ(routerCalls(kResetMethod).size(), 2u);
}

TEST_F(SetPasswordViewControllerTest, ReturnMovesToTheConfirmationThenClosesTheKeyboard) {
  openFromLogin();
  ASSERT_TRUE(screen->passwordField()->becomeFirstResponder());
  // Return on the first field returns true and hands focus to the confirmation; Return on the
  // confirmation ends the editing.
  EXPECT_TRUE(screen->textFieldShouldReturn(*screen->passwordField()));
  EXPECT_TRUE(screen->confirmPasswordField()->isFirstResponder());
  EXPECT_TRUE(screen->textFieldShouldReturn(*screen->confirmPasswordField()));
  EXPECT_FALSE(screen->confirmPasswordField()->isFirstResponder());
}

// Both new-password forms lift themselves on the 640 by 960 screen while the confirmation is edited, where the
// keyboard would cover it, and come back down when its editing ends; elsewhere nothing moves.
TEST_F(SetPasswordViewControllerTest, OnTheSmallScreenTheFormsRiseWhileTheConfirmationIsEdited) {
  openFromLogin();
  auto other = std::make_shared<ResetPasswordViewController>();
  push(other);
  struct Screen {
    const char* name;
    platform::DeviceSize points;
    platform::DeviceSize mode;
    double lift;
  };
  struct Form {
    const char* name;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::TextField> password;
    std::shared_ptr<ui::TextField> confirmation;
  };
  // The reset form is on top of the stack, so it is tried first. Popping it after its cases
  // uncovers the recovery screen for the second form.
  const Form forms[] = {{"reset", other, other->passwordField(), other->confirmPasswordField()},
                        {"recovery", screen, screen->passwordField(), screen->confirmPasswordField()}};
  for (const Form& form : forms) {
    for (const Screen& c :
         {Screen{"640x960", {320, 480}, {640, 960}, 100}, Screen{"640x1136", {320, 568}, {640, 1136}, 0}}) {
      SCOPED_TRACE(std::string(form.name) + " " + c.name);
      platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
        p.screenBounds = c.points;
        p.screenMode = c.mode;
      });
      // The resting position is measured after each profile change, so the lift is relative to
      // where the form rests on that screen.
      const double resting = form.screen->view()->frame().y();
      ASSERT_ACTS(ui::type(*form.password, "x"));
      // Advancing the clock by a second lets any rise or fall finish before the frame is read.
      app.advance(1s);
      EXPECT_EQ(form.screen->view()->frame().y(), resting) << "the first field moves nothing";
      ASSERT_ACTS(ui::type(*form.confirmation, "x"));
      app.advance(1s);
      EXPECT_EQ(form.screen->view()->frame().y(), resting - c.lift);
      ASSERT_TRUE(form.confirmation->resignFirstResponder());
      app.advance(1s);
      EXPECT_EQ(form.screen->view()->frame().y(), resting);
    }
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

// The form no screen opens: the same checks into its own error line, fields lit while edited, nothing sent.
TEST_F(SetPasswordViewControllerTest, TheOtherNewPasswordFormChecksTheSameWayAndSendsNothing) {
  auto form = std::make_shared<ResetPasswordViewController>();
  push(form);
  EXPECT_EQ(form->title(), "设置密码");
  EXPECT_TRUE(form->errorMsgLabel()->isHidden());
  // These are the same rows as on the recovery screen. Here the error line is read right after the
  // tap, without letting the app run.
  for (const Check& c : kChecks) {
    SCOPED_TRACE(std::string("'") + c.password + "' / '" + c.confirmation + "'");
    form->passwordField()->setText(c.password);
    form->confirmPasswordField()->setText(c.confirmation);
    ASSERT_ACTS(ui::tap(*form->submitButton()));
    EXPECT_FALSE(form->errorMsgLabel()->isHidden());
    EXPECT_EQ(form->errorMsgLabel()->text(), c.error);
  }
  // " abcdef" and "abcdef " match once trimmed, so the error line hides; still, the last
  // expectation finds no request.
  form->passwordField()->setText(" abcdef");
  form->confirmPasswordField()->setText("abcdef ");
  ASSERT_ACTS(ui::tap(*form->submitButton()));
  EXPECT_TRUE(form->errorMsgLabel()->isHidden()) << "compared once trimmed";

  // The helper gives an empty name when no image is set, so a missing background fails the
  // comparison instead of dereferencing null.
  auto image = [](const std::shared_ptr<ui::ImageView>& view) { return view->image() ? view->image()->name() : ""; };
  EXPECT_EQ(image(form->passwordBackground()), "inputbox");
  // The edited field's background takes the "_c" image while the other keeps the plain one. Moving
  // focus with Return swaps the two.
  ASSERT_ACTS(ui::type(*form->passwordField(), "a"));
  EXPECT_EQ(image(form->passwordBackground()), "inputbox_c");
  EXPECT_EQ(image(form->confirmPasswordBackground()), "inputbox");
  EXPECT_TRUE(form->textFieldShouldReturn(*form->passwordField()));
  EXPECT_TRUE(form->confirmPasswordField()->isFirstResponder());
  EXPECT_EQ(image(form->passwordBackground()), "inputbox");
  EXPECT_EQ(image(form->confirmPasswordBackground()), "inputbox_c");
  // The submit ends editing in the confirmation, and its background returns to the plain image.
  ASSERT_ACTS(ui::tap(*form->submitButton()));
  EXPECT_FALSE(form->confirmPasswordField()->isFirstResponder()) << "the submit ends the editing";
  EXPECT_EQ(image(form->confirmPasswordBackground()), "inputbox");
  app.runUntilIdle();
  // Even after entries that pass the checks, this form has made no request.
  EXPECT_EQ(backend.requestCount(), 0u);
}

}  // namespace
