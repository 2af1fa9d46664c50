/*
 * Tests how a reply reader decides whether a reply is accepted and what is parsed from it. The
 * fixture's `/reply` route answers with the status, body and content type taken from the query.
 * read() builds that query and attaches the reader under test to the request. expectRead then
 * compares the outcome with one ReadCase row: a refusal must carry the error code, the domain, a
 * description and the reply as received, while an acceptance must carry the status, the body and
 * any parsed JSON.
 */
#include <gtest/gtest.h>

#include "HttpTestFixture.h"
#include "platform/json/Json.h"
#include "platform/net/CompoundReplyReader.h"
#include "platform/net/FormBody.h"
#include "platform/net/JsonReplyReader.h"
#include "platform/net/RawReplyReader.h"

using namespace platform::net;
using platform::Json;

namespace net_test {
namespace {

// Answers with the status, content type and body that the query names.
class HttpReplyReaderTest : public HttpTest {
 protected:
  // std::stoi on the status works here because read() always puts all three values in the query.
  void SetUp() override {
    server.routes().Get("/reply", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.get_param_value("status"));
      response.body = request.get_param_value("body");
      response.set_header("Content-Type", request.get_param_value("type"));
    });
    server.start();
  }

  // FormBody escaping lets bodies with quotes, brackets, spaces and bytes outside ASCII reach the
  // server intact. A null reader leaves the request's default reader in place.
  Outcome read(std::shared_ptr<const HttpReplyReader> reader, int status, const std::string& type,
               const std::string& body) {
    const FormBody query{{"status", std::to_string(status)}, {"body", body}, {"type", type}};
    HttpRequest request(HttpMethod::Get, server.url("/reply?" + query.encode()));
    request.replyReader = std::move(reader);
    return fetch(std::move(request));
  }
};

struct ReadCase {
  const char* name;
  std::shared_ptr<const HttpReplyReader> reader;
  int status;
  std::string type;
  std::string body;
  long code;                 // 0: accepted
  std::optional<Json> json;  // the parsed value of an accepted reply, none when it has none
};

void expectRead(const ReadCase& c, const Outcome& outcome) {
  SCOPED_TRACE(c.name);
  ASSERT_TRUE(outcome.done());
  if (c.code != 0) {
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code, c.code);
    EXPECT_EQ(outcome.error().domain, kHttpErrorDomain);
    EXPECT_FALSE(outcome.error().description.empty());
    // A refused reply still comes with what the server said.
    ASSERT_TRUE(outcome.error().reply);
    EXPECT_EQ(outcome.error().reply->status, c.status);
    EXPECT_EQ(outcome.error().reply->body, c.body);
    // httpStatus is set only when the status itself was refused; a refusal over the type or the
    // body leaves it at 0.
    EXPECT_EQ(outcome.error().httpStatus, HttpReplyReader::isAcceptableStatus(c.status) ? 0 : c.status);
    return;
  }
  ASSERT_TRUE(outcome.ok()) << outcome.error().description;
  EXPECT_EQ(outcome.reply().status, c.status);
  EXPECT_EQ(outcome.reply().body, c.body);
  // A value is expected only when the reader parsed one; raw readers and empty or blank bodies
  // give none.
  ASSERT_EQ(outcome.reply().json.has_value(), c.json.has_value());
  if (c.json) {
    EXPECT_EQ(*outcome.reply().json, *c.json);
  }
}

