// The development server inside `velmo` knows its own phone from every other client: another process of the machine,
// a plain HTTP client here without the phone's mark, asking and answering codes, polling registration and the new
// password, or guessing passwords beside the person's flow through `velmo`, gets nothing of what the person's code
// proves and wears nothing of the person's down; with a run's fixed code, a script registers over HTTP as before.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProgramFixture.h"
#include "core/network/InterfaceManager.h"
#include "platform/device/TextMessageInbox.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

using platform::Json;

const std::string kOnlyThePhone = "仅限本机应用获取验证码、注册或重置密码";
const std::string kPerson = "13900000001";

class ProgramOwnPhoneTest : public velmo_test::ProgramFixture {
 protected:
  ProgramOwnPhoneTest() { seenTheGuide(); }

  // A router call signed as the app signs it, from another process: the refusal's words, empty for a success.
  std::string elsewhere(const char* method, const Json& fields) {
    Json signedFields;
    {
      platform::Process::Scope in(program->process());
      signedFields = velmo_test::routerFields(method, fields);
    }
    httplib::Client client("127.0.0.1", program->serverPort());
    const auto answer =
        velmo_test::postFields(client, "/forward/api/rest/router", signedFields, velmo_test::Body::Form);
    const auto reply = answer ? platform::parseJson(answer->body) : std::nullopt;
    if (!reply || !reply->is_object()) return "(no reply)";
    if (reply->value("errorCount", "") == "0") return {};
    const Json errors = reply->value("errInfoList", Json::array());
    return errors.empty() ? "?" : errors[0].value("errorDes", "?");
  }

  // Every code flow of either service, as another process asks it for `phone`, with `code` as its answer and
  // `password` as the one it would set: each refused in words.
  void everyFlowRefusedElsewhere(const std::string& phone, const std::string& code, const std::string& password) {
    const std::pair<const char*, Json> calls[] = {
        {"tarka.velmo.sms.code.send", {{"userPhone", phone}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}}},
        {"tarka.velmo.sms.code.send", {{"userPhone", phone}, {"type", "2"}, {"areaNo", "86"}, {"verifyType", "1"}}},
        {"tarka.velmo.sms.code.validate", {{"userPhone", phone}, {"type", "1"}, {"code", code}}},
        {"tarka.velmo.sms.code.validate", {{"userPhone", phone}, {"type", "2"}, {"code", code}}},
        {"tarka.velmo.user.register", {{"phone", phone}, {"pwd", password}, {"nickName", "来者"}}},
        {"tarka.velmo.user.password.reset", {{"userPhone", phone}, {"newPass", password}}},
        {"tarka.user.velmo.usercode.find", {{"userPhone", phone}, {"type", "1"}}},
        {"tarka.user.velmo.verify", {{"userPhone", phone}, {"type", "2"}, {"code", code}}},
        {"tarka.user.velmo.setpw.update", {{"userPhone", phone}, {"newPass", password}}},
    };
    for (const auto& [method, fields] : calls) EXPECT_EQ(elsewhere(method, fields), kOnlyThePhone) << method;
  }

  // The texts on the phone, oldest first.
  std::vector<std::string> textsOnThePhone() {
    platform::Process::Scope in(program->process());
    std::vector<std::string> texts;
    for (const auto& message : platform::TextMessageInbox::shared().messages()) texts.push_back(message.text);
    return texts;
  }
  // The code of the newest text on the phone; empty for none.
  std::string newestCode() {
    const auto texts = textsOnThePhone();
    return texts.empty() ? std::string() : platform::codeInMessage(texts.back()).value_or("");
  }

  // The person's first step of a flow from the login screen (注册, or 忘记密码?), the code asked for: what the
  // screen then shows.
  std::string askACode(const char* flow, const std::string& phone) {
    run("tap 我的");
    run("open LoginViewController");
    run(std::string("tap ") + flow);
    run("type #register.phone " + phone);
    return run("tap #register.getCode");
  }
  // The registration's details and its profile skipped to the login: the new account is logged in.
  void completeTheRegistration(const std::string& nickName, const std::string& password) {
    enterRegistrationDetails(nickName, password);
    run("tap 提交");
    run("wait 3");
  }
};

