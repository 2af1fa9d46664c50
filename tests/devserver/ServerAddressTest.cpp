// The development server answers only requests addressed to it as the app addresses them: a "Host" naming its own
// address and port, and none of the marks a browser gives a request that a page of another site makes. Any site the
// person visits could otherwise make the browser post forms to 127.0.0.1 (codes, registrations and logins need no
// login), and a page served from a name that resolves to 127.0.0.1 could reach every route. The refusal comes with
// the request's head, before any route sees it; the app's own requests (libcurl names the server's address and port
// in "Host" and sends no "Origin") go through.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>

#include "core/network/InterfaceManager.h"
#include "core/network/SessionReplyModels.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/RawClient.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/FieldPosts.h"
#include "support/TestProcess.h"

using platform::Json;
using namespace raw_client;

namespace {

class ServerAddressTest : public velmo_test::ProcessTest {
 protected:
  // The code flows answer every client here, as with a run's fixed code: a request refused below is refused for
  // where it comes from as a browser marks it, before any route, and not for being no request of the phone's.
  void SetUp() override {
    velmo_test::drawTestCodes(server);
    server.setCodeFlowsOpen(true);
    ASSERT_TRUE(server.start());
  }
  void TearDown() override { server.stop(); }

  std::string port() const { return std::to_string(server.port()); }
  // A router call signed as the app signs it, posted as a form with `headers` (httplib names the server's address
  // and port in "Host" unless they name another): the router's refusal words, "" when it took the call, or
  // "(status)" when the server refused the request itself.
  std::string routerCall(const char* method, const Json& fields, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", server.port());
    const Json signedFields = velmo_test::routerFields(method, fields);
    httplib::Params form;
    for (const auto& [name, value] : signedFields.items()) form.emplace(name, value.get<std::string>());
    const auto answer = client.Post("/forward/api/rest/router", headers, form);
    if (!answer) return "(no answer)";
    if (answer->status != 200) return "(" + std::to_string(answer->status) + ")";
    const auto reply = platform::parseJson(answer->body);
    return reply ? velmo_test::routerRefusal(*reply) : "(not JSON)";
  }

