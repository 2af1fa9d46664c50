/*
 * Helpers that send the app's configured requests and router calls to a development server and
 * wait for the replies, plus the route-test fixture. Each request goes through the app's own HTTP
 * client, and TestProcess::runUntil turns the callback into a blocking wait: the callback sets an
 * optional, and the loop runs until that optional is filled. The fixture's constructor starts the
 * server and points the app's settings at it. The destructor clears the login token that logIn and
 * registerAndLogIn store in the shared AppDataService.
 */
#include "devserver/RoutesTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/network/CoreReplyModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "devserver/TestCodes.h"
#include "platform/fs/FileManager.h"
#include "platform/json/JsonParse.h"
#include "platform/net/FormBody.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/FieldPosts.h"

namespace velmo_test {

std::string configuredReplyBody(TestProcess& app, std::string_view type, const platform::Json& parameters,
                                const std::string& token) {
  // The request comes from the app's configuration, so the tests exercise the app's real paths and
  // signing.
  auto prepared = HttpServiceWrapper::instance().prepareRequest(type, parameters);
  if (!prepared) {
    ADD_FAILURE() << type << " has no entry";
    return {};
  }
  // The token goes into Authorization exactly as given. phoneRouterReply instead adds a "Bearer "
  // prefix.
  if (!token.empty()) prepared->request.headers.set("Authorization", token);
  platform::net::HttpClient client;
  std::optional<std::string> body;
  client.send(std::move(prepared->request),
              [&body](platform::net::HttpResult result) { body = result ? result.reply().body : std::string(); });
  EXPECT_TRUE(app.runUntil([&] { return body.has_value(); }));
  return body.value_or("");
}

platform::Json configuredReplyJson(TestProcess& app, std::string_view type, const platform::Json& parameters) {
  auto parsed = platform::parseJson(configuredReplyBody(app, type, parameters));
  return parsed ? *parsed : platform::Json();
}

std::string routerRefusal(const platform::Json& reply) {
  if (!reply.is_object()) return "(no reply)";
  if (reply.value("errorCount", "") == "0") return {};
  // A missing errInfoList reads as an empty array, and that case gives "?".
  const platform::Json errors = reply.value("errInfoList", platform::Json::array());
  return errors.empty() ? std::string("?") : errors[0].value("errorDes", "?");
}

platform::Json phoneRouterReply(TestProcess& app, const devserver::DevServer& server, const char* method,
                                const platform::Json& fields, const std::string& token) {
  platform::net::HttpRequest request(platform::net::HttpMethod::Post, server.baseUrl() + "/forward/api/rest/router");
  platform::net::FormBody form;
  const platform::Json signedFields = routerFields(method, fields);
  // routerFields adds the signature. Every value must be a JSON string, because get<std::string>
  // is called on each one.
  for (const auto& [name, value] : signedFields.items()) form.add(name, value.get<std::string>());
  request.body = std::move(form);
  if (!token.empty()) request.headers.set("Authorization", "Bearer " + token);
  platform::net::HttpClient client;
  std::optional<std::string> body;
  client.send(std::move(request),
              [&body](platform::net::HttpResult result) { body = result ? result.reply().body : std::string(); });
  EXPECT_TRUE(app.runUntil([&] { return body.has_value(); }));
  auto parsed = platform::parseJson(body.value_or(""));
  return parsed ? *parsed : platform::Json();
}

void pointAppAt(const devserver::DevServer& server) {
  registerCoreReplyModels();
  // Each host setting the server reports overrides the app's shared Settings.
  for (const auto& [name, value] : server.hostSettings()) platform::Settings::shared().override(name, value);
  NetworkStatus::set(NetworkStatus::kWiFi);
}

DevServerRoutesTest::DevServerRoutesTest() {
  // Test codes are drawn before the server starts, and the app is pointed at the server only after
  // the start has been tried.
  drawTestCodes(server);
  EXPECT_TRUE(server.start());
  pointAppAt(server);
}

// The token is held in a process-wide instance, so it would otherwise carry over into the next
// test.
DevServerRoutesTest::~DevServerRoutesTest() { AppDataService::instance().setToken(std::nullopt); }

void DevServerRoutesTest::logIn(const char* phone, const char* password) {
  std::optional<std::string> token;
  InterfaceManager::userLoginWith(phone, password, [&](bool ok, const auto&, const ReplyObject& reply) {
    auto model = reply.as<TokenInfoModel>();
    // A failed login stores an empty token so that the wait below still ends. The empty token then
    // fails the ASSERT.
    token = ok && model ? model->access_token.value_or("") : "";
  });
  ASSERT_TRUE(app.runUntil([&] { return token.has_value(); }));
  ASSERT_FALSE(token->empty());
  AppDataService::instance().setToken(*token);
}

void DevServerRoutesTest::registerAndLogIn(const char* phone, const char* password, const char* nickName) {
  using platform::Json;
  // The registration path is: request an SMS code, validate kTestCode, register with isLogin "1",
  // then log in. Every step must come back without a refusal.
  ASSERT_EQ(routerRefusal(send(kRequestTypeGetSMSCode,
                               Json{{"userPhone", phone}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}})),
            "");
  ASSERT_EQ(
      routerRefusal(send(kRequestTypeValidateSMSCode, Json{{"userPhone", phone}, {"type", "1"}, {"code", kTestCode}})),
      "");
  ASSERT_EQ(routerRefusal(send(kRequestTypeRegister,
                               Json{{"phone", phone}, {"pwd", password}, {"nickName", nickName}, {"isLogin", "1"}})),
            "");
  logIn(phone, password);
}

std::string DevServerRoutesTest::uploadAvatar() {
  const auto file = app.container() / "tempHeadImage.png";
  // The file is written into the app's container under the name the profile flow uses. Its bytes
  // begin with the JPEG marker.
  EXPECT_TRUE(platform::fs::writeFileAtomically(file, "\xFF\xD8jpeg"));
  std::optional<ResultModel> uploaded;
  HttpServiceWrapper::instance().uploadFile("logo", file.string(), platform::Json::object(), kRequestTypeUpdateUserInfo,
                                            [&](bool, const ResultModel& r) { uploaded = r; });
  EXPECT_TRUE(app.runUntil([&] { return uploaded.has_value(); }));
  // Upload code 0 counts as success. On failure the reply's message is printed.
  EXPECT_EQ(uploaded.value_or(ResultModel()).code, 0) << uploaded.value_or(ResultModel()).message;
  // The avatar's address is read back from the profile, not taken from the upload's reply.
  return send(kRequestTypeGetUserInfo, platform::Json::object())["userInfo"].value("logo", "");
}

}  // namespace velmo_test
