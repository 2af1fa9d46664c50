// Verification codes as the answers they take: each is six digits of chance that only the phone is sent, a number
// gets a new one at most once a minute and five wrong answers spend it, so answers of "1234", an earlier code or
// guesses register no number, take over no person's number and set no person's password, and the person's password
// still logs in. The calls are the phone's own, through the app's network layer: no other client is let ask or
// answer a code at all (PhoneOwnCodesTest).

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/device/TextMessageInbox.h"
#include "platform/json/Json.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

class CodeGuessTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // The refusal's words of a router call the phone makes as the app signs it; empty for a success.
  std::string ask(const char* method, const Json& fields) {
    const Json reply = velmo_test::phoneRouterReply(app, server, method, fields);
    if (reply.value("successCount", "") == "1") return "";
    const Json& errors = reply.contains("errInfoList") ? reply["errInfoList"] : Json::array();
    return errors.is_array() && !errors.empty() ? errors[0].value("errorDes", "?") : "(no reply)";
  }
  std::string sendCode(const std::string& phone, const char* type) {
    return ask("tarka.velmo.sms.code.send", {{"userPhone", phone}, {"type", type}, {"areaNo", "86"}});
  }
  std::string check(const std::string& phone, const char* type, const std::string& code) {
    return ask("tarka.velmo.sms.code.validate", {{"userPhone", phone}, {"type", type}, {"code", code}});
  }
  std::string registerAs(const std::string& phone, const char* password) {
    return ask("tarka.velmo.user.register", {{"phone", phone}, {"pwd", password}, {"nickName", "来者"}});
  }
  std::string reset(const std::string& phone, const char* password) {
    return ask("tarka.velmo.user.password.reset", {{"userPhone", phone}, {"newPass", password}});
  }
  bool logsIn(const std::string& phone, const char* password) {
    return ask("tarka.velmo.user.login", {{"phone", phone}, {"password", password}}).empty();
  }
  void clockAt(long seconds) {
    app.advance(std::chrono::seconds(seconds - now));
    now = seconds;
  }

  devserver::DevServer server;
  long now = 0;
};

// Answers that are not the code the phone was sent: the old fixed code, a code sent before, and guesses.
TEST_F(CodeGuessTest, NoAnswerButThePhonesCodeRegistersReRegistersOrResetsANumber) {
  const std::string person = "13900000001";
  const std::string newcomer = "13900000002";
  // A person registers with the code the phone shows.
  ASSERT_EQ(sendCode(person, "1"), "");
  const std::string personsCode = velmo_test::codeOnThePhone();
  ASSERT_EQ(personsCode.size(), 6u);
  ASSERT_EQ(check(person, "1", personsCode), "");
  ASSERT_EQ(registerAs(person, "person-pass"), "");

  clockAt(60);
  const std::string previous = personsCode;
  for (const auto& [phone, type] : {std::pair{newcomer, "1"}, std::pair{person, "1"}, std::pair{person, "2"}}) {
    SCOPED_TRACE(phone + " type " + type);
    ASSERT_EQ(sendCode(phone, type), "");
    const std::string sent = velmo_test::codeOnThePhone();
    std::set<std::string> wrong = {"1234", "123456", "000000", previous};
    wrong.erase(sent);
    for (const auto& answer : wrong) EXPECT_NE(check(phone, type, answer), "") << answer;
    EXPECT_EQ(registerAs(phone, "taken-pass"), "请先验证手机号");
    EXPECT_EQ(reset(phone, "taken-pass"), phone == person ? "请先验证手机号" : "该手机号尚未注册");
  }
  EXPECT_TRUE(logsIn(person, "person-pass"));
  EXPECT_FALSE(logsIn(person, "taken-pass"));
  EXPECT_FALSE(logsIn(newcomer, "taken-pass"));
}

// Five wrong answers spend a code: the right one after them is refused, and after four it is still taken. A number
// gets its next code a minute after the last, not a moment sooner.
TEST_F(CodeGuessTest, FiveWrongAnswersSpendACodeAndANumberGetsACodeAMinute) {
  const std::string four = "13900000011";
  const std::string five = "13900000012";
  ASSERT_EQ(sendCode(four, "1"), "");
  const std::string fourCode = velmo_test::codeOnThePhone();
  ASSERT_EQ(sendCode(five, "1"), "");
  const std::string fiveCode = velmo_test::codeOnThePhone();
  const auto wrongFor = [](const std::string& code) { return code == "999999" ? std::string("999998") : "999999"; };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(check(four, "1", wrongFor(fourCode)), "验证码错误");
    EXPECT_EQ(check(five, "1", wrongFor(fiveCode)), "验证码错误");
  }
  EXPECT_EQ(check(five, "1", wrongFor(fiveCode)), "验证码已失效，请重新获取") << "the fifth wrong answer";
  EXPECT_EQ(check(five, "1", fiveCode), "验证码已失效，请重新获取") << "the right code after five wrong";
  EXPECT_EQ(check(four, "1", fourCode), "") << "the right code after four wrong";
  EXPECT_EQ(check(four, "1", fourCode), "验证码已失效，请重新获取") << "a code is taken once";

  const auto messages = platform::TextMessageInbox::shared().messages().size();
  clockAt(59);
  EXPECT_EQ(sendCode(five, "1"), "验证码已发送，请一分钟后再试") << "59 s after the last";
  app.runUntilIdle();
  EXPECT_EQ(platform::TextMessageInbox::shared().messages().size(), messages) << "no message for a refused code";
  EXPECT_EQ(sendCode(five, "2"), "该手机号尚未注册");
  clockAt(60);
  ASSERT_EQ(sendCode(five, "1"), "") << "a minute after the last";
  const std::string again = velmo_test::codeOnThePhone();
  EXPECT_EQ(check(five, "1", again), "");
  EXPECT_EQ(registerAs(five, "five-pass"), "");
  EXPECT_TRUE(logsIn(five, "five-pass"));
}

// The account service's own pair of calls draws and checks its codes the same way: "1234" is no code.
TEST_F(CodeGuessTest, TheAccountServicesVerifyTakesOnlyTheCodeThePhoneWasSent) {
  const std::string phone = "13900000021";
  const Json verify = {{"userPhone", phone}, {"type", "1"}, {"code", "1234"}};
  EXPECT_EQ(ask("tarka.user.velmo.verify", verify), "验证码错误") << "no code was sent";
  ASSERT_EQ(ask("tarka.user.velmo.usercode.find", {{"userPhone", phone}, {"type", "1"}}), "");
  const std::string sent = velmo_test::codeOnThePhone();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(ask("tarka.user.velmo.verify", verify), "验证码错误") << "sent " << sent;
  EXPECT_EQ(ask("tarka.user.velmo.verify", {{"userPhone", phone}, {"type", "1"}, {"code", sent}}), "");
}

// Codes are drawn, not counted or repeated: a hundred numbers' codes are six digits, nearly all different.
TEST_F(CodeGuessTest, EachCodeIsSixDigitsOfChance) {
  std::set<std::string> codes;
  for (int i = 0; i < 100; ++i) {
    const std::string phone = "1370000" + std::to_string(1000 + i);
    ASSERT_EQ(sendCode(phone, "1"), "");
    const std::string code = velmo_test::codeOnThePhone();
    ASSERT_EQ(code.size(), 6u);
    ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    codes.insert(code);
  }
  // A hundred draws of a million repeat one with a chance of 0.5 %; three or more repeats, practically never.
  EXPECT_GE(codes.size(), 97u);
}

}  // namespace
