// The phone's mark as the server draws it and takes it: a mark of its own for each run, of the whole chance drawn,
// held by the phone's network layer while the server serves and withdrawn at its stop; and on the code flows, a
// request whose mark is anything but the run's, byte for byte and once, is another client's and refused in the
// server's words, before it touches a code.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/device/TextMessageInbox.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpEngine.h"
#include "platform/net/PhoneMark.h"
#include "support/FieldPosts.h"
#include "support/TestProcess.h"

using platform::Json;
using platform::net::PhoneMark;

namespace {

const std::string kOnlyThePhone = "仅限本机应用获取验证码、注册或重置密码";

// The mark the current Process's network layer adds to the app's own requests to the server at `port`; none when it
// holds none.
std::optional<std::string> markHeldFor(int port) {
  return platform::net::detail::HttpEngine::ofCurrentProcess()->marks()->markFor("http://127.0.0.1:" +
                                                                                 std::to_string(port));
}

// A router call signed as the app signs it, sent by a client of its own with a "Velmo-Phone" field for each of
// `marks`, in that order: the refusal's words, empty for a success.
std::string askWith(int port, const std::vector<std::string>& marks, const char* method, const Json& fields) {
  httplib::Client client("127.0.0.1", port);
  httplib::Headers headers;
  for (const auto& mark : marks) headers.emplace(PhoneMark::kHeader, mark);
  httplib::Params form;
  const Json signedFields = velmo_test::routerFields(method, fields);
  for (const auto& [name, value] : signedFields.items()) {
    form.emplace(name, value.get<std::string>());
  }
  const auto answer = client.Post("/forward/api/rest/router", headers, form);
  return velmo_test::routerRefusal(answer ? platform::parseJson(answer->body).value_or(Json()) : Json());
}

// Each run of a server draws a mark of 32 bytes' chance (64 hexadecimal digits), which the phone's network layer
// holds while the server serves and no longer once it has stopped; the next run's is another.
TEST(ServerMarkTest, EachRunDrawsAMarkOfItsOwnAndItsStopWithdrawsIt) {
  velmo_test::TestProcess app;
  std::vector<std::string> marks;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    devserver::DevServer server;
    ASSERT_TRUE(server.start());
    const int port = server.port();
    const auto mark = markHeldFor(port);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->size(), 64u) << "32 bytes of chance";
    EXPECT_EQ(mark->find_first_not_of("0123456789abcdef"), std::string::npos) << *mark;
    marks.push_back(*mark);
    server.stop();
    EXPECT_EQ(markHeldFor(port), std::nullopt) << "held past the stop";
  }
  EXPECT_NE(marks[0], marks[1]);
}

// Each call of the code flows, of either service, from a client that sends a mark like the run's but not it (a
// character changed at either end, a prefix, one character less or more, an empty field, the field twice) or none:
// refused in the server's words, with no code sent. The same calls with the run's mark, once, go through.
TEST(ServerMarkTest, EachCodeFlowRefusesEveryMarkButTheRunsOwn) {
  velmo_test::TestProcess app;
  devserver::DevServer server;
  velmo_test::drawTestCodes(server);
  ASSERT_TRUE(server.start());
  const int port = server.port();
  const auto held = markHeldFor(port);
  ASSERT_TRUE(held.has_value());
  const std::string mark = *held;
  const auto changed = [](std::string text, size_t at) {
    text[at] = text[at] == '0' ? '1' : '0';
    return text;
  };
  const struct {
    const char* what;
    std::vector<std::string> marks;
  } wrong[] = {
      {"none", {}},
      {"the first character changed", {changed(mark, 0)}},
      {"the last character changed", {changed(mark, mark.size() - 1)}},
      {"its first 8 characters", {mark.substr(0, 8)}},
      {"its first half", {mark.substr(0, mark.size() / 2)}},
      {"one character less", {mark.substr(0, mark.size() - 1)}},
      {"one character more", {mark + "0"}},
      {"one character more, at the front", {"0" + mark}},
      {"empty", {""}},
      {"twice, the second wrong", {mark, changed(mark, mark.size() - 1)}},
      {"twice, the first wrong", {changed(mark, 0), mark}},
      {"in two halves", {mark.substr(0, mark.size() / 2), mark.substr(mark.size() / 2)}},
  };
  const std::string number = "13900000061";
  const struct {
    const char* method;
    Json fields;
  } flows[] = {
      {"tarka.velmo.sms.code.send", {{"userPhone", number}, {"type", "1"}, {"areaNo", "86"}}},
      {"tarka.velmo.sms.code.validate", {{"userPhone", number}, {"type", "1"}, {"code", velmo_test::kTestCode}}},
      {"tarka.velmo.user.register", {{"phone", number}, {"pwd", "secret1"}, {"nickName", "本人"}}},
      {"tarka.user.velmo.usercode.find", {{"userPhone", number}, {"type", "2"}}},
      {"tarka.user.velmo.verify", {{"userPhone", number}, {"type", "2"}, {"code", velmo_test::kTestCode}}},
      {"tarka.user.velmo.setpw.update", {{"userPhone", number}, {"newPass", "secret2"}}},
      {"tarka.velmo.user.password.reset", {{"userPhone", number}, {"newPass", "secret3"}}},
  };
  for (const auto& flow : flows) {
    for (const auto& row : wrong) {
      EXPECT_EQ(askWith(port, row.marks, flow.method, flow.fields), kOnlyThePhone) << flow.method << ", " << row.what;
    }
  }
  app.runUntilIdle();
  EXPECT_TRUE(platform::TextMessageInbox::shared().messages().empty()) << "a code was sent";

  // The run's own mark, once: the registration, then a new password by the account service's calls. The last call
  // finds no accepted code left, as the one before spent it.
  for (const auto& flow : flows) {
    const std::string said = askWith(port, {mark}, flow.method, flow.fields);
    if (std::string(flow.method) == "tarka.velmo.user.password.reset") {
      EXPECT_EQ(said, "请先验证手机号");
    } else {
      EXPECT_EQ(said, "") << flow.method;
    }
  }
  EXPECT_EQ(velmo_test::codeOnThePhone(), velmo_test::kTestCode);
}

}  // namespace
