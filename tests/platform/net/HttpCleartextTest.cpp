#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/net/CleartextPolicy.h"
#include "platform/settings/Settings.h"

using namespace platform::net;

namespace net_test {
namespace {

TEST(CleartextPolicy, HttpGoesOnlyToLoopbackAndListedHosts) {
  const struct {
    const char* scheme;
    const char* host;
    const char* allowed;
    bool permitted;
  } cases[] = {
      {"https", "router.velmo.example", "", true},
      {"http", "router.velmo.example", "", false},
      {"http", "127.0.0.1", "", true},
      {"http", "127.200.3.4", "", true},
      {"http", "128.0.0.1", "", false},
      {"http", "10.0.0.1", "", false},
      {"http", "[::1]", "", true},
      {"http", "::1", "", true},
      {"http", "[::2]", "", false},
      {"http", "[::ffff:127.0.0.1]", "", true},
      {"http", "localhost", "", true},
      {"http", "LocalHost", "", true},
      {"http", "localhost.evil.example", "", false},
      {"http", "127.0.0.1.evil.example", "", false},
      {"http", "router.velmo.example", "m.velmo.example, Router.Velmo.Example", true},
      {"http", "ROUTER.velmo.example", "m.velmo.example\trouter.velmo.example", true},
      // A final dot is part of the host as libcurl asks the resolver for it: "127.0.0.1." is a name, not this
      // machine's address, and a listed name matches only as it is written.
      {"http", "router.velmo.example.", "router.velmo.example", false},
      {"http", "router.velmo.example.", "Router.Velmo.Example.", true},
      {"http", "router.velmo.example", "router.velmo.example.", false},
      {"http", "127.0.0.1.", "", false},
      {"http", "localhost.", "", false},
      // A listed name is a host alone, read as an address's host is.
      {"http", "10.0.0.1", "10.1", true},
      {"http", "router.velmo.example", "router.velmo.example:80", false},
      {"http", "router.velmo.example", "http://router.velmo.example", false},
      {"http", "velmo.example", "router.velmo.example", false},
      {"http", "router.velmo.example", "router.velmo.example.evil", false},
      // A listed name is the whole host, never the end of a longer one.
      {"http", "evilrouter.velmo.example", "router.velmo.example", false},
      {"http", "evil.router.velmo.example", "router.velmo.example", false},
      {"http", "xrouter.velmo.example.", "router.velmo.example", false},
      {"HTTP", "router.velmo.example", "", false},
      {"http", "", ",, ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleartext_policy::permits(c.scheme, c.host, c.allowed), c.permitted)
        << c.scheme << "://" << c.host << " with [" << c.allowed << "]";
  }
}

class HttpCleartextTest : public HttpTest {};

TEST_F(HttpCleartextTest, ForeignHttpIsRefusedBeforeAnyConnection) {
  // ".invalid" never resolves: a DNS failure here would mean the transfer got as far as looking it up.
  for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Post}) {
    const Outcome outcome = fetch(HttpRequest(method, "http://example.invalid/login"));
    EXPECT_EQ(outcome.errorCode(), http_error::kSecureConnectionRequired);
    EXPECT_EQ(outcome.error().description, "因为App传输安全策略要求使用安全连接，所以无法载入资源。");
  }
  Outcome download;
  client.download("http://example.invalid/picture.png", scratch() / "picture.png", download.completion());
  ASSERT_TRUE(app.runUntil([&] { return download.done(); }));
  EXPECT_EQ(download.errorCode(), http_error::kSecureConnectionRequired);
  EXPECT_FALSE(std::filesystem::exists(scratch() / "picture.png"));
}

TEST_F(HttpCleartextTest, ListedHostsAndLoopbackMayUseHttp) {
  server.routes().Get("/hello", server.reply(200, "hi"));
  server.start();
  const std::string byName = "http://localhost:" + std::to_string(server.port()) + "/hello";
  EXPECT_TRUE(fetch(HttpRequest(HttpMethod::Get, server.url("/hello"))).ok());
  EXPECT_TRUE(fetch(HttpRequest(HttpMethod::Get, byName)).ok());
}

TEST_F(HttpCleartextTest, TheListComesFromTheSettings) {
  // Nothing is fetched here: a listed foreign host would be looked up, and this machine reaches no other.
  EXPECT_FALSE(cleartext_policy::permits("http", "dev.velmo.example"));
  platform::Settings::shared().override("CLEARTEXT_HOSTS", "other.example DEV.velmo.example");
  EXPECT_TRUE(cleartext_policy::permits("http", "dev.velmo.example"));
  EXPECT_FALSE(cleartext_policy::permits("http", "router.velmo.example"));
  platform::Settings::shared().override("CLEARTEXT_HOSTS", "");
  EXPECT_EQ(fetch(HttpRequest(HttpMethod::Get, "http://dev.velmo.example/x")).errorCode(),
            http_error::kSecureConnectionRequired);
}

TEST_F(HttpCleartextTest, ShippedSettingsReachTheServicesOverHttpsOnly) {
  auto& settings = platform::Settings::shared();
  EXPECT_EQ(settings.find("CLEARTEXT_HOSTS"), "");
  for (const char* name : {"ROUTER_BASE_URL", "ROUTER_UPLOAD_URL", "APP_SERVER_BASE_URL", "IP_GEO_BASE_URL",
                           "PUSH_PAGE_BASE_URL", "BINDING_CHECK_BASE_URL", "OFFICIAL_SITE_URL", "MERCHANT_SITE_URL"}) {
    EXPECT_TRUE(settings.value(name).starts_with("https://")) << name << ": " << settings.value(name);
  }
}

TEST_F(HttpCleartextTest, RedirectToForeignHttpIsRefusedAndNotFollowed) {
  server.routes().Get("/away", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("http://example.invalid/harvest", 302);
  });
  server.routes().Get("/home", [this](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("http://localhost:" + std::to_string(server.port()) + "/to", 301);
  });
  // A blank in the path, which libcurl reads and the cleartext check would not: ended before any lookup of the host.
  server.routes().Get("/awaySpaced", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("http://example.invalid/a b", 302);
  });
  server.routes().Get("/to", server.reply(200, "arrived"));
  server.start();
  EXPECT_EQ(fetch(HttpMethod::Get, "/away").errorCode(), http_error::kSecureConnectionRequired);
  EXPECT_EQ(fetch(HttpMethod::Get, "/awaySpaced").errorCode(), http_error::kBadServerResponse);
  const Outcome home = fetch(HttpMethod::Get, "/home");
  ASSERT_TRUE(home.ok()) << home.error().description;
  EXPECT_EQ(home.reply().body, "arrived");
}

TEST(HttpCleartextTlsTest, HttpsPageRedirectingToForeignHttpIsRefused) {
  std::optional<velmo_test::TestProcess> app(std::in_place);
  const auto folder = app->container() / "tmp" / "tls";
  std::filesystem::create_directories(folder);
  const TestCertificate certificate = makeSelfSignedCertificate(folder, "IP:127.0.0.1");
  LoopbackServer https(certificate.certificate, certificate.key);
  https.routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("http://example.invalid/page", 302);
  });
  https.start();
  std::optional<HttpClient> client(std::in_place);
  HttpRequest request(HttpMethod::Get, https.url("/page"));
  request.caFile = certificate.certificate;
  Outcome outcome;
  client->send(std::move(request), outcome.completion());
  EXPECT_TRUE(app->runUntil([&] { return outcome.done(); }));
  EXPECT_EQ(outcome.errorCode(), http_error::kSecureConnectionRequired);
  // The Process, with its kept connections, ends before the server.
  client.reset();
  app.reset();
}

}  // namespace
}  // namespace net_test
