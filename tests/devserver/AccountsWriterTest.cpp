// The accounts' writer checks each kept field itself, whatever the routes let in: an entry the reader would leave
// out, put into the server's state as no route can put it, makes the next save refuse ("服务器存储已满"), and the
// change that saved is undone where the running server answers, its avatar included; the file stays the last good
// one, and the next launch on it has the account as it was. The profile route is asked as the router asks it, on a
// state of one account made here.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>
#include <utility>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptHashes.h"
#include "devserver/RoutesTest.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;
using velmo_test::routerRefusal;

namespace {

constexpr const char* kWriterTestPhone = "13900000001";
constexpr const char* kWriterTestToken = "a-login-token";

class AccountsWriterTest : public velmo_test::ProcessTest {
 protected:
  AccountsWriterTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
    state.dataDirectory = data;
    state.baseUrl = "http://127.0.0.1:1";
    state.world = Json{{"accounts", Json::array({{{"phone", kWriterTestPhone},
                                                  {"userId", "u-5001"},
                                                  {"nickName", "第一"},
                                                  {"password", velmo_test::keptHash("secret1", 1)}}})}};
    state.tokens[kWriterTestToken] = kWriterTestPhone;
  }

  // The profile method as the router hands it the account's request, with an avatar when one is given; answered
  // once what it changed is written.
  Json ask(const char* method, const Json& fields, const std::string& avatar = {}) {
    httplib::Request request;
    request.headers.emplace("Authorization", std::string("Bearer ") + kWriterTestToken);
    if (!avatar.empty())
      request.files.emplace("logo", httplib::MultipartFormData{"logo", avatar, "a.jpg", "image/jpeg"});
    const devserver::KeptFileWriter::Confirmed written;
    return devserver::answerProfile(state, request, method, fields).value_or(Json());
  }
  Json profile() { return ask("tarka.velmo.user.info.get", Json::object()).value("userInfo", Json::object()); }

  std::filesystem::path data = app.container() / "server-data";
  devserver::ServerState state;
};

TEST_F(AccountsWriterTest, AnEntryItsReaderRefusesMakesTheSaveRefuseAndTheChangeIsUndone) {
  ASSERT_EQ(routerRefusal(ask("tarka.velmo.user.info.update", {{"introduction", "原来的"}})), "");
  const auto kept = platform::fs::readFile(data / "profiles.json");
  ASSERT_TRUE(kept && kept->find("原来的") != std::string::npos);

  const Json good = {{"phone", "13900000002"}, {"userId", "u-5002"}, {"nickName", "第二"}};
  const auto with = [&](const char* key, Json value) {
    Json entry = good;
    entry[key] = std::move(value);
    return entry;
  };
  const std::pair<const char*, Json> entries[] = {
      {"a phone that is no mobile number", with("phone", "12900000002")},
      {"an id of a kind the server never gives", with("userId", "u/5002")},
      {"a nickname past its bound", with("nickName", std::string(33, 'n'))},
      {"an empty nickname", with("nickName", "")},
      {"a nickname that is not UTF-8", with("nickName", "\xFF\xFE")},
      {"an introduction past its bound", with("introduction", std::string(121, 'i'))},
      {"an area that is not UTF-8", with("area", "\xC0")},
      {"an avatar's address past its bound", with("logo", std::string(513, 'l'))},
      {"a gender that is a number", with("gender", 1)},
      {"a password hash of a salt too short", with("password", Json{{"scheme", "argon2id"},
                                                                    {"m", 7168},
                                                                    {"t", 5},
                                                                    {"p", 1},
                                                                    {"salt", "00"},
                                                                    {"hash", std::string(64, '0')}})},
  };
  const std::string avatar = "\xFF\xD8 a new avatar";
  for (const auto& [what, entry] : entries) {
    SCOPED_TRACE(what);
    state.world["accounts"].push_back(entry);
    EXPECT_EQ(
        routerRefusal(ask("tarka.velmo.user.info.update", {{"nickName", "改了"}, {"introduction", "新的"}}, avatar)),
        "服务器存储已满");
    EXPECT_EQ(platform::fs::readFile(data / "profiles.json"), kept) << "the last good file stays";
    const Json shown = profile();
    EXPECT_EQ(shown.value("nickName", ""), "第一");
    EXPECT_EQ(shown.value("introduction", ""), "原来的");
    EXPECT_EQ(shown.value("logo", ""), "");
    EXPECT_EQ(platform::fs::contentsOfDirectory(data), std::vector<std::string>{"profiles.json"})
        << "no avatar, whole or begun";
    state.world["accounts"].erase(state.world["accounts"].size() - 1);
  }

  devserver::DevServer next;
  next.setDataDirectory(data);
  ASSERT_TRUE(next.start());
  for (const auto& [name, value] : next.hostSettings()) platform::Settings::shared().override(name, value);
  const Json login =
      velmo_test::configuredReplyJson(app, kRequestTypeLogin, {{"phone", kWriterTestPhone}, {"password", "secret1"}});
  ASSERT_EQ(routerRefusal(login), "");
  EXPECT_EQ(login["dbUserInfo"].value("nickName", ""), "第一");
  EXPECT_EQ(login["dbUserInfo"].value("introduction", ""), "原来的");
  EXPECT_FALSE(login["dbUserInfo"].contains("logo"));
}

}  // namespace