// Once the person's phone has answered the right code, another process polls registration and the new password for
// that number with passwords of its own, as fast as it likes: each poll is refused, and the person's own step goes
// through; the other's password opens nothing. The accepted step had been the first asker's: the other process
// registered the number (or set its password) and the person's step was refused "请先验证手机号".
TEST_F(ProgramOwnPhoneTest, AnotherProcessPollingTheStepAfterThePersonsCodeGetsNothingAndThePersonsStepGoesThrough) {
  start();
  askACode("注册", kPerson);
  ASSERT_TRUE(shows(answerTheOfferedCode(), "身份信息")) << "the code was accepted";
  const std::string code = newestCode();
  for (int poll = 0; poll < 3; ++poll) everyFlowRefusedElsewhere(kPerson, code, "taken-pass");
  completeTheRegistration("本人", "person-pass");
  const std::string id = loggedInId();
  ASSERT_FALSE(id.empty()) << "the person registered\n" << program->screen();
  EXPECT_EQ(elsewhere("tarka.velmo.user.login", {{"phone", kPerson}, {"password", "taken-pass"}}), "手机号或密码错误");

  logOut();
  askACode("忘记密码?", kPerson);
  ASSERT_TRUE(shows(answerTheOfferedCode(), "#setPassword.password")) << "the code was accepted";
  for (int poll = 0; poll < 3; ++poll) everyFlowRefusedElsewhere(kPerson, newestCode(), "taken-pass");
  run("type #setPassword.password fresh-pass");
  run("type #setPassword.confirm fresh-pass");
  run("tap 完成");
  run("wait 2");
  submitLogin(kPerson, "fresh-pass");
  run("wait 5");
  EXPECT_EQ(loggedInId(), id) << "the new password opens the person's account\n" << program->screen();
  EXPECT_EQ(elsewhere("tarka.velmo.user.login", {{"phone", kPerson}, {"password", "taken-pass"}}), "手机号或密码错误");
}

// While the person's code is on its way, another process asks the same number's codes of both services and answers
// five wrong codes to each: nothing of it reaches the person's code, and the first code the person types is taken.
// Five wrong answers had spent the person's code ("验证码已失效，请重新获取") and the next request for one was refused
// for a minute, for as long as the other process went on.
TEST_F(ProgramOwnPhoneTest, AnotherProcessAskingAndSpendingThePersonsCodesChangesNothingForThePerson) {
  start();
  askACode("注册", kPerson);
  const std::string code = newestCode();
  ASSERT_EQ(code.size(), 6u);
  const std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 0; i < 5; ++i) everyFlowRefusedElsewhere(kPerson, wrong, "taken-pass");
  EXPECT_EQ(textsOnThePhone().size(), 1u) << "only the person's own code reached the phone";
  ASSERT_TRUE(shows(answerTheOfferedCode(), "身份信息")) << "the first try\n" << program->screen();
  completeTheRegistration("本人", "person-pass");
  EXPECT_FALSE(loggedInId().empty()) << program->screen();
}

