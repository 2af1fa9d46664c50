// The kit's form requests: the escaping of fields, the body every method carries, and what reaches each handler
// of an operation against a real loopback server, on the main thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHHTTPClient.h"
#include "chatkit/XHOperationNetworkKit.h"
#include "chatkit/XHURLEncoding.h"
#include "platform/json/Json.h"
#include "platform/runtime/Dispatch.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"

namespace {

using platform::net::HttpMethod;
using velmo_test::Reply;

// Unreserved characters (letters, digits, "-", "_", ".", "~") pass unchanged, while separators,
// braces, space, "%" and '"' become uppercase %XX. Text outside ASCII is escaped one UTF-8 byte at
// a time, so the two characters "咖啡" give six escapes. An empty string stays empty.
TEST(XHURLEncodingTest, SeparatorsAndTextOutsideASCIIAreEscaped) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain-Text_1.0~", "plain-Text_1.0~"},
      {";/?:@&=$+{}<>,", "%3B%2F%3F%3A%40%26%3D%24%2B%7B%7D%3C%3E%2C"},
      {"a b%c\"", "a%20b%25c%22"},
      {"咖啡", "%E5%92%96%E5%95%A1"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlEncodedUTF8String(c.in), c.out) << c.in;
}

// Parameters keep the order they were given rather than being sorted: {z, a} gives "z=1&a=2". GET
// carries them in the body just as POST does, and no Content-Type header is added.
TEST(XHHTTPClientRequestTest, ParametersGoIntoTheBodyInOrderForEveryMethod) {
  const struct {
    XHHTTPClient::Parameters parameters;
    std::string body;
  } cases[] = {
      {{}, ""},
      {{{"name", "a&b=c"}, {"x", "1"}}, "name=a%26b%3Dc&x=1"},
      {{{"z", "1"}, {"a", "2"}}, "z=1&a=2"},
      {{{"城市", "深圳 南山"}}, "%E5%9F%8E%E5%B8%82=%E6%B7%B1%E5%9C%B3%20%E5%8D%97%E5%B1%B1"},
  };
  for (const auto& c : cases) {
    for (HttpMethod method : {HttpMethod::Get, HttpMethod::Post}) {
      // The request is only built and prepared here, never sent, so nothing has to listen at port
      // 1.
      const auto request = XHHTTPClient::requestWithURLString("http://127.0.0.1:1/p", method, c.parameters);
      EXPECT_EQ(request.method, method);
      EXPECT_EQ(request.url, "http://127.0.0.1:1/p");
      EXPECT_EQ(request.timeout, XHHTTPClient::kTimeout);
      const auto prepared = request.prepare();
      ASSERT_TRUE(std::holds_alternative<platform::net::HttpRequest::Prepared>(prepared));
      const auto& wire = std::get<platform::net::HttpRequest::Prepared>(prepared);
      // Comparing with an optional that holds the body means empty parameters still yield a
      // present, empty body, not an absent one.
      EXPECT_EQ(wire.body, std::optional<std::string>(c.body));
      EXPECT_FALSE(wire.headers.contains("Content-Type"));
    }
  }
  // requestForPath builds its URL by appending the path to kBaseURL, with nothing in between.
  EXPECT_EQ(XHHTTPClient::requestForPath(HttpMethod::Get, "/users", {}).url,
            std::string(XHHTTPClient::kBaseURL) + "/users");
}

// What the handlers of one operation heard, and whether each ran on the main thread.
struct XHNetworkKitHeard {
  // The outer optional records that the JSON handler ran; the inner value may be empty when the
  // body is not JSON, as the second test checks.
  std::optional<platform::JsonAny> json;
  std::optional<std::string> data;
  std::optional<XHURLResponse> response;
  bool failed = false;
  std::optional<platform::net::HttpError> error;
  std::vector<std::pair<uint64_t, double>> progress;
  // Every handler ORs into this flag, so one call off the main thread stays recorded through later
  // calls.
  bool offMain = false;
  // Only a success or failure handler counts as done; progress reports alone do not end a run.
  bool done() const { return json || data || failed; }
};

class XHOperationNetworkKitTest : public velmo_test::ProcessTest {
 protected:
  // raw chooses a SuccessHandler that receives the bytes and response instead of a
  // JSONSuccessHandler. Each handler captures heard by reference, so results land in the fixture
  // and resetting heard between runs reuses the same object.
  std::shared_ptr<XHOperationNetworkKit> makeOperation(HttpMethod method, const std::string& path,
                                                       XHHTTPClient::Parameters parameters, bool raw) {
    auto request = XHHTTPClient::requestWithURLString(backend.url(path), method, parameters);
    auto& h = heard;
    XHOperationNetworkKit::FailureHandler failure = [&h](const std::string& data,
                                                         const std::optional<XHURLResponse>& response,
                                                         const std::optional<platform::net::HttpError>& error) {
      h.offMain |= !platform::dispatch::isMainThread();
      h.failed = true;
      h.data = data;
      h.response = response;
      h.error = error;
    };
    std::shared_ptr<XHOperationNetworkKit> operation;
    if (raw) {
      operation = XHOperationNetworkKit::initWithRequest(
          request,
          XHOperationNetworkKit::SuccessHandler([&h](const std::string& data, const XHURLResponse& response) {
            h.offMain |= !platform::dispatch::isMainThread();
            h.data = data;
            h.response = response;
          }),
          failure);
    } else {
      operation = XHOperationNetworkKit::initWithRequest(
          request,
          XHOperationNetworkKit::JSONSuccessHandler([&h](const platform::JsonAny& json) {
            h.offMain |= !platform::dispatch::isMainThread();
            h.json = json;
          }),
          failure);
    }
    operation->setProgressHandler([&h](uint64_t total, double fraction) {
      h.offMain |= !platform::dispatch::isMainThread();
      h.progress.emplace_back(total, fraction);
    });
    return operation;
  }