// A 500 with an unlisted type reports a bad response, not a bad type, so the status is judged
// first. Type matching ignores case and parameters. An empty body is accepted even with an
// unlisted type. The default set of the argument-less reader takes text/javascript but not
// text/html, and nesting 300 levels deep is refused as unparseable.
TEST_F(HttpReplyReaderTest, JsonReaderChecksStatusThenContentTypeThenBody) {
  const auto lenient = std::make_shared<JsonReplyReader>(
      JsonReplyReader{"application/json", "text/json", "text/javascript", "text/html", "text/plain"});
  const auto strict = std::make_shared<JsonReplyReader>();
  const ReadCase cases[] = {
      {"object", lenient, 200, "application/json", R"({"a":1})", 0, Json{{"a", 1}}},
      {"parameters and case", lenient, 201, "Text/HTML; charset=UTF-8", "[1,2]", 0, Json::array({1, 2})},
      {"a bare text value", lenient, 200, "text/plain", R"( "text" )", 0, Json("text")},
      {"empty body, any type", lenient, 200, "application/xml", "", 0, std::nullopt},
      {"blank body", lenient, 200, "application/json", " \r\n", 0, std::nullopt},
      {"type not in the set", lenient, 200, "application/xml", R"({"a":1})", http_error::kUnacceptableContentType,
       std::nullopt},
      {"type of the default set only", strict, 200, "text/html", R"({"a":1})", http_error::kUnacceptableContentType,
       std::nullopt},
      {"default set", strict, 200, "text/javascript", "true", 0, Json(true)},
      {"cut short", lenient, 200, "application/json", R"({"a":)", http_error::kCannotParseResponse, std::nullopt},
      {"not UTF-8", lenient, 200, "application/json", "\"\xff\xfe\"", http_error::kCannotParseResponse, std::nullopt},
      {"nested too deep", lenient, 200, "application/json", std::string(300, '[') + std::string(300, ']'),
       http_error::kCannotParseResponse, std::nullopt},
      {"status before type", lenient, 500, "application/xml", "oops", http_error::kBadServerResponse, std::nullopt},
      {"status with JSON", lenient, 404, "application/json", R"({"a":1})", http_error::kBadServerResponse,
       std::nullopt},
  };
  for (const auto& c : cases) expectRead(c, read(c.reader, c.status, c.type, c.body));
}

// With a null reader the raw reader applies; it accepts any type but still refuses a 302. A
// compound reader tries its readers in order and keeps the first acceptance, so JSON that fails to
// parse falls through to raw. When none accepts, the first reader's error is reported, and an
// unacceptable status is refused whatever the readers are.
TEST_F(HttpReplyReaderTest, RawAndCompoundReaders) {
  const std::shared_ptr<const HttpReplyReader> json =
      std::make_shared<JsonReplyReader>(JsonReplyReader{"application/json"});
  const std::shared_ptr<const HttpReplyReader> plainJson =
      std::make_shared<JsonReplyReader>(JsonReplyReader{"text/plain"});
  const std::shared_ptr<const HttpReplyReader> raw = std::make_shared<RawReplyReader>();
  const auto jsonOrRaw = std::make_shared<CompoundReplyReader>(std::vector{json, raw});
  const auto eitherJson = std::make_shared<CompoundReplyReader>(std::vector{json, plainJson});
  const ReadCase cases[] = {
      {"raw takes any type", raw, 200, "application/xml", "<x/>", 0, std::nullopt},
      {"raw is the default", nullptr, 200, "image/png", "anything", 0, std::nullopt},
      {"raw refuses a status", nullptr, 302, "text/html", "moved", http_error::kBadServerResponse, std::nullopt},
      {"first reader accepts", jsonOrRaw, 200, "application/json", R"({"a":1})", 0, Json{{"a", 1}}},
      {"second reader accepts", jsonOrRaw, 200, "application/xml", "<x/>", 0, std::nullopt},
      {"second after a parse failure", jsonOrRaw, 200, "application/json", "{", 0, std::nullopt},
      {"second of two JSON readers", eitherJson, 200, "text/plain", "[3]", 0, Json::array({3})},
      {"none accepts: the first's reason", eitherJson, 200, "application/xml", "<x/>",
       http_error::kUnacceptableContentType, std::nullopt},
      {"none accepts a status", jsonOrRaw, 503, "application/json", "{}", http_error::kBadServerResponse, std::nullopt},
  };
  for (const auto& c : cases) expectRead(c, read(c.reader, c.status, c.type, c.body));
}

// Pins the exact description wording for a 404. The reply kept in the error still exposes its
// headers, looked up here by a lowercase name.
TEST_F(HttpReplyReaderTest, StatusErrorNamesTheStatus) {
  const Outcome outcome = read(nullptr, 404, "text/html", "nope");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().code, http_error::kBadServerResponse);
  EXPECT_EQ(outcome.error().httpStatus, 404);
  EXPECT_EQ(outcome.error().description, "Request failed: not found (404)");
  EXPECT_EQ(outcome.error().reply->headers.get("content-type"), "text/html");
}

}  // namespace
}  // namespace net_test
