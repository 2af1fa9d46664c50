// The login screen as a person uses it: its four checks, the login request, what a success keeps and
// announces (in order, on the manual clock), what a failure leaves, and where its buttons lead.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/LoginViewController.h"
#include "accounts/RegisterViewController.h"
#include "core/session/AppDataService.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/UserInfo.h"
#include "platform/device/Device.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "views/ScreenRegistry.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::Reply;

// Every login request is counted and read under this router method name.
constexpr const char* kLoginMethod = "tarka.velmo.user.login";
// A successful login body: a token, a user id and a stored profile row. The tests below check that
// each part lands in the session, the user store and the chat client.
const std::string kProfile = R"("token":"tk-7","userId":"u-7","dbUserInfo":{"userId":"u-7","phone":"13800000000",
    "nickName":"小维","gender":"1"})";

class LoginViewControllerTest : public velmo_test::AccountScreenTest {
 protected:
  // A fresh login screen is pushed for each test. Later tests push a second login screen over it
  // and expect to come back to this one.
  LoginViewControllerTest() {
    screen = std::make_shared<LoginViewController>();
    push(screen);
  }

  void fill(const std::string& phone, const std::string& password) {
    screen->phoneTextField()->setText(phone);
    screen->passwordTextField()->setText(password);
  }
  // runUntilIdle lets the synchronous checks, the alerts and the start of any request happen
  // before the caller looks.
  void submit() {
    ASSERT_ACTS(ui::tap(*screen->loginButton()));
    app.runUntilIdle();
  }

  std::shared_ptr<LoginViewController> screen;
};

TEST_F(LoginViewControllerTest, ShowsItsFormUnderItsTitle) {
  EXPECT_EQ(screen->title(), "用户登录");
  ASSERT_TRUE(screen->rightButton());
  EXPECT_EQ(screen->rightButton()->currentTitle(), "注册");
  EXPECT_EQ(screen->phoneImageView()->cornerRadius(), 21);
  EXPECT_EQ(screen->passwordImageView()->cornerRadius(), 21);
  EXPECT_TRUE(screen->passwordTextField()->isSecureTextEntry());
  EXPECT_FALSE(screen->shouldJoinGroupChat());
  // The libraries below make it by name: they get this screen, not a stand-in.
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(ScreenRegistry::shared().make("LoginViewController")));
}

// Checks run in this order: phone empty, phone pattern, password empty, password length. Only the
// first failure alerts, so a form with both fields empty reports the phone. Blank-only fields
// count as empty, and the length is taken after trimming, so " 12345 " counts as five and is
// refused.
TEST_F(LoginViewControllerTest, TheFirstFailedCheckIsAnAlertAndNothingIsSent) {
  struct Case {
    const char* phone;
    const char* password;
    const char* alert;
  };
  // Prefixes 148, 154 and 171 are refused, as are numbers of 10 or 12 digits.
  const Case cases[] = {
      {"", "velmo2026", "请输入手机号"},
      {"   ", "velmo2026", "请输入手机号"},
      {"", "", "请输入手机号"},
      // The number is checked as typed: blanks around it make it wrong.
      {" 13800000000", "velmo2026", "请输入正确的手机号"},
      {"13800000000 ", "velmo2026", "请输入正确的手机号"},
      {"14800000000", "velmo2026", "请输入正确的手机号"},
      {"15400000000", "velmo2026", "请输入正确的手机号"},
      {"17100000000", "velmo2026", "请输入正确的手机号"},
      {"1380000000", "velmo2026", "请输入正确的手机号"},
      {"138000000000", "velmo2026", "请输入正确的手机号"},
      {"13800000000", "", "请输入密码"},
      {"13800000000", "      ", "请输入密码"},
      {"13800000000", "12345", "密码长度不能少于6位"},
      {"13800000000", " 12345 ", "密码长度不能少于6位"},
      {"13800000000", "一二三四五", "密码长度不能少于6位"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("phone '") + c.phone + "' password '" + c.password + "'");
    fill(c.phone, c.password);
    submit();
    EXPECT_EQ(takeAlert(), c.alert);
    EXPECT_FALSE(account_forms::spinner()->isShowing()) << "no HUD for a refused form";
    EXPECT_TRUE(screen->loginButton()->isEnabled());
  }
  // After all the refusals, the backend has received nothing at all.
  EXPECT_TRUE(app.settle());
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(LoginViewControllerTest, NumbersOfEveryAllowedPrefixAreSentAsTyped) {
  answerRouter(routerFailure("手机号或密码错误"));
  // Prefixes 147, 170, 180 and 139 pass the pattern. Each is answered with a failure, so the
  // screen is ready again for the next number.
  const char* accepted[] = {"14700000000", "17000000000", "18000000000", "13912345678"};
  for (const char* phone : accepted) {
    SCOPED_TRACE(phone);
    // Blanks around the password do not count towards its length, but are sent.
    fill(phone, " abc123 ");
    submit();
    EXPECT_FALSE(takeAlert());
    waitForReply();
  }
  const auto calls = routerCalls(kLoginMethod);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].formValue("phone"), "14700000000");
  EXPECT_EQ(calls[3].formValue("phone"), "13912345678");
  // The password goes out with its blanks intact, even though they did not count towards the six
  // characters.
  EXPECT_EQ(calls[3].formValue("password"), " abc123 ");
}

