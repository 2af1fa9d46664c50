// What the development server's route tests share: the server on a loopback port with the app's hosts pointed at
// it, the demo account's login, and configured requests sent as the app prepares them.
#pragma once

#include <string>
#include <string_view>

#include "devserver/DevServer.h"
#include "platform/json/Json.h"
#include "support/TestProcess.h"

namespace velmo_test {

// The reply body to a configured request as the app prepares (and, for the router, signs) it, with `token` as the
// login token its "Authorization" names when one is given; empty when the request has no entry (a test failure) or
// no reply came.
std::string configuredReplyBody(TestProcess& app, std::string_view type, const platform::Json& parameters,
                                const std::string& token = {});
// The same reply read as JSON; null when it is not JSON.
platform::Json configuredReplyJson(TestProcess& app, std::string_view type, const platform::Json& parameters);
// The refusal's words of a router reply: empty for a success, "(no reply)" for anything but an object.
std::string routerRefusal(const platform::Json& reply);
// A router call signed as the app signs it and sent through the app's own network layer to `server`, with `token`
// as its login when one is given: so, to a server started in this Process, the phone's own call. The reply as JSON,
// null for none.
platform::Json phoneRouterReply(TestProcess& app, const devserver::DevServer& server, const char* method,
                                const platform::Json& fields, const std::string& token = {});
// Points the app of the current Process at the server, on WiFi: another phone's, for a test that holds two.
void pointAppAt(const devserver::DevServer& server);

class DevServerRoutesTest : public ProcessTest {
 protected:
  DevServerRoutesTest();
  ~DevServerRoutesTest() override;

  // Logs the account in through the app's login call and keeps its token.
  void logIn(const char* phone = "13800000000", const char* password = "velmo2026");
  // Registers the number with the test's code, as a script may with the run's codes fixed, and logs it in.
  void registerAndLogIn(const char* phone, const char* password, const char* nickName);
  // Uploads a picture as the logged-in account's avatar, as the profile's completion does: the address its profile
  // then names.
  std::string uploadAvatar();
  platform::Json send(std::string_view type, const platform::Json& parameters) {
    return configuredReplyJson(app, type, parameters);
  }

  devserver::DevServer server;
};

}  // namespace velmo_test