  void runOperation(const std::shared_ptr<XHOperationNetworkKit>& operation) {
    operation->startRequest();
    // The app's loop is pumped until a handler has reported and the operation reports finished. An
    // ASSERT failure here returns only from this helper, not from the calling test.
    ASSERT_TRUE(app.runUntil([&] { return heard.done() && operation->isFinished(); }));
    // Draining the remaining queued work lets any late callback run before offMain is checked.
    app.runUntilIdle();
    EXPECT_FALSE(heard.offMain);
  }

  velmo_test::FakeBackend backend;
  XHNetworkKitHeard heard;
};

TEST_F(XHOperationNetworkKitTest, ASuccessIsParsedAsJSONAndTheFormBodyReachesTheServer) {
  backend.on("POST", "/info", Reply::json(R"({"code":0,"name":"墨"})"));
  runOperation(makeOperation(HttpMethod::Post, "/info", {{"id", "7&8"}}, false));
  ASSERT_TRUE(heard.json && heard.json->has_value());
  EXPECT_EQ((**heard.json).value("name", std::string()), "墨");
  const auto sent = backend.lastRequest();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  EXPECT_EQ(sent->target, "/info");
  // The "&" inside the value is sent as %26, so the server sees one field, "id", and not two.
  EXPECT_EQ(sent->body, "id=7%268");
  // This response produces exactly one progress report.
  EXPECT_EQ(heard.progress.size(), 1u);
}

TEST_F(XHOperationNetworkKitTest, ABodyThatIsNoJSONGivesAnEmptyValueAndARawHandlerGetsTheBytes) {
  // A type the server does not compress, so that the announced length is the body's own.
  Reply bytes = Reply::text("not json");
  bytes.contentType = "application/octet-stream";
  backend.on("POST", "/text", bytes);
  runOperation(makeOperation(HttpMethod::Post, "/text", {}, false));
  ASSERT_TRUE(heard.json);
  EXPECT_FALSE(heard.json->has_value());

  // The second operation's handlers write into the same heard, so it is cleared first.
  heard = {};
  runOperation(makeOperation(HttpMethod::Post, "/text", {}, true));
  EXPECT_EQ(heard.data, std::optional<std::string>("not json"));
  ASSERT_TRUE(heard.response);
  EXPECT_EQ(heard.response->statusCode, 200);
  // 8 is the length of "not json", which the server announces unchanged because it does not
  // compress this type.
  EXPECT_EQ(heard.response->expectedContentLength, std::optional<uint64_t>(8));
  ASSERT_EQ(heard.progress.size(), 1u);
  // Each report is (total bytes, fraction done); the single report here covers the whole body,
  // giving (8, 1.0).
  EXPECT_EQ(heard.progress[0], std::make_pair(uint64_t{8}, 1.0));
}

TEST_F(XHOperationNetworkKitTest, AStatusOutsideSuccessGoesToTheFailureHandlerWithoutAnError) {
  backend.on("GET", "/gone", Reply::text("no such page", 404));
  runOperation(makeOperation(HttpMethod::Get, "/gone", {}, false));
  EXPECT_TRUE(heard.failed);
  EXPECT_FALSE(heard.json);
  // A 404 is not a transfer error: the failure handler gets the response and body but no
  // HttpError.
  EXPECT_FALSE(heard.error);
  ASSERT_TRUE(heard.response);
  EXPECT_EQ(heard.response->statusCode, 404);
  EXPECT_EQ(heard.data, std::optional<std::string>("no such page"));
}

TEST_F(XHOperationNetworkKitTest, ATransferThatFailsGoesToTheFailureHandlerWithItsError) {
  backend.on("GET", "/drop", Reply::dropped());
  runOperation(makeOperation(HttpMethod::Get, "/drop", {}, false));
  EXPECT_TRUE(heard.failed);
  EXPECT_TRUE(heard.error);
  // When the connection is dropped, neither a response nor any progress report arrives before the
  // failure.
  EXPECT_FALSE(heard.response);
  EXPECT_TRUE(heard.progress.empty());

  // The kit names no server of its own: its requests fail rather than go anywhere.
  bool failed = false;
  XHHTTPClient::GETPath(
      "/users", {}, [](const platform::JsonAny&) { ADD_FAILURE() << "no server answers the placeholder"; },
      [&](const std::string&, const std::optional<XHURLResponse>& response,
          const std::optional<platform::net::HttpError>& error) {
        failed = true;
        EXPECT_FALSE(response);
        EXPECT_TRUE(error);
      });
  // The loop is pumped until the failure handler runs; reaching the success handler instead is
  // reported as a test failure.
  ASSERT_TRUE(app.runUntil([&] { return failed; }));
}

}  // namespace