TEST_F(LoginViewControllerTest, ASuccessKeepsTheSessionProfileAndChatClient) {
  // The reply waits 100 ms so the HUD, the disabled button and a repeated request can be checked
  // while it is outstanding.
  answerRouter(routerSuccess(kProfile).after(100ms));
  fill("13800000000", " velmo2026");
  submit();

  // While the request runs the HUD covers the window and the button takes no second tap.
  auto spinner = account_forms::spinner();
  EXPECT_TRUE(spinner->isShowing());
  EXPECT_EQ(spinner->labelText(), "正在登录");
  EXPECT_FALSE(screen->loginButton()->isEnabled());
  // A tap on the disabled button does not act. A direct call to the handler adds no request
  // either, as the count below shows.
  EXPECT_FALSE(ui::tap(*screen->loginButton()).ok);
  screen->loginButtonClicked();
  waitForReply();
  EXPECT_EQ(routerCalls(kLoginMethod).size(), 1u) << "one login however often it is asked for";

  auto& session = AppDataService::instance();
  EXPECT_TRUE(session.isLogin());
  EXPECT_EQ(session.token(), "tk-7");
  // The session keeps the typed phone as its user name.
  EXPECT_EQ(session.userName(), "13800000000");
  EXPECT_EQ(session.password(), " velmo2026") << "the password as typed and sent";
  ASSERT_TRUE(session.userInfo());
  EXPECT_EQ(session.userInfo()->nickName, "小维");
  auto stored = UserDataHelper::instance().findUserById("u-7");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get(UserInfo::nickName), "小维");
  // The chat client is opened once, with the logged-in user's id.
  EXPECT_EQ(messaging.calls, std::vector<std::string>{"open u-7"});
  EXPECT_TRUE(ui::findByText("登录成功", screen->view().get()));
}

TEST_F(LoginViewControllerTest, AfterTheSuccessHudTheAppHearsOfItThenTheScreenCloses) {
  struct Case {
    bool joinGroupChat;
    std::vector<std::string> heard;
  };
  // Nothing is announced until 700 ms after the reply. At 690 ms the list is empty and the login
  // screen is on top; by 700 ms the account notification has fired with the screen still there.
  // The join notification comes only when asked for, after the screen is gone. Within another
  // second the stack is back to the fixture's own screen.
  const Case cases[] = {
      {false, {"account YES, login on top"}},
      {true, {"account YES, login on top", "join, login gone"}},
  };
  answerRouter(routerSuccess(kProfile));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joinGroupChat ? "join asked for" : "no join");
    auto login = std::make_shared<LoginViewController>();
    login->setShouldJoinGroupChat(c.joinGroupChat);
    push(login);
    std::vector<std::string> heard;
    // Each observer records, along with its notification, whether the login screen was still on
    // top. This fixes the order of each announcement against the pop.
    auto onTop = [&] { return navigation->topViewController() == login ? "login on top" : "login gone"; };
    auto& center = platform::NotificationCenter::defaultCenter();
    auto account = center.addObserver(kAccountStatusChangedNotification, [&](const platform::Notification& n) {
      heard.push_back(std::string("account ") + (n.boolObject() ? "YES" : "NO") + ", " + onTop());
    });
    auto join = center.addObserver(kJoinGroupChatNotification, [&](const platform::Notification& n) {
      heard.push_back(std::string("join") + (n.hasObject() ? " with object" : "") + ", " + onTop());
    });

    login->phoneTextField()->setText("13800000000");
    login->passwordTextField()->setText("velmo2026");
    ASSERT_ACTS(ui::tap(*login->loginButton()));
    waitForReply();
    EXPECT_TRUE(heard.empty()) << "nothing before the success HUD has shown";
    app.advance(690ms);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(navigation->topViewController(), login);
    app.advance(10ms);
    EXPECT_EQ(heard, c.heard);
    app.advance(1s);
    EXPECT_EQ(navigation->topViewController(), screen) << "back to the screen that pushed it";
  }
}

