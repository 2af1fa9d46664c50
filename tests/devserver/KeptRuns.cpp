/*
 * Helpers for tests that launch the development server again and again on one data directory, so
 * that what one run keeps is what the next run reads. Each run is made by a fresh `DevServer`
 * after the previous one is destroyed. Requests go through `app` by request type, and the login
 * and verification helpers build on `send`. The messaging fixture pairs each run with a newly
 * created in-process messaging service.
 */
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
#include "devserver/TestCodes.h"
#include "platform/im/InProcessImService.h"
#include "platform/settings/Settings.h"

namespace velmo_test {

using platform::Json;

// A conversation in the kept form, with an empty name and creator and no one muted; `type` is
// nested under "attributes".
Json keptConversation(const std::string& id, const Json& members, int type, Json messages) {
  return {{"id", id},
          {"name", ""},
          {"creator", ""},
          {"members", members},
          {"attributes", {{"type", type}}},
          {"mutedBy", Json::array()},
          {"messages", std::move(messages)}};
}

// Every message made here carries the same fixed timestamp, so only id, sender and content tell
// them apart.
Json keptMessage(const std::string& id, const std::string& from, const std::string& content) {
  return {{"id", id}, {"from", from}, {"content", content}, {"timestamp", 1700000000000}};
}

KeptRunsTest::KeptRunsTest() {
  registerCoreReplyModels();
  NetworkStatus::set(NetworkStatus::kWiFi);
}

// `AppDataService` is a process-wide instance, so the token is cleared here or the next test would
// start logged in.
KeptRunsTest::~KeptRunsTest() { AppDataService::instance().setToken(std::nullopt); }

devserver::DevServer& KeptRunsTest::nextRun() {
  // The old server is destroyed before the new one is made, so two servers never hold the same
  // data directory at once.
  server.reset();
  server = std::make_unique<devserver::DevServer>();
  velmo_test::drawTestCodes(*server);
  server->setDataDirectory(data);
  EXPECT_TRUE(server->start());
  // Runs after `start()`: the app's shared settings take each host setting of the server now
  // running.
  for (const auto& [name, value] : server->hostSettings()) platform::Settings::shared().override(name, value);
  return *server;
}

// Like `nextRun`, but also sets a messaging service, returns whether `start()` succeeded instead
// of checking it, and overrides no settings.
bool KeptRunsTest::nextRunWith(const std::shared_ptr<platform::im::InProcessImService>& messaging) {
  server.reset();
  server = std::make_unique<devserver::DevServer>();
  velmo_test::drawTestCodes(*server);
  server->setDataDirectory(data);
  server->setMessagingService(messaging);
  return server->start();
}

Json KeptRunsTest::send(std::string_view type, const Json& parameters) {
  return configuredReplyJson(app, type, parameters);
}

std::string KeptRunsTest::refusal(const Json& reply) { return routerRefusal(reply); }

// Asks for an SMS code, then checks the fixed test code; both replies must carry no refusal.
void KeptRunsTest::verified(const char* phone, const char* type) {
  EXPECT_EQ(refusal(send(kRequestTypeGetSMSCode,
                         {{"userPhone", phone}, {"type", type}, {"areaNo", "86"}, {"verifyType", "0"}})),
            "");
  EXPECT_EQ(refusal(send(kRequestTypeValidateSMSCode,
                         {{"userPhone", phone}, {"type", type}, {"code", velmo_test::kTestCode}})),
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

// Logs in through `InterfaceManager` and waits on `app` for the callback: true only for a
// successful reply with a non-empty access token; false if the callback never came.
bool KeptRunsTest::tokenLogin(const std::string& phone, const std::string& password) {
  std::optional<bool> given;
  InterfaceManager::userLoginWith(phone, password, [&](bool ok, const auto&, const ReplyObject& reply) {
    auto model = reply.as<TokenInfoModel>();
    given = ok && model && model->access_token && !model->access_token->empty();
  });
  EXPECT_TRUE(app.runUntil([&] { return given.has_value(); }));
  return given.value_or(false);
}

// Gives "(nobody)" when the server has no face for the id.
std::string KeptRunsTest::nameOf(const std::string& userId) {
  auto face = server->userFace(userId);
  return face ? face->name : "(nobody)";
}

// Empty when the service holds no such conversation.
std::vector<std::string> KeptMessagingRunsTest::contentsOf(const std::string& conversation) const {
  std::vector<std::string> contents;
  if (auto kept = service->conversation(conversation)) {
    for (const auto& message : kept->messages) contents.push_back(message.content);
  }
  return contents;
}

// The server is reset first, then a new service is made for the run about to start.
void KeptMessagingRunsTest::nextRunWithAService() {
  server.reset();
  service = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(service));
}

}  // namespace velmo_test
