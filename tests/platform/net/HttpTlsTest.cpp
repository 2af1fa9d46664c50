/*
 * Checks that the HTTP client verifies a server's TLS certificate against the trusted set and the
 * host name. Each case fetches from an HTTPS loopback server whose self-signed certificate is made
 * on the spot, with a per-request CA file. The servers in servers_ are created during the test,
 * and TearDown ends the client and the Process while they still exist. The handler's record then
 * shows which handshakes got through.
 */
#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "LoopbackServer.h"

using namespace platform::net;

namespace net_test {
namespace {

// An HTTPS loopback server with a self-signed certificate made for the test.
class HttpTlsTest : public ::testing::Test {
 protected:
  // certificate is declared before https, so it is built first and its PEM paths exist when the
  // HTTPS server loads them; the route is added before start(), as LoopbackServer requires.
  struct Server {
    Server(const std::filesystem::path& folder, const std::string& subjectAltName)
        : certificate(makeSelfSignedCertificate(folder, subjectAltName)),
          https(certificate.certificate, certificate.key) {
      https.routes().Get("/secure", https.reply(200, "secure"));
      https.start();
    }
    TestCertificate certificate;
    LoopbackServer https;
  };

  // Like HttpTest::fetch, but each request carries its own caFile, and the client and Process are
  // reached through the optionals.
  Outcome fetch(const std::string& url, const std::filesystem::path& caFile) {
    HttpRequest request(HttpMethod::Get, url);
    request.caFile = caFile;
    Outcome outcome;
    client_->send(std::move(request), outcome.completion());
    EXPECT_TRUE(app_->runUntil([&] { return outcome.done(); }));
    return outcome;
  }

  // Made before, and ended after, the Process whose client connects to them.
  std::vector<std::unique_ptr<Server>> servers_;
  // Held in optionals only so that TearDown can end them early, before servers_ is destroyed.
  std::optional<velmo_test::TestProcess> app_{std::in_place};
  std::optional<HttpClient> client_{std::in_place};

  // The client goes first, then the Process. The servers outlive both and are destroyed with the
  // fixture.
  void TearDown() override {
    client_.reset();
    app_.reset();
  }

  // Must be called while app_ is alive, since the folder lies in its container.
  std::filesystem::path folderNamed(const std::string& name) {
    auto folder = app_->container() / "tmp" / name;
    std::filesystem::create_directories(folder);
    return folder;
  }
};

TEST_F(HttpTlsTest, CertificatesAreVerifiedAgainstTheTrustedSetAndTheHostName) {
  servers_.push_back(std::make_unique<Server>(folderNamed("ip"), "IP:127.0.0.1"));
  servers_.push_back(std::make_unique<Server>(folderNamed("other"), "DNS:other.example"));
  const Server& forThisHost = *servers_[0];
  const Server& forAnotherHost = *servers_[1];
  // The folder exists but the file is never written.
  const auto missing = folderNamed("none") / "missing.pem";
  const struct {
    const char* name;
    const Server& server;
    std::filesystem::path caFile;
    long code;  // 0: accepted
  } cases[] = {
      {"self-signed, system trust", forThisHost, {}, http_error::kServerCertificateUntrusted},
      {"trusted through the request's CA file", forThisHost, forThisHost.certificate.certificate, 0},
      {"trusted, but named for another host", forAnotherHost, forAnotherHost.certificate.certificate,
       http_error::kServerCertificateUntrusted},
      {"another server's certificate", forThisHost, forAnotherHost.certificate.certificate,
       http_error::kServerCertificateUntrusted},
      {"a CA file that does not exist", forThisHost, missing, http_error::kSecureConnectionFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = fetch(c.server.https.url("/secure"), c.caFile);
    // ASSERT_TRUE ends the test on failure, so reply() is read only when its ok() precondition
    // holds.
    if (c.code == 0) {
      ASSERT_TRUE(outcome.ok()) << outcome.error().description;
      EXPECT_EQ(outcome.reply().body, "secure");
    } else {
      EXPECT_EQ(outcome.errorCode(), c.code);
    }
  }
  // Only the trusted request got as far as the handler.
  EXPECT_EQ(forThisHost.https.seen().size(), 1u);
  EXPECT_TRUE(forAnotherHost.https.seen().empty());
}

}  // namespace
}  // namespace net_test
