#include "devserver/KeptRuns.h"

#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "devserver/DemoData.h"
#include "devserver/RoutesTest.h"
#include "platform/im/InProcessImService.h"
#include "platform/settings/Settings.h"

namespace velmo_test {

using platform::Json;

namespace {

std::vector<unsigned char> bytesOfHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string hexOf(const unsigned char* bytes, size_t size) {
  std::string hex;
  for (size_t i = 0; i < size; ++i) hex += "0123456789abcdef"[bytes[i] >> 4], hex += "0123456789abcdef"[bytes[i] & 0xF];
  return hex;
}

}  // namespace

Json keptHash(const std::string& password, int rounds, const std::string& saltHex) {
  const std::vector<unsigned char> salt = bytesOfHex(saltHex);
  unsigned char hash[32];
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                              static_cast<int>(salt.size()), rounds, EVP_sha256(), sizeof hash, hash),
            1);
  return {{"scheme", "pbkdf2-sha256"}, {"rounds", rounds}, {"salt", saltHex}, {"hash", hexOf(hash, sizeof hash)}};
}

Json keptArgon2(const std::string& password, int64_t memoryKiB, int64_t passes, int64_t lanes,
                const std::string& saltHex) {
  const std::vector<unsigned char> salt = bytesOfHex(saltHex);
  unsigned char hash[32];
  // The library refuses what it cannot work out; the server is asked for it all the same.
  argon2id_hash_raw(static_cast<uint32_t>(passes), static_cast<uint32_t>(memoryKiB), static_cast<uint32_t>(lanes),
                    password.data(), password.size(), salt.data(), salt.size(), hash, sizeof hash);
  return {{"scheme", "argon2id"}, {"m", memoryKiB},  {"t", passes},
          {"p", lanes},           {"salt", saltHex}, {"hash", hexOf(hash, sizeof hash)}};
}

Json keptConversation(const std::string& id, const Json& members, int type, Json messages) {
  return {{"id", id},
          {"name", ""},
          {"creator", ""},
          {"members", members},
          {"attributes", {{"type", type}}},
          {"mutedBy", Json::array()},
          {"messages", std::move(messages)}};
}

Json keptMessage(const std::string& id, const std::string& from, const std::string& content) {
  return {{"id", id}, {"from", from}, {"content", content}, {"timestamp", 1700000000000}};
}

KeptRunsTest::KeptRunsTest() {
  registerCoreReplyModels();
  NetworkStatus::set(NetworkStatus::kWiFi);
}

KeptRunsTest::~KeptRunsTest() { AppDataService::instance().setToken(std::nullopt); }

devserver::DevServer& KeptRunsTest::nextRun() {
  server.reset();
  server = std::make_unique<devserver::DevServer>();
  server->setDataDirectory(data);
  EXPECT_TRUE(server->start());
  for (const auto& [name, value] : server->hostSettings()) platform::Settings::shared().override(name, value);
  return *server;
}

bool KeptRunsTest::nextRunWith(const std::shared_ptr<platform::im::InProcessImService>& messaging) {
  server.reset();
  server = std::make_unique<devserver::DevServer>();
  server->setDataDirectory(data);
  server->setMessagingService(messaging);
  return server->start();
}

Json KeptRunsTest::send(std::string_view type, const Json& parameters) {
  return configuredReplyJson(app, type, parameters);
}

std::string KeptRunsTest::refusal(const Json& reply) {
  if (reply.value("errorCount", "") == "0") return {};
  const Json errors = reply.value("errInfoList", Json::array());
  return errors.empty() ? std::string("?") : errors[0].value("errorDes", "?");
}

void KeptRunsTest::verified(const char* phone, const char* type) {
  EXPECT_EQ(refusal(send(kRequestTypeGetSMSCode,
                         {{"userPhone", phone}, {"type", type}, {"areaNo", "86"}, {"verifyType", "0"}})),
            "");
  EXPECT_EQ(refusal(send(kRequestTypeValidateSMSCode,
                         {{"userPhone", phone}, {"type", type}, {"code", devserver::DemoData::kVerificationCode}})),
            "");
}

Json KeptRunsTest::registerAs(const char* phone, const char* nickName, const char* password) {
  verified(phone, "1");
  return send(kRequestTypeRegister, {{"phone", phone}, {"pwd", password}, {"nickName", nickName}, {"isLogin", "1"}});
}

Json KeptRunsTest::resetPassword(const char* phone, const char* password) {
  verified(phone, "2");
  return send(kRequestTypeResetPwd, {{"userPhone", phone}, {"newPass", password}});
}

Json KeptRunsTest::login(const std::string& phone, const std::string& password) {
  return send(kRequestTypeLogin, {{"phone", phone}, {"password", password}});
}

bool KeptRunsTest::tokenLogin(const std::string& phone, const std::string& password) {
  std::optional<bool> given;
  InterfaceManager::userLoginWith(phone, password, [&](bool ok, const auto&, const ReplyObject& reply) {
    auto model = reply.as<TokenInfoModel>();
    given = ok && model && model->access_token && !model->access_token->empty();
  });
  EXPECT_TRUE(app.runUntil([&] { return given.has_value(); }));
  return given.value_or(false);
}

std::string KeptRunsTest::nameOf(const std::string& userId) {
  auto face = server->userFace(userId);
  return face ? face->name : "(nobody)";
}

}  // namespace velmo_test
