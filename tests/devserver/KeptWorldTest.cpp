// What the development server keeps across runs in its data directory: the accounts registered (under ids no
// demo user has), the passwords people set (as salted hashes only, in an owner-only file), and what a damaged or
// hand-edited file comes to. Each "run" is a new server on the same directory, asked over loopback as the app
// asks it.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/RoutesTest.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

class KeptWorldTest : public velmo_test::ProcessTest {
 protected:
  KeptWorldTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
  }
  ~KeptWorldTest() override { AppDataService::instance().setToken(std::nullopt); }

  // A new run's server on the data directory, the app's hosts pointed at it; the last one stops first.
  devserver::DevServer& nextRun() {
    server.reset();
    server = std::make_unique<devserver::DevServer>();
    server->setDataDirectory(data);
    EXPECT_TRUE(server->start());
    for (const auto& [name, value] : server->hostSettings()) platform::Settings::shared().override(name, value);
    return *server;
  }

  Json send(std::string_view type, const Json& parameters) {
    return velmo_test::configuredReplyJson(app, type, parameters);
  }
  // The refusal's words; empty for a success.
  static std::string refusal(const Json& reply) {
    if (reply.value("errorCount", "") == "0") return {};
    const Json errors = reply.value("errInfoList", Json::array());
    return errors.empty() ? std::string("?") : errors[0].value("errorDes", "?");
  }
  void verified(const char* phone, const char* type) {
    EXPECT_EQ(refusal(send(kRequestTypeGetSMSCode,
                           {{"userPhone", phone}, {"type", type}, {"areaNo", "86"}, {"verifyType", "0"}})),
              "");
    EXPECT_EQ(refusal(send(kRequestTypeValidateSMSCode,
                           {{"userPhone", phone}, {"type", type}, {"code", devserver::DemoData::kVerificationCode}})),
              "");
  }
  Json registerAs(const char* phone, const char* nickName, const char* password) {
    verified(phone, "1");
    return send(kRequestTypeRegister, {{"phone", phone}, {"pwd", password}, {"nickName", nickName}, {"isLogin", "1"}});
  }
  Json resetPassword(const char* phone, const char* password) {
    verified(phone, "2");
    return send(kRequestTypeResetPwd, {{"userPhone", phone}, {"newPass", password}});
  }
  // The router's login: its reply, with the user id and the profile.
  Json login(const std::string& phone, const std::string& password) {
    return send(kRequestTypeLogin, {{"phone", phone}, {"password", password}});
  }
  // The app server's login, which the app's token session uses: whether it gave a token.
  bool tokenLogin(const std::string& phone, const std::string& password) {
    std::optional<bool> given;
    InterfaceManager::userLoginWith(phone, password, [&](bool ok, const auto&, const ReplyObject& reply) {
      auto model = reply.as<TokenInfoModel>();
      given = ok && model && model->access_token && !model->access_token->empty();
    });
    EXPECT_TRUE(app.runUntil([&] { return given.has_value(); }));
    return given.value_or(false);
  }
  // The name the server gives a user, as other phones see it.
  std::string nameOf(const std::string& userId) {
    auto face = server->userFace(userId);
    return face ? face->name : "(nobody)";
  }

  std::filesystem::path data = app.container() / "server-data";
  std::unique_ptr<devserver::DevServer> server;
};

TEST_F(KeptWorldTest, RegistrationsAndNewPasswordsOutliveTheServerAsSaltedHashes) {
  nextRun();
  const Json registered = registerAs("13900000001", "新朋友", "secret1");
  ASSERT_EQ(refusal(registered), "");
  const std::string newId = registered.value("userId", "");
  EXPECT_EQ(newId, "u-5001") << "no demo user's id";
  EXPECT_EQ(nameOf("u-2002"), "Mia") << "the demo world's Mia keeps her id";
  EXPECT_EQ(nameOf(newId), "新朋友");
  ASSERT_EQ(refusal(resetPassword("13800000000", "fresh-pass")), "");

  // The kept file holds hashes, never a password, and is the owner's alone.
  const auto file = data / "profiles.json";
  const auto text = platform::fs::readFile(file);
  ASSERT_TRUE(text);
  for (const char* secret : {"secret1", "fresh-pass", "velmo2026"}) {
    EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in\n" << *text;
  }
  const Json kept = Json::parse(*text);
  EXPECT_EQ(kept["13900000001"]["password"].value("scheme", ""), "pbkdf2-sha256");
  EXPECT_NE(kept["13900000001"]["password"].value("salt", ""), kept["13800000000"]["password"].value("salt", ""))
      << "each hash has its own salt";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The next run: both log in with the passwords set, by either login, and the old password is refused.
  nextRun();
  const Json again = login("13900000001", "secret1");
  EXPECT_EQ(refusal(again), "");
  EXPECT_EQ(again.value("userId", ""), newId) << "the id stays the account's";
  EXPECT_EQ(again["dbUserInfo"].value("nickName", ""), "新朋友");
  EXPECT_EQ(refusal(login("13800000000", "fresh-pass")), "");
  EXPECT_EQ(refusal(login("13800000000", "velmo2026")), "手机号或密码错误");
  EXPECT_EQ(refusal(login("13900000001", "secret2")), "手机号或密码错误");
  EXPECT_TRUE(tokenLogin("13800000000", "fresh-pass"));
  EXPECT_FALSE(tokenLogin("13800000000", "velmo2026"));
  EXPECT_TRUE(tokenLogin("13900000001", "secret1"));
  EXPECT_EQ(refusal(send(kRequestTypeRegister,
                         {{"phone", "13900000001"}, {"pwd", "secret1"}, {"nickName", "又一个"}, {"isLogin", "1"}})),
            "该手机号已注册");
  // The next account takes the next id nobody has.
  EXPECT_EQ(registerAs("13900000002", "第二个", "secret2").value("userId", ""), "u-5002");
  EXPECT_EQ(nameOf("u-5001"), "新朋友");
}