// Another process asks codes for other numbers, by text and by voice, for registration and a new password, of both
// services: no banner shows and the keyboard offers no code while the person edits the code field; the person's
// own code then shows and is offered. Every such code had reached the phone, the newest offered, so the person
// tapped a code that was not theirs and spent one of their five tries.
TEST_F(ProgramOwnPhoneTest, AnotherProcessAskingCodesForOtherNumbersPutsNoBannerAndNoOfferOnThePhone) {
  start();
  run("tap 我的");
  run("open LoginViewController");
  run("tap 注册");
  run("type #register.phone " + kPerson);
  for (int i = 0; i < 4; ++i) {
    const std::string other = "1370000000" + std::to_string(i);
    EXPECT_EQ(elsewhere("tarka.velmo.sms.code.send",
                        {{"userPhone", other}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", i % 2 ? "1" : "0"}}),
              kOnlyThePhone);
    EXPECT_EQ(elsewhere("tarka.user.velmo.usercode.find", {{"userPhone", other}, {"type", "1"}}), kOnlyThePhone);
  }
  EXPECT_EQ(elsewhere("tarka.velmo.sms.code.send",
                      {{"userPhone", "13800000000"}, {"type", "2"}, {"areaNo", "86"}, {"verifyType", "0"}}),
            kOnlyThePhone);
  const std::string editing = run("tap #register.code");
  EXPECT_FALSE(shows(editing, "#banner.message")) << editing;
  EXPECT_FALSE(shows(editing, "#keyboard.code")) << editing;
  EXPECT_TRUE(textsOnThePhone().empty());

  const std::string asked = run("tap #register.getCode");
  EXPECT_TRUE(shows(asked, "#banner.message")) << asked;
  const std::string code = newestCode();
  const std::string offered = run("tap #register.code");
  EXPECT_TRUE(shows(offered, "\"" + code + "\" #keyboard.code")) << offered;
}

// Another process sends wrong passwords for the person's number as fast as the server answers, on the manual clock
// (the slowing it earns never runs out meanwhile): the person's right password from the login screen opens the
// account at once. Its failures had slowed every login of the number: "登录尝试过于频繁，请稍后再试".
TEST_F(ProgramOwnPhoneTest, WrongPasswordsFromAnotherProcessLeaveThePersonsLoginThroughAtOnce) {
  start();
  askACode("注册", kPerson);
  ASSERT_TRUE(shows(answerTheOfferedCode(), "身份信息"));
  completeTheRegistration("本人", "person-pass");
  const std::string id = loggedInId();
  ASSERT_FALSE(id.empty());
  logOut();

  Json wrong;
  {
    platform::Process::Scope in(program->process());
    wrong = velmo_test::routerFields("tarka.velmo.user.login", {{"phone", kPerson}, {"password", "nope-nope"}});
  }
  std::atomic<bool> stop{false};
  std::promise<void> slowed;
  std::thread flood([&, port = program->serverPort()] {
    httplib::Client client("127.0.0.1", port);
    for (bool said = false; !stop;) {
      const auto answer = velmo_test::postFields(client, "/forward/api/rest/router", wrong, velmo_test::Body::Form);
      if (!said && answer && answer->body.find("登录尝试过于频繁") != std::string::npos) {
        said = true;
        slowed.set_value();
      }
    }
  });
  // The flood has slowed its own logins of the number before the person's comes.
  const bool floodSlowed = slowed.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  logInWith(kPerson, "person-pass");
  const bool loggedIn = waitForScreen("登录成功");
  stop = true;
  flood.join();
  ASSERT_TRUE(floodSlowed) << "the flood never met its slowing";
  EXPECT_TRUE(loggedIn) << program->screen();
  EXPECT_EQ(loggedInId(), id);
}

// Every code the phone is sent, by text and by voice, for registration and for a new password, and the account
// service's pair of calls, which the app's facade makes: each text names its own flow (a new password's never
// "用于注册"), and none of the codes shows in a line of the console log, in `velmo`'s standard error (the log echoed
// there) or in the notes of its standard error stream. The account service's new password then opens the account.
TEST_F(ProgramOwnPhoneTest, NoCodeOfEitherFlowOrServiceShowsInTheConsoleLogOrOnStandardError) {
  auto verbose = options();
  verbose.verbose = true;
  std::string notes;
  const auto step = [&](const std::string& command) {
    std::string printed = run(command);
    notes += err.str();
    return printed;
  };
  const auto askByTextThenVoice = [&](const char* flow) {
    step("tap 我的");
    step("open LoginViewController");
    step(std::string("tap ") + flow);
    step("type #register.phone " + kPerson);
    step("tap #register.getCode");
    step("wait 61");
    step("tap #register.voice");
    step("tap 确定");
    step("tap #register.code");
    step("tap #keyboard.code");
    step("tap 下一步");
    return step("wait 2");
  };
  // The facade's call, as the app makes it: whether it succeeded.
  const auto facade = [&](const std::function<void(InterfaceManager::Completion)>& call) {
    std::optional<bool> succeeded;
    {
      platform::Process::Scope in(program->process());
      call([&](bool ok, std::optional<std::string>, ReplyObject) { succeeded = ok; });
    }
    for (int turn = 0; turn < 20 && !succeeded; ++turn) program->wait(0.5);
    return succeeded.value_or(false);
  };

  testing::internal::CaptureStderr();
  start(verbose);
  notes += err.str();
  EXPECT_TRUE(shows(askByTextThenVoice("注册"), "身份信息"));
  step("type #registerInfo.nickName 本人");
  step("type #registerInfo.password person-pass");
  step("tap #registerInfo.terms");
  step("back");
  step("tap 完成");
  step("wait 2");
  step("tap 提交");
  step("wait 3");
  step("tap 我的");
  step("tap #me.settings");
  step("tap #settings.logout");
  step("tap 确定");
  step("wait 2");
  EXPECT_TRUE(shows(askByTextThenVoice("忘记密码?"), "#setPassword.password"));
  step("back");
  step("wait 61");
  EXPECT_TRUE(facade([](auto done) { InterfaceManager::userSendVerifycode(kPerson, "86", false, std::move(done)); }));
  const std::string pairCode = newestCode();
  EXPECT_TRUE(facade([&](auto done) { InterfaceManager::verifyCodeWith(kPerson, pairCode, false, std::move(done)); }));
  EXPECT_TRUE(
      facade([](auto done) { InterfaceManager::updatePassword(kPerson, "pair-pass", false, std::move(done)); }));
  step("back");
  submitLogin(kPerson, "pair-pass");
  const bool loggedIn = waitForScreen("登录成功");
  const std::string standardError = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(loggedIn) << "the account service's new password\n" << program->screen();

  const auto texts = textsOnThePhone();
  ASSERT_EQ(texts.size(), 5u);
  const struct {
    const char* words;
    bool byVoice;
  } expected[] = {{"，用于注册，", false},
                  {"，用于注册，", true},
                  {"，用于找回密码，", false},
                  {"，用于找回密码，", true},
                  {"，用于找回密码，", false}};
  const auto log = platform::fs::readFile(home / "Library" / "Logs" / "console.log");
  ASSERT_TRUE(log);
  EXPECT_TRUE(shows(*log, "POST http://127.0.0.1:")) << "the requests are logged\n" << *log;
  EXPECT_TRUE(shows(standardError, "POST http://127.0.0.1:")) << "and echoed\n" << standardError;
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_TRUE(shows(texts[i], expected[i].words));
    EXPECT_EQ(shows(texts[i], "语音验证码"), expected[i].byVoice);
    const std::string code = platform::codeInMessage(texts[i]).value_or("");
    ASSERT_EQ(code.size(), 6u);
    EXPECT_FALSE(shows(*log, code)) << *log;
    EXPECT_FALSE(shows(standardError, code)) << standardError;
    EXPECT_FALSE(shows(notes, code)) << notes;
  }
}

// With VELMO_DEV_SERVER_CODE a script on the machine asks and answers the run's fixed code over HTTP, registers a
// number, sets its password anew by either service's calls and logs in; without it each of those is the phone's.
TEST_F(ProgramOwnPhoneTest, WithTheRunsFixedCodeAScriptRegistersAndSetsAPasswordOverHttp) {
  ::setenv("VELMO_DEV_SERVER_CODE", "135790", 1);
  start();
  ::unsetenv("VELMO_DEV_SERVER_CODE");
  const std::string script = "13912345600";
  ASSERT_EQ(elsewhere("tarka.velmo.sms.code.send", {{"userPhone", script}, {"type", "1"}, {"areaNo", "86"}}), "");
  ASSERT_EQ(elsewhere("tarka.velmo.sms.code.validate", {{"userPhone", script}, {"type", "1"}, {"code", "135790"}}), "");
  ASSERT_EQ(elsewhere("tarka.velmo.user.register", {{"phone", script}, {"pwd", "script-1"}, {"nickName", "脚本"}}), "");
  EXPECT_EQ(elsewhere("tarka.velmo.user.login", {{"phone", script}, {"password", "script-1"}}), "");
  ASSERT_EQ(elsewhere("tarka.user.velmo.usercode.find", {{"userPhone", script}, {"type", "2"}}), "");
  ASSERT_EQ(elsewhere("tarka.user.velmo.verify", {{"userPhone", script}, {"type", "2"}, {"code", "135790"}}), "");
  ASSERT_EQ(elsewhere("tarka.user.velmo.setpw.update", {{"userPhone", script}, {"newPass", "script-2"}}), "");
  EXPECT_EQ(elsewhere("tarka.velmo.user.login", {{"phone", script}, {"password", "script-2"}}), "");
  EXPECT_EQ(elsewhere("tarka.velmo.user.login", {{"phone", script}, {"password", "script-1"}}), "手机号或密码错误");

  program.reset();
  start();
  everyFlowRefusedElsewhere(script, "135790", "script-3");
  EXPECT_EQ(elsewhere("tarka.velmo.user.login", {{"phone", script}, {"password", "script-2"}}), "")
      << "the next run keeps what the script did";
}

}  // namespace
