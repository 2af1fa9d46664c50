// A registration or new password the server refuses leaves nothing of itself behind: a re-registration the disk does
// not take leaves no session of its own among the account's sessions, and a new password past the kept file's bound
// leaves the old password opening the account.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/network/RequestTypes.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptHashes.h"
#include "devserver/KeptRuns.h"
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

class RefusedAccountStepsTest : public velmo_test::KeptRunsTest {
 protected:
  // Whether the login token still opens its account's profile.
  bool opens(const std::string& token) {
    const auto reply = platform::parseJson(velmo_test::configuredReplyBody(app, kRequestTypeGetUserInfo, {}, token));
    return reply && refusal(*reply).empty();
  }
};

// An account keeps its 16 newest sessions. A re-registration of the number that the disk refuses is not made, and
// neither is the session it opened: the account's first session then lasts through fifteen more logins and ends
// with the sixteenth. A session left behind had ended it one login sooner.
TEST_F(RefusedAccountStepsTest, ARefusedReRegistrationLeavesNoSessionOfItsOwn) {
  constexpr const char* kPhone = "13900000041";
  nextRun();
  const std::string first = registerAs(kPhone, "本人", "secret1").value("token", "");
  ASSERT_FALSE(first.empty());
  const auto file = data / "profiles.json";
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  app.advance(std::chrono::minutes(1));
  EXPECT_EQ(refusal(registerAs(kPhone, "再来", "secret2")), "服务器未能保存，请稍后再试");
  std::filesystem::remove(file);

  for (int i = 0; i < 15; ++i) ASSERT_EQ(refusal(login(kPhone, "secret1")), "") << i;
  EXPECT_TRUE(opens(first)) << "sixteen sessions: the first and fifteen logins";
  ASSERT_EQ(refusal(login(kPhone, "secret1")), "");
  EXPECT_FALSE(opens(first)) << "the seventeenth ends the oldest";
}

// A state whose accounts the kept file cannot hold within its bound: each of 800 has every field it keeps at its
// longest, in control characters (six bytes each as the file writes them), 5 KB an account.
Json accountsPastTheBound(const std::string& person, const Json& password) {
  Json accounts =
      Json::array({{{"phone", person}, {"userId", "u-5001"}, {"nickName", "本人"}, {"password", password}}});
  for (int i = 0; i < 800; ++i) {
    char phone[16];
    std::snprintf(phone, sizeof phone, "137%08d", i);
    accounts.push_back({{"phone", phone},
                        {"userId", "u-" + std::to_string(6000 + i)},
                        {"nickName", std::string(32, '\x01')},
                        {"introduction", std::string(120, '\x01')},
                        {"gender", std::string(64, '\x01')},
                        {"birth", std::string(64, '\x01')},
                        {"area", std::string(64, '\x01')},
                        {"logo", std::string(512, '\x01')}});
  }
  return accounts;
}

// A new password after the phone's accepted code, when the accounts' file would pass its bound with it: refused
// "服务器存储已满", and the running server answers as the file on disk says, the old password opening the account
// and the new one refused. The refused password had stayed in the running server.
TEST(RefusedNewPasswordTest, ANewPasswordPastTheKeptFilesBoundLeavesTheOldOneOpening) {
  velmo_test::TestProcess app;
  const std::string person = "13900000042";
  devserver::ServerState state;
  state.dataDirectory = app.container() / "server-data";
  state.world = Json{{"accounts", accountsPastTheBound(person, velmo_test::keptHash("secret1", 1))}};
  ASSERT_TRUE(state.codes.put(person, devserver::CodeBook::Flow::NewPassword, devserver::CodeBook::Step::Accepted));
  for (const char* method : {"tarka.velmo.user.password.reset", "tarka.user.velmo.setpw.update"}) {
    SCOPED_TRACE(method);
    const devserver::KeptFileWriter::Confirmed written;
    const Json reply =
        devserver::answerCodeFlows(state, httplib::Request(), method, {{"userPhone", person}, {"newPass", "secret2"}})
            .value_or(Json());
    EXPECT_EQ(velmo_test::routerRefusal(reply), "服务器存储已满");
    EXPECT_TRUE(devserver::checkPassword(state, person, "secret1", devserver::Client::Phone));
    EXPECT_FALSE(devserver::checkPassword(state, person, "secret2", devserver::Client::Phone));
    state.codes.put(person, devserver::CodeBook::Flow::NewPassword, devserver::CodeBook::Step::Accepted);
  }
  EXPECT_FALSE(std::filesystem::exists(state.dataDirectory / "profiles.json")) << "nothing past the bound written";
}

}  // namespace
