// The phone's mark as the app's network layer carries it: on the app's own requests to the origin it was held for
// and on nothing else (a page of the web view at that origin, an address someone outside supplied, another port,
// a redirect that leaves the origin, any request once the mark has ended), never in the console log.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpErrorCodes.h"
#include "platform/net/PhoneMark.h"
#include "platform/runtime/Process.h"
#include "platform/ui/WebView.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"

namespace {

using platform::net::HttpMethod;
using platform::net::HttpRequest;
using platform::net::PhoneMark;
using velmo_test::Reply;

constexpr const char* kMark = "5eb63bbbe01eeed093cb22bb8f5acdc3b2f7e39a5a38ee7f3d8e6e7c09c5d1a4";

class PhoneMarkTest : public velmo_test::UiTest {
 protected:
  PhoneMarkTest() {
    own.on("GET", "/own", Reply::text("own"));
    own.on("GET", "/again", Reply::text("", 302).withHeader("Location", "/own"));
    own.on("GET", "/away", Reply::text("", 302).withHeader("Location", other.url("/page")));
    other.on("GET", "/page", Reply::text("other"));
    // A Location no check of the app reads, which libcurl would follow: a blank in the path.
    own.on("GET", "/spaced", Reply::text("", 302).withHeader("Location", other.url("/a b")));
  }

  // Sends the request and waits for its end: the error's code, 0 for a success.
  long fetch(HttpRequest request) {
    std::optional<long> code;
    client.send(std::move(request), [&](platform::net::HttpResult result) { code = result ? 0 : result.error().code; });
    EXPECT_TRUE(app.runUntil([&] { return code.has_value(); }));
    return code.value_or(1);
  }
  long get(const std::string& url) { return fetch(HttpRequest(HttpMethod::Get, url)); }
  // The mark the last request to `backend` carried; none when it carried none.
  static std::optional<std::string> carried(const velmo_test::FakeBackend& backend) {
    const auto last = backend.lastRequest();
    return last ? last->header(PhoneMark::kHeader) : std::nullopt;
  }

  velmo_test::FakeBackend own;
  velmo_test::FakeBackend other;
  platform::net::HttpClient client;
};

TEST_F(PhoneMarkTest, OnlyTheAppsOwnRequestsToItsOriginCarryIt) {
  auto& console = platform::Process::current().console();
  console.startCapture();
  {
    const PhoneMark held(own.baseUrl(), kMark);
    EXPECT_EQ(get(own.url("/own")), 0);
    EXPECT_EQ(carried(own), kMark) << "the app's own request";

    HttpRequest page(HttpMethod::Get, own.url("/own"));
    page.ownRequest = false;
    EXPECT_EQ(fetch(page), 0);
    EXPECT_EQ(carried(own), std::nullopt) << "a page's";

    HttpRequest named(HttpMethod::Get, own.url("/own"));
    named.publicAddressesOnly = true;
    named.allowedOrigins = {"127.0.0.1:" + std::to_string(own.port())};
    EXPECT_EQ(fetch(named), 0);
    EXPECT_EQ(carried(own), std::nullopt) << "an address someone outside supplied";

    EXPECT_EQ(get(other.url("/page")), 0);
    EXPECT_EQ(carried(other), std::nullopt) << "another port";

    EXPECT_EQ(get(own.url("/again")), 0);
    EXPECT_EQ(carried(own), kMark) << "a redirect within the origin";

    const size_t reached = other.requestCount();
    EXPECT_EQ(get(own.url("/away")), platform::net::http_error::kCannotConnectToHost);
    EXPECT_EQ(other.requestCount(), reached) << "a redirect to another origin is not followed with it";
  }
  EXPECT_EQ(get(own.url("/own")), 0);
  EXPECT_EQ(carried(own), std::nullopt) << "once the mark has ended";

  const auto lines = console.captured();
  console.stopCapture();
  ASSERT_FALSE(lines.empty()) << "each request is logged";
  for (const auto& line : lines) EXPECT_EQ(line.find(kMark), std::string::npos) << line;
}

// One mark held in place of another: a mark assigned over is withdrawn, whether by a mark or by none; while two are
// held for one origin the newer is carried, and the older again once the newer ends; a mark moved to another holder
// is still held.
TEST_F(PhoneMarkTest, TheNewerOfTwoIsCarriedAndOneAssignedOverIsWithdrawn) {
  PhoneMark held(own.baseUrl(), "first");
  held = PhoneMark(own.baseUrl(), "second");
  EXPECT_EQ(get(own.url("/own")), 0);
  EXPECT_EQ(carried(own), "second");
  {
    const PhoneMark newer(own.baseUrl(), "third");
    EXPECT_EQ(get(own.url("/own")), 0);
    EXPECT_EQ(carried(own), "third") << "the newer of two";
  }
  EXPECT_EQ(get(own.url("/own")), 0);
  EXPECT_EQ(carried(own), "second") << "the older once the newer ended";

  PhoneMark taken(std::move(held));
  EXPECT_EQ(get(own.url("/own")), 0);
  EXPECT_EQ(carried(own), "second") << "moved, not withdrawn";
  taken = PhoneMark();
  EXPECT_EQ(get(own.url("/own")), 0);
  EXPECT_EQ(carried(own), std::nullopt) << "assigned over by none";
}

// A redirect to a Location that reads as no address of the app's checks ends the transfer before anything reaches
// where it points, whether the request carries the mark or not: libcurl, left to it, follows "http://host/a b" with
// the request's header fields, past the cleartext check and the mark's origin.
TEST_F(PhoneMarkTest, ARedirectToALocationNoCheckReadsEndsEveryTransfer) {
  const struct {
    const char* what;
    bool markHeld;
    bool ownRequest;
  } cases[] = {
      {"the app's own request, marked", true, true},
      {"a page's request, which carries no mark", true, false},
      {"the app's own request, with no mark held", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PhoneMark held = c.markHeld ? PhoneMark(own.baseUrl(), kMark) : PhoneMark();
    const size_t reachedOther = other.requestCount();
    HttpRequest request(HttpMethod::Get, own.url("/spaced"));
    request.ownRequest = c.ownRequest;
    EXPECT_EQ(fetch(request), platform::net::http_error::kBadServerResponse);
    EXPECT_EQ(other.requestCount(), reachedOther);
  }
}

// A page the web view loads from the marked origin is the page's asking, not the app's: it carries no mark.
TEST_F(PhoneMarkTest, APageTheWebViewLoadsFromItsOriginCarriesNone) {
  const PhoneMark held(own.baseUrl(), kMark);
  auto web = std::make_shared<ui::WebView>(ui::Rect(0, 64, 320, 504));
  window->addSubview(web);
  web->loadRequest({own.url("/own")});
  ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
  ASSERT_EQ(own.requestCount(), 1u);
  EXPECT_EQ(carried(own), std::nullopt);
}

}  // namespace
