/*
 * Checks FakeBackend, the HTTP test server, through real cpp-httplib clients: how it binds ports,
 * records each request (method, raw target, decoded path and query, form fields, JSON, multipart
 * parts, headers), picks scripted replies by method and exact or prefix path, and delays or drops
 * replies. Each test reaches it over loopback through clientOf, then reads the record back with
 * lastRequest, requests, requestsTo and waitForRequests, which stay readable after stop. Two tests
 * call the decoders decodeFormText and decodeMultipart directly, and the HTTPS tests check that a
 * backend built with Transport::Https serves only clients given its CA file and deletes that file
 * when it is destroyed.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/Json.h"
#include "support/FakeBackend.h"
#include "support/RouterSignature.h"

using namespace std::chrono_literals;
using velmo_test::FakeBackend;
using velmo_test::Fields;
using velmo_test::RecordedRequest;
using velmo_test::Reply;
using velmo_test::Transport;

namespace {

// Finite connect and read timeouts make a backend that never answers fail the test instead of
// hanging it.
httplib::Client clientOf(const FakeBackend& backend) {
  httplib::Client client("127.0.0.1", backend.port());
  client.set_connection_timeout(5s);
  client.set_read_timeout(10s);
  return client;
}

// A backend is bound and listening as soon as its constructor returns, since the port is read and
// used right away; "/ping" has no route, so the reply is a 404, but a result at all proves the
// server answered.
TEST(FakeBackendTest, StartsAndStopsRepeatedlyOnPortsOfItsOwn) {
  for (int round = 0; round < 10; ++round) {
    FakeBackend backend;
    ASSERT_GT(backend.port(), 0);
    EXPECT_EQ(backend.baseUrl(), "http://127.0.0.1:" + std::to_string(backend.port()));
    EXPECT_EQ(backend.url("/a?b=1"), backend.baseUrl() + "/a?b=1");
    // A plain HTTP backend has no certificate, so its CA path is empty.
    EXPECT_TRUE(backend.caFile().empty());
    auto client = clientOf(backend);
    auto res = client.Get("/ping");
    ASSERT_TRUE(res) << "round " << round << ": " << res.error();
  }

  // Five backends alive at once; collecting their ports in a set shows no two share a port.
  std::vector<std::unique_ptr<FakeBackend>> together;
  std::set<int> ports;
  for (int i = 0; i < 5; ++i) {
    together.push_back(std::make_unique<FakeBackend>());
    ports.insert(together.back()->port());
  }
  EXPECT_EQ(ports.size(), together.size()) << "backends running together have different ports";
}

TEST(FakeBackendTest, RefusesConnectionsOnceStoppedAndStopsOnlyOnce) {
  FakeBackend backend;
  backend.on("GET", "/a", Reply::text("ok"));
  auto client = clientOf(backend);
  ASSERT_TRUE(client.Get("/a"));
  backend.stop();
  // A second stop is allowed and does nothing more.
  backend.stop();
  auto res = client.Get("/a");
  EXPECT_FALSE(res);
  EXPECT_EQ(backend.requestCount(), 1u) << "what was recorded stays readable after stop";
}

TEST(FakeBackendTest, RecordsFormFieldsInOrderAndDecoded) {
  FakeBackend backend;
  auto client = clientOf(backend);
  // Mixes the cases the decoder must handle: a repeated "b", percent-encoded UTF-8, '+' as a
  // space, an escaped '&' and '+', an empty value "c=" and a bare "d"; for example
  // "a=%E4%BD%A0+x%26y" becomes "a" with "你 x&y".
  const std::string body = "b=2&a=%E4%BD%A0+x%26y&c=&d&b=3&e=1%2B1";
  ASSERT_TRUE(client.Post("/forward/api/rest/router", body, "application/x-www-form-urlencoded"));

  auto request = backend.lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->path, "/forward/api/rest/router");
  EXPECT_EQ(request->body, body);
  EXPECT_EQ(request->mediaType(), "application/x-www-form-urlencoded");
  EXPECT_EQ(request->form, (Fields{{"b", "2"}, {"a", "你 x&y"}, {"c", ""}, {"d", ""}, {"b", "3"}, {"e", "1+1"}}));
  EXPECT_EQ(request->formValue("b"), "2") << "the first of repeated fields";
  EXPECT_EQ(request->formValue("z"), std::nullopt);
  // For a form body the signed fields are exactly the form fields, duplicates and order included.
  EXPECT_EQ(request->signedFields(), request->form);
  EXPECT_FALSE(request->hasJson());
  EXPECT_TRUE(request->parts.empty());
}

TEST(FakeBackendTest, RecordsTheQueryBothRawAndDecoded) {
  FakeBackend backend;
  auto client = clientOf(backend);
  // Without URL encoding the client sends the target exactly as written, so the recorded raw
  // target and raw query can be compared byte for byte with the decoded ones.
  client.set_url_encode(false);
  ASSERT_TRUE(client.Get("/store/%7Elist?page=1&q=a%20b&q=c+d&u=http://x/y&empty=", {{"X-Seen", "1"}}));

  auto request = backend.lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->target, "/store/%7Elist?page=1&q=a%20b&q=c+d&u=http://x/y&empty=");
  // The path is percent-decoded (%7E becomes '~'), while the target above keeps it as sent.
  EXPECT_EQ(request->path, "/store/~list");
  EXPECT_EQ(request->rawQuery, "page=1&q=a%20b&q=c+d&u=http://x/y&empty=");
  // In the query both %20 and '+' decode to a space, slashes and ':' in a value stay, and "empty="
  // gives an empty value.
  EXPECT_EQ(request->query, (Fields{{"page", "1"}, {"q", "a b"}, {"q", "c d"}, {"u", "http://x/y"}, {"empty", ""}}));
  EXPECT_EQ(request->queryValue("page"), "1");
  EXPECT_TRUE(request->body.empty());
  EXPECT_TRUE(request->form.empty());
  EXPECT_FALSE(request->refusedByServer);

  auto res = client.Get("/store?next=/a?b=1", {{"X-Seen", "1"}});
  ASSERT_TRUE(res);
  // A second '?' makes cpp-httplib reject the request before any route runs; the backend still
  // records it, marked refusedByServer.
  EXPECT_EQ(res->status, 400) << "cpp-httplib refuses a second \"?\" itself";
  // The refused request is recorded only after its reply has gone out, so the test must wait
  // rather than read at once.
  ASSERT_TRUE(backend.waitForRequests(2)) << "such a request is recorded just after its reply";
  request = backend.lastRequest();
  EXPECT_TRUE(request->refusedByServer);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->target, "/store?next=/a?b=1");
  EXPECT_EQ(request->queryValue("next"), "/a?b=1");
  EXPECT_EQ(request->header("X-Seen"), std::nullopt) << "only the request line is known";
}

// Header lookups fold case, and the four names checked below, which the server library adds to
// each request itself, are never reported as sent by the client.
TEST(FakeBackendTest, LooksHeadersUpIgnoringCaseAndKeepsOnlyWhatTheClientSent) {
  FakeBackend backend;
  auto client = clientOf(backend);
  ASSERT_TRUE(client.Get("/h", {{"Authorization", "Bearer abc"}, {"ClientId", "qnzr_1"}}));

  auto request = backend.lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->header("authorization"), "Bearer abc");
  EXPECT_EQ(request->header("CLIENTID"), "qnzr_1");
  EXPECT_EQ(request->header("X-Missing"), std::nullopt);
  for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
    EXPECT_EQ(request->header(added), std::nullopt) << added;
  }
}

TEST(FakeBackendTest, RecordsJsonBodiesAsTextAndParsedInTheirOrder) {
  FakeBackend backend;
  auto client = clientOf(backend);
  const std::string body = R"({"v":"1.0.3","ukey":"k","page":2,"nested":{"d":[1,2]},"none":null})";
  // The charset parameter is dropped by mediaType, so this body still counts as JSON.
  ASSERT_TRUE(client.Post("/app/binding", body, "application/json; charset=utf-8"));

  auto request = backend.lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->mediaType(), "application/json");
  EXPECT_EQ(request->jsonText, body);
  ASSERT_TRUE(request->hasJson());
  // The parsed JSON keeps member order, so the first member is the first in the text.
  EXPECT_EQ(request->json().begin().key(), "v") << "member order is kept";
  EXPECT_EQ(request->json()["page"], 2);
  // jsonField gives a string value without its quotes and any other value as its compact JSON
  // text, "null" included; an absent member gives nullopt.
  EXPECT_EQ(request->jsonField("ukey"), "k") << "strings come bare";
  EXPECT_EQ(request->jsonField("page"), "2");
  EXPECT_EQ(request->jsonField("nested"), R"({"d":[1,2]})");
  EXPECT_EQ(request->jsonField("none"), "null");
  EXPECT_EQ(request->jsonField("absent"), std::nullopt);
  EXPECT_TRUE(request->form.empty());

  // A text/json body is still kept as jsonText, but since it fails to parse, hasJson is false and
  // json() is null.
  ASSERT_TRUE(client.Post("/app/binding", "{not json", "text/json"));
  request = backend.lastRequest();
  EXPECT_EQ(request->jsonText, "{not json");
  EXPECT_FALSE(request->hasJson());
  EXPECT_TRUE(request->json().is_null());
  EXPECT_EQ(request->jsonField("v"), std::nullopt);

  ASSERT_TRUE(client.Post("/app/binding", body, "text/plain"));
  EXPECT_FALSE(backend.lastRequest()->hasJson()) << "only a body declared JSON is read as JSON";
}

TEST(FakeBackendTest, RecordsMultipartPartsInOrderWithTheRawBody) {
  FakeBackend backend;
  auto client = clientOf(backend);
  // The length 17 is passed so the string keeps its NUL and every byte after it; the bytes also
  // hold CR LF and "--", which a careless multipart reader could mistake for part ends.
  const std::string voice("#!AMR\n\0\r\n--\xff\x01 tail", 17);
  // Each item is name, content, filename and content type; an empty filename makes a plain field,
  // not a file.
  httplib::MultipartFormDataItems items = {
      {"method", "tarka.chat.upload", "", ""},
      {"file", voice, "20240101.amr", "audio/3gp"},
      {"appKey", "qnzr_1", "", ""},
  };
  ASSERT_TRUE(client.Post("/forward/api/rest/router", items));

  auto request = backend.lastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->mediaType(), "multipart/form-data");
  EXPECT_NE(request->header("Content-Type")->find("boundary="), std::string::npos);
  EXPECT_NE(request->body.find("20240101.amr"), std::string::npos) << "the raw body is kept";
  ASSERT_EQ(request->parts.size(), 3u);
  EXPECT_EQ(request->parts[0].name, "method");
  // A part sent without a filename records nullopt, not an empty string, and no content type
  // records "".
  EXPECT_EQ(request->parts[0].filename, std::nullopt);
  EXPECT_EQ(request->parts[0].bytes, "tarka.chat.upload");
  EXPECT_EQ(request->parts[0].contentType, "");
  const auto* file = request->part("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "20240101.amr");
  EXPECT_EQ(file->contentType, "audio/3gp");
  EXPECT_EQ(file->bytes, voice) << "bytes arrive unchanged, NUL and CR LF included";
  EXPECT_NE(file->header("content-disposition")->find("name=\"file\""), std::string::npos);
  EXPECT_EQ(request->part("missing"), nullptr);
  // Only parts without a filename are signed, in their order, so the file part is left out.
  EXPECT_EQ(request->signedFields(), (Fields{{"method", "tarka.chat.upload"}, {"appKey", "qnzr_1"}}));
  EXPECT_TRUE(request->form.empty());
}

TEST(FakeBackendTest, AnswersWithTheScriptedStatusTypeHeadersAndBody) {
  FakeBackend backend;
  // The method is given in lower case yet matches the POST sent below, so route methods are
  // compared without case.
  backend.on("post", "/page", Reply{201, "text/html", "<p>hi</p>", {{"X-Reply", "1"}}});
  auto client = clientOf(backend);

  auto res = client.Post("/page", "", "text/plain");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(res->get_header_value("X-Reply"), "1");
  EXPECT_EQ(res->body, "<p>hi</p>");

  res = client.Get("/page");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404) << "routes are per method";
}

TEST(FakeBackendTest, UnknownRoutesAnswer404AndAreRecorded) {
  FakeBackend backend;
  auto client = clientOf(backend);
  auto res = client.Delete("/no/such?x=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  // The 404 body names the method and the path without the query string.
  EXPECT_NE(res->body.find("no route for DELETE /no/such"), std::string::npos) << res->body;
  ASSERT_EQ(backend.requestCount(), 1u);
  EXPECT_EQ(backend.lastRequest()->method, "DELETE");
}

TEST(FakeBackendTest, QueuedRepliesGoInTurnAndTheLastRepeats) {
  FakeBackend backend;
  // Five requests against three queued replies: the answers are 1, 2 (status 500), 3, then 3 twice
  // more, since the last reply repeats once the queue runs out.
  backend.on("GET", "/q", std::vector<Reply>{Reply::json("1"), Reply::json("2", 500), Reply::json("3")});
  auto client = clientOf(backend);
  std::vector<std::pair<int, std::string>> seen;
  for (int i = 0; i < 5; ++i) {
    auto res = client.Get("/q");
    ASSERT_TRUE(res);
    seen.emplace_back(res->status, res->body);
  }
  EXPECT_EQ(seen,
            (std::vector<std::pair<int, std::string>>{{200, "1"}, {500, "2"}, {200, "3"}, {200, "3"}, {200, "3"}}));

  // Registering the same method and path again replaces the route, and the new queue starts from
  // its first reply.
  backend.on("GET", "/q", std::vector<Reply>{Reply::json("a"), Reply::json("b")});
  auto res = client.Get("/q");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "a") << "a route registered again starts its own queue";
}

TEST(FakeBackendTest, FunctionRepliesSeeTheRecordedRequest) {
  FakeBackend backend;
  backend.on("POST", "/echo", [](const RecordedRequest& r) {
    // The function is called with the request already recorded, so its form fields and headers are
    // readable; a missing "name" gives "?", and any X-Fail header turns the status to 400.
    return Reply::json(R"({"name":")" + r.formValue("name").value_or("?") + R"("})", r.header("X-Fail") ? 400 : 200);
  });
  auto client = clientOf(backend);

  auto res = client.Post("/echo", "name=velmo", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"name":"velmo"})");
  // Reply::json sets the JSON content type without the caller naming it.
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");

  res = client.Post("/echo", {{"X-Fail", "1"}}, "name=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

// Picks one route per request: an exact route beats any prefix, a longer prefix beats a shorter
// one, and for equal prefixes a route for the method beats one for kAnyMethod; tracing POST
// /api/user/self, no exact or GET route applies, so the any-method "/api/" answers "any api".
TEST(FakeBackendTest, PrefixRoutesYieldToExactAndLongerOnes) {
  FakeBackend backend;
  backend.onPrefix(FakeBackend::kAnyMethod, "/api/", Reply::text("any api"));
  backend.onPrefix("GET", "/api/", Reply::text("get api"));
  backend.onPrefix("GET", "/api/user/", Reply::text("user"));
  backend.on("GET", "/api/user/self", Reply::text("self"));
  backend.on(FakeBackend::kAnyMethod, "/open", Reply::text("open"));
  auto client = clientOf(backend);

  struct Case {
    std::string method;
    std::string path;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"GET", "/api/user/self", "self"}, {"GET", "/api/user/other", "user"},
      {"GET", "/api/shop", "get api"},   {"POST", "/api/user/self", "any api"},
      {"PUT", "/open", "open"},          {"GET", "/apix", "fake backend: no route for GET /apix\n"},
  };
  for (const auto& c : cases) {
    // A hand-built request lets each case use its own method with one client.
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    auto res = client.send(req);
    ASSERT_TRUE(res) << c.method << " " << c.path;
    EXPECT_EQ(res->body, c.body) << c.method << " " << c.path;
  }

  // clearRoutes removes exact and prefix routes alike, so even the former exact match now gets a
  // 404.
  backend.clearRoutes();
  auto res = client.Get("/api/user/self");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

TEST(FakeBackendTest, DelaysTheReplyOnTheServerThread) {
  FakeBackend backend;
  // The delay runs on the server thread before the reply is sent, so the client cannot see the
  // reply sooner than 200 ms after sending.
  backend.on("GET", "/slow", Reply::json("{}").after(200ms));
  auto client = clientOf(backend);
  auto start = std::chrono::steady_clock::now();
  auto res = client.Get("/slow");
  ASSERT_TRUE(res);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(res->body, "{}");
}

TEST(FakeBackendTest, StoppingReleasesAHeldReplyAndDropsIt) {
  FakeBackend backend;
  // The delay (20 s) is far longer than the time allowed for stop (10 s), and the client's read
  // timeout (30 s) is longer still, so only stop can end the wait in time.
  backend.on("GET", "/held", Reply::json("{}").after(20s));
  httplib::Result result{nullptr, httplib::Error::Unknown};
  std::thread caller([&] {
    auto client = clientOf(backend);
    client.set_read_timeout(30s);
    result = client.Get("/held");
  });
  // Waiting until the request is recorded makes sure the reply is being held when stop is called.
  ASSERT_TRUE(backend.waitForRequests(1));
  auto start = std::chrono::steady_clock::now();
  backend.stop();
  caller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_FALSE(result) << "a released reply is not sent";
}

TEST(FakeBackendTest, DropsTheConnectionWithoutAReply) {
  FakeBackend backend;
  backend.on("POST", "/drop", Reply::dropped());
  backend.on("GET", "/after", Reply::text("still here"));
  auto client = clientOf(backend);

  // A dropped reply closes the connection unanswered, so the client sees a read error while the
  // request, form included, is still recorded.
  auto res = client.Post("/drop", "a=1", "application/x-www-form-urlencoded");
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::Read);
  ASSERT_EQ(backend.requestCount(), 1u);
  EXPECT_EQ(backend.lastRequest()->formValue("a"), "1");

  // The backend keeps serving after a drop; the client connects again for this request.
  res = client.Get("/after");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "still here");
}

TEST(FakeBackendTest, WaitsForRequestsFromManyThreadsAndClears) {
  FakeBackend backend;
  // With nothing sent, the 20 ms wait times out and returns false.
  EXPECT_FALSE(backend.waitForRequests(1, 20ms));
  EXPECT_FALSE(backend.lastRequest());

  constexpr int kThreads = 6, kEach = 5;
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&backend, t] {
      auto client = clientOf(backend);
      for (int i = 0; i < kEach; ++i) client.Get("/t" + std::to_string(t));
    });
  }
  // Waits for all 30 requests (6 threads times 5 each) before joining, so the count is reached
  // while the callers may still be finishing.
  EXPECT_TRUE(backend.waitForRequests(kThreads * kEach));
  for (auto& c : callers) c.join();
  EXPECT_EQ(backend.requests().size(), size_t{kThreads * kEach});
  // requestsTo matches the path, so only the five requests of thread 3 count.
  EXPECT_EQ(backend.requestsTo("/t3").size(), size_t{kEach});

  // clear drops the recorded requests; the count and the last request read as empty again.
  backend.clear();
  EXPECT_EQ(backend.requestCount(), 0u);
  EXPECT_FALSE(backend.lastRequest());
}

TEST(FakeBackendTest, RouterSignatureCheckWorksOnARecordedUpload) {
  FakeBackend backend;
  const std::string secret = "Hq3TnW7pLk2RdX9mBz4YcF6vJe1GaN";
  Fields fields = {{"method", "tarka.user.velmo.update"}, {"appKey", "qnzr_1"}, {"ver", "1.0"}};
  // The sign is computed over the three text fields and appended as a "sign" field, the form the
  // check below expects.
  fields.emplace_back("sign", velmo_test::signFor(fields, secret));
  httplib::MultipartFormDataItems items;
  for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
  items.push_back({"logo", "\x89PNG", "head.png", "image/jpg"});
  auto client = clientOf(backend);
  ASSERT_TRUE(client.Post("/forward/api/rest/router", items));
  // Passes only because signedFields leaves out the "logo" file part, which was not part of the
  // signed fields.
  EXPECT_TRUE(velmo_test::checkRouterSign(backend.lastRequest()->signedFields(), secret))
      << "the file part is not signed";
}

TEST(FakeBackendDecodingTest, FormTextsDecodeLeniently) {
  struct Case {
    std::string text;
    Fields fields;
  };
  // Each case shows one lenient rule: an empty text gives no fields, a pair splits at its first
  // '=', empty pairs between '&' are skipped, malformed escapes stay literal, names are decoded
  // too ("%61%3D" becomes "a="), and '+' is a space while %2B is a plus.
  const std::vector<Case> cases = {
      {"", {}},
      {"a=b=c", {{"a", "b=c"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"bad=%zz%4&end=%", {{"bad", "%zz%4"}, {"end", "%"}}},
      {"%61%3D=%e4%bd%a0", {{"a=", "你"}}},
      {"p=1+2%2B3", {{"p", "1 2+3"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(velmo_test::decodeFormText(c.text), c.fields) << c.text;
}

TEST(FakeBackendDecodingTest, MultipartBodiesDecodeByTheirBoundary) {
  // Text before the first delimiter is ignored; the CR LF right before each delimiter belongs to
  // the delimiter, so "line1\r\nline2\r\n" yields "line1\r\nline2", and a part whose body is only
  // that CR LF yields "".
  const std::string body =
      "preamble\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"f\"; filename=\"a;b.png\"\r\n"
      "Content-Type: image/jpeg\r\n"
      "\r\n"
      "line1\r\nline2\r\n"
      "--XyZ\r\n"
      "content-disposition: form-data; name=plain\r\n"
      "\r\n"
      "\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"cut\"\r\n"
      "\r\n"
      "no closing delimiter";
  // The boundary parameter may be quoted; the quotes are not part of the boundary.
  auto parts = velmo_test::decodeMultipart("multipart/form-data; boundary=\"XyZ\"", body);
  ASSERT_EQ(parts.size(), 2u) << "a part without its closing delimiter is left out";
  EXPECT_EQ(parts[0].name, "f");
  // A quoted filename keeps the ';' inside it instead of splitting there.
  EXPECT_EQ(parts[0].filename, "a;b.png");
  EXPECT_EQ(parts[0].contentType, "image/jpeg");
  EXPECT_EQ(parts[0].bytes, "line1\r\nline2");
  // Header names are matched without case and an unquoted name is accepted.
  EXPECT_EQ(parts[1].name, "plain");
  EXPECT_EQ(parts[1].filename, std::nullopt);
  EXPECT_EQ(parts[1].bytes, "");

  EXPECT_TRUE(velmo_test::decodeMultipart("multipart/form-data", body).empty()) << "no boundary, no parts";
}

class FakeBackendHttpsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh HTTPS backend with its own certificate and CA file.
  FakeBackend backend{Transport::Https};

  // Always verifies the server certificate; only a trusting client is given the backend's CA file,
  // so a distrusting one has nothing to verify it against.
  std::unique_ptr<httplib::SSLClient> client(bool trustTheCertificate) {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", backend.port());
    c->set_connection_timeout(5s);
    c->set_read_timeout(10s);
    c->enable_server_certificate_verification(true);
    if (trustTheCertificate) c->set_ca_cert_path(backend.caFile().c_str());
    return c;
  }
};

TEST_F(FakeBackendHttpsTest, ServesClientsThatTrustItsCertificate) {
  EXPECT_EQ(backend.baseUrl(), "https://127.0.0.1:" + std::to_string(backend.port()));
  // The CA file is PEM text that a client can load as a trust root.
  std::ifstream file(backend.caFile());
  std::stringstream pem;
  pem << file.rdbuf();
  EXPECT_NE(pem.str().find("-----BEGIN CERTIFICATE-----"), std::string::npos);

  backend.on("POST", "/app/config", Reply::json(R"({"error":{"code":0}})"));
  auto trusting = client(true);
  auto res = trusting->Post("/app/config", R"({"ukey":"k"})", "application/json");
  ASSERT_TRUE(res) << res.error();
  EXPECT_EQ(res->body, R"({"error":{"code":0}})");
  EXPECT_EQ(backend.lastRequest()->jsonField("ukey"), "k");
}

TEST_F(FakeBackendHttpsTest, RefusesClientsThatDoNotTrustIt) {
  auto doubting = client(false);
  auto res = doubting->Get("/app/config");
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
  // Verification fails during the handshake, before any HTTP request exists, so nothing is
  // recorded.
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST(FakeBackendHttpsLifetimeTest, RemovesItsCertificateWhenDestroyed) {
  std::filesystem::path caFile;
  {
    FakeBackend backend(Transport::Https);
    caFile = backend.caFile();
    EXPECT_TRUE(std::filesystem::exists(caFile));
  }
  EXPECT_FALSE(std::filesystem::exists(caFile));
  // Destroying the backend removes the CA file and the directory holding it.
  EXPECT_FALSE(std::filesystem::exists(caFile.parent_path()));
}

}  // namespace