  devserver::DevServer server;
};

// Each row's header lines follow the request line of a GET of a page no route has: 404 is an answer of the routes,
// the others the server's refusal before them. A browser names the port in "Host" whenever it is not 80, so an
// address without one, or of another port, is no request of the app's; a name that resolves to 127.0.0.1 is a
// page's of another site. Lines ending in a bare LF are no header lines to httplib, nor to the server.
TEST_F(ServerAddressTest, RequestsAddressedElsewhereOrMarkedByAnotherSiteAreRefusedBeforeAnyRoute) {
  const std::string own = "127.0.0.1:" + port();
  const std::string host = "Host: " + own + "\r\n";
  struct Row {
    const char* name;
    std::string headers;
    int status;
  };
  const Row rows[] = {
      {"its own address and port", host, 404},
      {"localhost and its port", "Host: localhost:" + port() + "\r\n", 404},
      {"localhost in capitals", "Host: LOCALHOST:" + port() + "\r\n", 404},
      {"no Host", "", 400},
      {"two", host + host, 400},
      {"no port", "Host: 127.0.0.1\r\n", 421},
      {"another port", "Host: 127.0.0.1:1\r\n", 421},
      {"its port with a digit more", "Host: " + own + "0\r\n", 421},
      {"a name that resolves here", "Host: pages.example:" + port() + "\r\n", 421},
      {"its address with a final dot", "Host: 127.0.0.1.:" + port() + "\r\n", 421},
      {"the IPv6 loopback", "Host: [::1]:" + port() + "\r\n", 421},
      {"its own on a line ending in a bare LF", "Host: " + own + "\n", 400},
      {"its own after a line that is a bare LF", "\n" + host, 404},
      {"a form of another site", host + "Origin: http://pages.example\r\n", 403},
      {"a page of no origin", host + "Origin: null\r\n", 403},
      {"its own origin", host + "Origin: http://" + own + "\r\n", 404},
      {"its own origin by localhost", host + "Origin: http://localhost:" + port() + "\r\n", 404},
      {"another scheme", host + "Origin: https://" + own + "\r\n", 403},
      {"another port's origin", host + "Origin: http://" + own + "0\r\n", 403},
      {"another site's origin on a line ending in a bare LF", host + "Origin: http://pages.example\n", 404},
      {"fetched for another site", host + "Sec-Fetch-Site: cross-site\r\n", 403},
      {"fetched for another port's page", host + "Sec-Fetch-Site: same-site\r\n", 403},
      {"fetched for its own page", host + "Sec-Fetch-Site: same-origin\r\n", 404},
      {"asked for by the person", host + "Sec-Fetch-Site: none\r\n", 404},
      {"from another site's page", host + "Referer: http://pages.example/a\r\n", 403},
      {"from another port's page", host + "Referer: http://" + own + "0/a\r\n", 403},
      {"from its own page", host + "Referer: http://" + own + "/a\r\n", 404},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(statusOf(server.port(), "GET /no-such-page HTTP/1.1\r\n" + row.headers + "\r\n"), row.status);
  }
  // Refused with its head: the body a form announces is never waited for.
  EXPECT_EQ(statusOf(server.port(), "POST /forward/api/rest/router HTTP/1.1\r\n" + host +
                                        "Origin: http://pages.example\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 60000\r\n\r\n"),
            403);
}

// A code request a page of another site posts, signed as the app signs it (the signing secret ships with the app),
// reaches no route: no code is sent, so none can be checked; the app's own request then sends one. The same for a
// page of a name that resolves to 127.0.0.1.
TEST_F(ServerAddressTest, ACodeRequestAnotherSitePostsSendsNoCode) {
  const char* number = "13700000001";
  const Json send = {{"userPhone", number}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}};
  const Json check = {{"userPhone", number}, {"type", "1"}, {"code", velmo_test::kTestCode}};
  EXPECT_EQ(routerCall("tarka.velmo.sms.code.send", send, {{"Origin", "http://pages.example"}}), "(403)");
  EXPECT_EQ(routerCall("tarka.velmo.sms.code.send", send, {{"Host", "pages.example:" + port()}}), "(421)");
  EXPECT_NE(routerCall("tarka.velmo.sms.code.validate", check), "") << "no code was sent";
  EXPECT_EQ(routerCall("tarka.velmo.sms.code.send", send), "");
  EXPECT_EQ(routerCall("tarka.velmo.sms.code.validate", check), "");
}

// The app's own requests, through its own HTTP layer (libcurl), go through: a login and a page, with the server's
// address as `velmo` gives it, in capitals, and as localhost.
class TheAppsOwnRequestsTest : public velmo_test::DevServerRoutesTest {};

TEST_F(TheAppsOwnRequestsTest, GoThroughWhateverWayTheServersAddressIsWritten) {
  const std::string port = std::to_string(server.port());
  for (const std::string& base : {"http://127.0.0.1:" + port, "HTTP://127.0.0.1:" + port, "http://localhost:" + port}) {
    SCOPED_TRACE(base);
    for (const auto& [name, value] : server.hostSettings()) {
      platform::Settings::shared().override(
          name, value.rfind(server.baseUrl(), 0) == 0 ? base + value.substr(server.baseUrl().size()) : value);
    }
    logIn();
    platform::net::HttpClient client;
    std::optional<int> status;
    client.send(platform::net::HttpRequest(platform::net::HttpMethod::Get, base + "/img/logo.png"),
                [&status](platform::net::HttpResult result) { status = result ? result.reply().status : 0; });
    ASSERT_TRUE(app.runUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, 200);
  }
}

}  // namespace