TEST_F(LoginViewControllerTest, AFailureToastsAndLeavesTheFormAndTheOldSessionAsTheyWere) {
  struct Case {
    const char* what;
    Reply reply;
    const char* toast;  // null: the system's description of the failed exchange
  };
  // Server messages are toasted as given. An empty message, or a reply without a usable token,
  // falls back to the generic failure text, and a failed transfer shows the system's own
  // description.
  const Case cases[] = {
      {"server's message", routerFailure("手机号或密码错误"), "手机号或密码错误"},
      {"empty message", routerFailure(""), "登录失败"},
      {"no login record", Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[]})"), "登录失败"},
      {"no token", routerSuccess(R"("userId":"u-7","dbUserInfo":{"userId":"u-7"})"), "登录失败"},
      {"empty token", routerSuccess(R"("token":"","userId":"u-7","dbUserInfo":{"userId":"u-7"})"), "登录失败"},
      {"unreadable reply", Reply::text("<html>bad gateway</html>", 200), nullptr},
      {"dropped connection", Reply::dropped(), nullptr},
  };
  auto& session = AppDataService::instance();
  // These values are committed before the loop, and no failed login may overwrite them.
  session.setToken("old-token");
  session.setUserName("13900000000");
  session.commitData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answerRouter(c.reply);
    fill("13800000000", "velmo2026");
    submit();
    waitForReply();
    const auto toast = toastText();
    ASSERT_TRUE(toast);
    if (c.toast) {
      EXPECT_EQ(*toast, c.toast);
    } else {
      EXPECT_FALSE(toast->empty());
      EXPECT_NE(*toast, "登录失败") << "the transfer's own description";
    }
    EXPECT_EQ(screen->phoneTextField()->text(), "13800000000");
    EXPECT_EQ(screen->passwordTextField()->text(), "velmo2026");
    EXPECT_TRUE(screen->loginButton()->isEnabled()) << "the person may try again";
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_FALSE(session.isLogin());
    EXPECT_EQ(session.token(), "old-token");
    EXPECT_EQ(session.userName(), "13900000000");
    EXPECT_TRUE(messaging.calls.empty());
    // Three seconds let the toast go away before the next case reads its own.
    app.advance(3s);
  }
}

TEST_F(LoginViewControllerTest, TheLoginIsNotQueuedBehindTheAppsOwnRefreshes) {
  // With the app's own refresh requests held at the backend, the login must still go out, complete
  // and leave its token in the session.
  const auto refreshes = holdTheBackend();
  answerRouter(routerSuccess(kProfile));
  fill("13800000000", "velmo2026");
  submit();
  waitForReply();
  EXPECT_EQ(routerCalls(kLoginMethod).size(), 1u);
  EXPECT_EQ(AppDataService::instance().token(), "tk-7");
}

TEST_F(LoginViewControllerTest, ReturnSubmitsFromThePasswordFieldOnly) {
  answerRouter(routerFailure("手机号或密码错误"));
  // A newline in the phone field submits nothing and raises no alert. The newline in the password
  // field submits the form.
  ASSERT_ACTS(ui::type(*screen->phoneTextField(), "13800000000\n"));
  app.runUntilIdle();
  EXPECT_FALSE(takeAlert()) << "return in the phone field checks nothing";
  ASSERT_ACTS(ui::type(*screen->passwordTextField(), "velmo2026\n"));
  waitForReply();
  EXPECT_EQ(routerCalls(kLoginMethod).size(), 1u);
}

TEST_F(LoginViewControllerTest, RegistrationAndRecoveryOpenTheVerificationStep) {
  struct Case {
    const char* button;
    long type;
    const char* title;
  };
  // Both buttons push the verification screen, which differs only in its type and title. Each
  // pushed screen is popped without animation, so the next button is tapped on the login screen.
  for (const Case& c : {Case{"注册", RegisterViewController::kTypeRegister, "注册账号"},
                        Case{"忘记密码?", RegisterViewController::kTypeRecovery, "找回密码"}}) {
    SCOPED_TRACE(c.button);
    ASSERT_ACTS(ui::tapText(c.button));
    app.advance(1s);
    auto next = std::dynamic_pointer_cast<RegisterViewController>(navigation->topViewController());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type(), c.type);
    EXPECT_EQ(next->title(), c.title);
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

TEST_F(LoginViewControllerTest, OnTheSmallScreenTheFormRisesWhileThePasswordIsEdited) {
  struct Case {
    const char* screenName;
    platform::DeviceSize points;
    platform::DeviceSize mode;
    double lift;
  };
  // On the 480-point-tall screen, the whole view rises 80 points while the password is edited. On
  // the 568-point screen it does not move, and the phone field never lifts it.
  for (const Case& c : {Case{"640x960", {320, 480}, {640, 960}, 80}, Case{"640x1136", {320, 568}, {640, 1136}, 0}}) {
    SCOPED_TRACE(c.screenName);
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.screenBounds = c.points;
      p.screenMode = c.mode;
    });
    const double resting = screen->view()->frame().y();
    ASSERT_ACTS(ui::type(*screen->phoneTextField(), "1"));
    app.advance(1s);
    EXPECT_EQ(screen->view()->frame().y(), resting) << "the phone field moves nothing";
    ASSERT_ACTS(ui::type(*screen->passwordTextField(), "x"));
    app.advance(1s);
    EXPECT_EQ(screen->view()->frame().y(), resting - c.lift);
    // A touch on the background, where the keyboard leaves it bare, ends the editing and the form comes back down.
    ASSERT_ACTS(ui::tapAt(*screen->view(), {160, 260}));
    app.advance(1s);
    EXPECT_FALSE(screen->passwordTextField()->isFirstResponder());
    EXPECT_EQ(screen->view()->frame().y(), resting);
  }
}

}  // namespace