// A kept hash as the server writes it, made here with the rounds asked for.
Json keptHash(const std::string& password, int rounds) {
  const std::string salt = "0123456789abcdef";
  unsigned char hash[32];
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                              reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                              rounds, EVP_sha256(), sizeof hash, hash),
            1);
  std::string hex;
  for (unsigned char byte : salt) hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 0xF];
  std::string hashHex;
  for (unsigned char byte : hash) hashHex += "0123456789abcdef"[byte >> 4], hashHex += "0123456789abcdef"[byte & 0xF];
  return {{"scheme", "pbkdf2-sha256"}, {"rounds", rounds}, {"salt", hex}, {"hash", hashHex}};
}

// Entries the server would never have written make no account, and a shipped account keeps its password; the
// rounds a kept hash may ask for are bounded, so no file can make a login run for minutes.
TEST_F(KeptWorldTest, AHandEditedFileMakesNoAccountTheServerWouldNotHaveMade) {
  const Json good = keptHash("secret1", 1000);
  auto with = [&good](std::string key, Json value) {
    Json entry = {{"userId", "u-7001"}, {"nickName", "手写"}, {"password", good}};
    entry[key] = std::move(value);
    return entry;
  };
  Json file = {
      {"13900000011", with("userId", "u-2002")},                        // Mia's id
      {"13900000012", with("userId", "../../etc")},                     // no plain id
      {"13900000013", with("password", "secret1")},                     // a password in the clear
      {"13900000014", with("nickName", "")},                            // no nickname
      {"13900000015", with("password", keptHash("secret1", 1000001))},  // just past the rounds allowed
      {"13900000016", with("password", Json{{"scheme", "md5"}, {"rounds", 1}, {"salt", "00"}, {"hash", "00"}})},
      {"13900000017", with("userId", "u-7002")},       // made
      {"13900000018", with("userId", "u-7002")},       // the same id again
      {"1390000001x", with("userId", "u-7003")},       // no phone number
      {"13800000000", Json{{"password", "letmein"}}},  // the shipped account in the clear
      {"13900000019", "not an entry"},
  };
  file["13900000020"] = with("userId", "u-7004");
  file["13900000020"]["password"] = keptHash("secret1", 1000000);  // the most rounds allowed
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", file.dump()));
  nextRun();
  for (const char* phone : {"13900000011", "13900000012", "13900000013", "13900000014", "13900000015", "13900000016",
                            "13900000019", "1390000001x"}) {
    EXPECT_EQ(refusal(login(phone, "secret1")), "手机号或密码错误") << phone;
  }
  EXPECT_EQ(refusal(login("13900000017", "secret1")), "");
  EXPECT_EQ(nameOf("u-7002"), "手写");
  const bool sameIdAgain = refusal(login("13900000018", "secret1")).empty();
  EXPECT_FALSE(sameIdAgain) << "one id, one account";
  EXPECT_EQ(refusal(login("13900000020", "secret1")), "");
  EXPECT_EQ(nameOf("u-2002"), "Mia");
  EXPECT_EQ(refusal(login("13800000000", "letmein")), "手机号或密码错误");
  EXPECT_EQ(refusal(login("13800000000", "velmo2026")), "");
}

// A file that is not the server's JSON is set aside, not written over: the server starts from the world as it
// ships, and what the file held is still there to read.
TEST_F(KeptWorldTest, ADamagedFileIsSetAsideAndTheServerStartsAsShipped) {
  for (const char* damage : {"{not json", "[]", "\"text\"", ""}) {
    SCOPED_TRACE(damage);
    std::filesystem::remove_all(data);
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", damage));
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "friends.json", damage));
    nextRun();
    const Json shipped = login("13800000000", "velmo2026");
    EXPECT_EQ(shipped["dbUserInfo"].value("nickName", ""), "小维");
    EXPECT_EQ(platform::fs::readFile(data / "profiles.json.damaged"), damage);
    EXPECT_EQ(platform::fs::readFile(data / "friends.json.damaged"), damage);
    // The next change writes a new file beside the one set aside.
    AppDataService::instance().saveToken(shipped.value("token", ""));
    ASSERT_EQ(refusal(send(kRequestTypeUpdateUserInfo, {{"nickName", "改过"}})), "");
    EXPECT_EQ(platform::fs::readFile(data / "profiles.json.damaged"), damage);
    nextRun();
    EXPECT_EQ(login("13800000000", "velmo2026")["dbUserInfo"].value("nickName", ""), "改过");
  }
  // A folder in the file's place is damage too.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data / "profiles.json");
  nextRun();
  EXPECT_EQ(refusal(login("13800000000", "velmo2026")), "");
  EXPECT_TRUE(std::filesystem::is_directory(data / "profiles.json.damaged"));
}

}  // namespace
