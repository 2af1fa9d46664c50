// What the code flows answer the phone, and what the account service's own calls do: no answer carries the code it
// sent or took, for either flow, by text or voice, of either service; the account service's new password is set only
// after the phone's accepted code, and its profile call is a profile update under a login, as their twins are.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/json/Json.h"
#include "support/FieldPosts.h"
#include "support/TestProcess.h"

using platform::Json;
using velmo_test::routerRefusal;

namespace {

class PhoneOwnCodesTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // The phone's router call: its whole reply.
  Json phone(const char* method, const Json& fields, const std::string& token = {}) {
    return velmo_test::phoneRouterReply(app, server, method, fields, token);
  }
  std::string said(const char* method, const Json& fields, const std::string& token = {}) {
    return routerRefusal(phone(method, fields, token));
  }

  devserver::DevServer server;
};

// Every call of the code flows as the phone makes it, each code drawn by chance: the reply, whole, never holds the
// code the phone was sent, whether it asked, answered or used it.
TEST_F(PhoneOwnCodesTest, NoAnswerOfTheCodeFlowsCarriesTheCode) {
  const std::string number = "13900000031";
  struct Ask {
    const char* send;
    Json sendFields;
    const char* check;
    const char* type;
  };
  // Each row a minute after the last: a number gets a code of a flow once a minute.
  const std::vector<Ask> asks = {
      {"tarka.velmo.sms.code.send",
       {{"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}},
       "tarka.velmo.sms.code.validate",
       "1"},
      {"tarka.velmo.sms.code.send",
       {{"type", "1"}, {"areaNo", "86"}, {"verifyType", "1"}},
       "tarka.velmo.sms.code.validate",
       "1"},
      {"tarka.user.velmo.usercode.find", {{"type", "1"}}, "tarka.user.velmo.verify", "1"},
      {"tarka.velmo.sms.code.send",
       {{"type", "2"}, {"areaNo", "86"}, {"verifyType", "0"}},
       "tarka.velmo.sms.code.validate",
       "2"},
      {"tarka.velmo.sms.code.send",
       {{"type", "2"}, {"areaNo", "86"}, {"verifyType", "1"}},
       "tarka.velmo.sms.code.validate",
       "2"},
      {"tarka.user.velmo.usercode.find", {{"type", "2"}}, "tarka.user.velmo.verify", "2"},
  };
  std::vector<std::string> replies;
  for (size_t i = 0; i < asks.size(); ++i) {
    const Ask& ask = asks[i];
    SCOPED_TRACE(std::string(ask.send) + " type " + ask.type);
    app.advance(std::chrono::minutes(1));
    Json fields = ask.sendFields;
    fields["userPhone"] = number;
    const Json sent = phone(ask.send, fields);
    ASSERT_EQ(routerRefusal(sent), "");
    const std::string code = velmo_test::codeOnThePhone();
    ASSERT_EQ(code.size(), 6u);
    const Json checked = phone(ask.check, {{"userPhone", number}, {"type", ask.type}, {"code", code}});
    ASSERT_EQ(routerRefusal(checked), "");
    // What the accepted code allows: the registration (the first time), or a new password.
    const Json used =
        std::string(ask.type) == "1"
            ? phone("tarka.velmo.user.register", {{"phone", number}, {"pwd", "secret1"}, {"nickName", "本人"}})
            : phone(i % 2 ? "tarka.user.velmo.setpw.update" : "tarka.velmo.user.password.reset",
                    {{"userPhone", number}, {"newPass", "secret" + std::to_string(i)}});
    EXPECT_EQ(routerRefusal(used), "");
    for (const Json* reply : {&sent, &checked, &used}) {
      const std::string text = reply->dump();
      EXPECT_EQ(text.find(code), std::string::npos) << text;
    }
  }
}

// The account service's new password: refused "请先验证手机号" without an accepted code of the number's new password,
// set once the phone's code is accepted, which it spends; the old password is refused then. Its profile call: refused
// "请先登录" without a login, and with one the account's profile as the profile update keeps it. Both had answered
// success and changed nothing.
TEST_F(PhoneOwnCodesTest, TheAccountServicesCallsDoWhatTheyAnswerUnderTheirTwinsProofs) {
  const std::string number = "13900000032";
  ASSERT_EQ(said("tarka.velmo.sms.code.send", {{"userPhone", number}, {"type", "1"}, {"areaNo", "86"}}), "");
  ASSERT_EQ(said("tarka.velmo.sms.code.validate",
                 {{"userPhone", number}, {"type", "1"}, {"code", velmo_test::codeOnThePhone()}}),
            "");
  ASSERT_EQ(said("tarka.velmo.user.register", {{"phone", number}, {"pwd", "secret1"}, {"nickName", "本人"}}), "");

  const Json setpw = {{"userPhone", number}, {"newPass", "secret2"}};
  EXPECT_EQ(said("tarka.user.velmo.setpw.update", setpw), "请先验证手机号");
  app.advance(std::chrono::minutes(1));
  ASSERT_EQ(said("tarka.user.velmo.usercode.find", {{"userPhone", number}, {"type", "1"}}), "")
      << "a registration's code proves no new password";
  ASSERT_EQ(
      said("tarka.user.velmo.verify", {{"userPhone", number}, {"type", "1"}, {"code", velmo_test::codeOnThePhone()}}),
      "");
  EXPECT_EQ(said("tarka.user.velmo.setpw.update", setpw), "请先验证手机号");
  ASSERT_EQ(said("tarka.user.velmo.usercode.find", {{"userPhone", number}, {"type", "2"}}), "");
  ASSERT_EQ(
      said("tarka.user.velmo.verify", {{"userPhone", number}, {"type", "2"}, {"code", velmo_test::codeOnThePhone()}}),
      "");
  const Json reply = phone("tarka.user.velmo.setpw.update", setpw);
  EXPECT_EQ(routerRefusal(reply), "");
  EXPECT_TRUE(reply.contains("sellerInfoList")) << reply.dump();
  EXPECT_EQ(said("tarka.user.velmo.setpw.update", {{"userPhone", number}, {"newPass", "secret3"}}), "请先验证手机号")
      << "the code is spent";
  EXPECT_EQ(said("tarka.velmo.user.login", {{"phone", number}, {"password", "secret1"}}), "手机号或密码错误");
  const std::string token =
      phone("tarka.velmo.user.login", {{"phone", number}, {"password", "secret2"}}).value("token", "");
  ASSERT_FALSE(token.empty());

  const Json profile = {{"nickName", "改名"}, {"introduction", "新的签名"}};
  EXPECT_EQ(said("tarka.user.velmo.update", profile), "请先登录");
  EXPECT_EQ(said("tarka.user.velmo.update", profile, "not-a-login"), "请先登录");
  EXPECT_EQ(said("tarka.user.velmo.update", profile, token), "");
  const Json shown = phone("tarka.velmo.user.info.get", Json::object(), token).value("userInfo", Json::object());
  EXPECT_EQ(shown.value("nickName", ""), "改名");
  EXPECT_EQ(shown.value("introduction", ""), "新的签名");
}

}  // namespace

namespace {

// A second phone on the machine (a Process of its own, whose app is pointed at the server) is not the server's phone:
// its app's requests carry no mark of the server's, and its code requests are refused as any other client's; the
// server's own phone then asks for the same number's code at once.
TEST_F(PhoneOwnCodesTest, AnotherPhonesAppIsAnotherClient) {
  const Json ask = {{"userPhone", "13900000033"}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}};
  {
    velmo_test::TestProcess otherPhone;
    auto in = otherPhone.enter();
    EXPECT_EQ(routerRefusal(velmo_test::phoneRouterReply(otherPhone, server, "tarka.velmo.sms.code.send", ask)),
              "仅限本机应用获取验证码、注册或重置密码");
  }
  EXPECT_EQ(said("tarka.velmo.sms.code.send", ask), "");
  EXPECT_EQ(velmo_test::codeOnThePhone().size(), 6u);
}

}  // namespace
