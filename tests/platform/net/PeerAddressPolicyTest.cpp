// Addresses that someone outside supplied reach only public addresses and the service's own hosts: a peer cannot
// make the phone fetch from its own loopback or its local network.
#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "platform/net/PeerAddressPolicy.h"
#include "platform/settings/Settings.h"

using namespace platform::net;

namespace net_test {
namespace {

TEST(PeerAddressPolicy, OnlyAddressesOfThePublicInternetArePublic) {
  const struct {
    const char* address;
    bool isPublic;
  } cases[] = {
      {"8.8.8.8", true},
      {"172.32.0.1", true},
      {"100.128.0.1", true},
      {"2606:4700::1111", true},
      {"::ffff:8.8.8.8", true},
      {"127.0.0.1", false},
      {"127.255.0.9", false},
      {"10.1.2.3", false},
      {"172.16.0.1", false},
      {"172.31.255.255", false},
      {"192.168.1.1", false},
      {"169.254.169.254", false},
      {"100.64.0.1", false},
      {"0.0.0.0", false},
      {"224.0.0.1", false},
      {"255.255.255.255", false},
      {"198.18.0.1", false},
      {"::1", false},
      {"::", false},
      {"fe80::1", false},
      {"fc00::1", false},
      {"fd12:3456::1", false},
      {"ff02::1", false},
      {"::ffff:127.0.0.1", false},
      {"::ffff:192.168.0.1", false},
      {"64:ff9b::7f00:1", false},
      {"2001:db8::1", false},
      // The IETF protocol block 2001::/23 (Teredo, benchmarking, ORCHID) from its first address to its last, and
      // the first addresses past it, which are ordinary global ones.
      {"2001::", false},
      {"2001:0:4136:e378:8000:63bf:3fff:fdd2", false},
      {"2001:100::1", false},
      {"2001:1ff:ffff:ffff:ffff:ffff:ffff:ffff", false},
      {"2001:200::", true},
      {"2000:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
      {"localhost", false},
      {"example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(peer_address_policy::isPublic(c.address), c.isPublic) << c.address;
}

TEST(PeerAddressPolicy, OriginsAreHostAndPortInLowerCase) {
  EXPECT_EQ(peer_address_policy::originOf("https://Router.Velmo.Example/a?b"), "router.velmo.example:443");
  EXPECT_EQ(peer_address_policy::originOf("http://127.0.0.1:8080/x"), "127.0.0.1:8080");
  EXPECT_EQ(peer_address_policy::originOf("HTTP://127.1:8080/x"), "127.0.0.1:8080");
  // As libcurl reaches it: a name with a final dot is looked up as written, "127.0.0.1." is no address.
  EXPECT_EQ(peer_address_policy::originOf("http://host./"), "host.:80");
  EXPECT_EQ(peer_address_policy::originOf("http://127.0.0.1.:8080/"), "127.0.0.1.:8080");
  EXPECT_EQ(peer_address_policy::originOf("ftp://host/"), "");
  EXPECT_EQ(peer_address_policy::originOf("not an address"), "");
}

class PeerAddressTest : public HttpTest {
 protected:
  void SetUp() override {
    other.routes().Get("/private", other.reply(200, "from this phone's own service"));
    other.start();
    server.routes().Get("/photo", server.reply(200, "photo"));
    server.routes().Get("/away", [this](const httplib::Request& request, httplib::Response& response) {
      server.record(request);
      response.set_redirect(other.url("/private"), 302);
    });
    server.start();
  }

  Outcome peerFetch(const std::string& url, std::vector<std::string> allowed) {
    HttpRequest request(HttpMethod::Get, url);
    request.publicAddressesOnly = true;
    request.allowedOrigins = std::move(allowed);
    return fetch(std::move(request));
  }

  LoopbackServer other;
};

TEST_F(PeerAddressTest, LoopbackIsReachedOnlyAtAnAllowedOrigin) {
  const std::string service = peer_address_policy::originOf(server.url("/"));
  const struct {
    const char* name;
    std::string url;
    std::vector<std::string> allowed;
    long code;
  } cases[] = {
      {"not allowed", server.url("/photo"), {}, http_error::kCannotConnectToHost},
      {"by this machine's name",
       "http://localhost:" + std::to_string(server.port()) + "/photo",
       {},
       http_error::kCannotConnectToHost},
      {"another port of the same host", server.url("/photo"), {"127.0.0.1:1"}, http_error::kCannotConnectToHost},
      {"the service's origin", server.url("/photo"), {service}, 0},
      {"redirected from the service to another port", server.url("/away"), {service}, http_error::kCannotConnectToHost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = peerFetch(c.url, c.allowed);
    EXPECT_EQ(outcome.errorCode(), c.code) << outcome.error().description;
  }
  EXPECT_EQ(server.seenCount("/photo"), 1u) << "only the allowed fetch reached it";
  EXPECT_EQ(other.seenCount("/private"), 0u);
  // An ordinary request goes anywhere, as before.
  EXPECT_TRUE(fetch(HttpMethod::Get, "/photo").ok());
}

// A connection the app's own requests left open to a private address would be reused without a new socket to
// judge: a peer's address naming that address is refused all the same, and nothing reaches the server.
TEST_F(PeerAddressTest, APrivateLiteralIsRefusedOnAConnectionAlreadyOpen) {
  ASSERT_TRUE(fetch(HttpMethod::Get, "/photo").ok());
  const Outcome outcome = peerFetch(server.url("/photo"), {});
  EXPECT_EQ(outcome.errorCode(), http_error::kCannotConnectToHost) << outcome.error().description;
  EXPECT_EQ(server.seenCount("/photo"), 1u);
  // The connection was there to be reused: the next ordinary request comes over it.
  ASSERT_TRUE(fetch(HttpMethod::Get, "/photo").ok());
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].remotePort, seen[0].remotePort);
}

TEST(PeerAddressPolicy, TheServicesOriginsComeFromItsSettings) {
  velmo_test::TestProcess app;
  auto& settings = platform::Settings::shared();
  settings.override("ROUTER_BASE_URL", "http://127.0.0.1:4711");
  settings.override(
      "WEB_TRUSTED_HOSTS",
      "m.velmo.example, Pages.Velmo.Example http://127.0.0.2:48540 shop.velmo.example:8443 ftp://x.example");
  const auto origins = peer_address_policy::serviceOrigins();
  for (const char* expected : {"127.0.0.1:4711", "m.velmo.example:443", "pages.velmo.example:80",
                               "app.velmo.example:443", "127.0.0.2:48540", "shop.velmo.example:8443"}) {
    EXPECT_NE(std::find(origins.begin(), origins.end(), expected), origins.end()) << expected;
  }
  // A trusted entry with a port stands for that port alone; an entry of another scheme for nothing.
  for (const char* absent : {"127.0.0.1:80", "127.0.0.2:80", "127.0.0.2:443", "shop.velmo.example:443", "x.example:21",
                             "x.example:80", "x.example:443"}) {
    EXPECT_EQ(std::find(origins.begin(), origins.end(), absent), origins.end()) << absent;
  }
}

}  // namespace
}  // namespace net_test
