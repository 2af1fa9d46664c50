/*
 * Checks how requests are turned into bytes on the wire. Standalone tests pin down FormBody
 * escaping, HttpHeaders name handling and MultipartBody framing with exact strings. The fixture
 * then sends real requests to a local server, whose `/echo` routes answer 200 for GET, DELETE,
 * POST and PUT and record what arrived. Tests read that record back through sendAndSee, so the
 * server's own form and multipart parsers confirm that each encoding round-trips.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "HttpTestFixture.h"
#include "platform/json/Json.h"
#include "platform/net/FormBody.h"
#include "platform/net/HttpHeaders.h"
#include "platform/net/JsonBody.h"
#include "platform/net/MultipartBody.h"

using namespace platform::net;
using platform::Json;
using platform::JsonAny;

namespace net_test {
namespace {

// The cases pin down the escaping rules. Letters, digits and `*-._` pass through, and a space
// becomes `+`. Every other byte becomes `%XX` with uppercase hex, including NUL and each byte of
// multi-byte UTF-8, so "é" (two bytes) yields two escapes and the emoji (four bytes) yields four.
TEST(HttpFormEscapingTest, EscapesAsBrowsersDoForForms) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"abcXYZ019", "abcXYZ019"},
      {"*-._", "*-._"},
      {"a b", "a+b"},
      {"&", "%26"},
      {"=", "%3D"},
      {"+", "%2B"},
      {"%", "%25"},
      {"~/?#:@", "%7E%2F%3F%23%3A%40"},
      {"中文", "%E4%B8%AD%E6%96%87"},
      {"é", "%C3%A9"},
      {"😀", "%F0%9F%98%80"},
      {"\r\n\t", "%0D%0A%09"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormBody::escape(c.text), c.escaped) << c.text;

  // Pairs keep their given order and are joined as escaped-name=escaped-value with `&` between
  // them. An empty value still yields "empty=", and an empty form encodes to an empty string.
  const FormBody form{{"k 1", "v&1"}, {"中", "=+"}, {"empty", ""}};
  EXPECT_EQ(form.encode(), "k+1=v%261&%E4%B8%AD=%3D%2B&empty=");
  EXPECT_EQ(FormBody{}.encode(), "");
}

// set matches names without regard to case and replaces every field of that name with one field.
// That field keeps the first spelling and position, so three differently cased X-Token calls end
// as one field at index 0 and the size stays 2.
TEST(HttpHeadersTest, NamesIgnoreCaseAndKeepTheirFirstPlaceAndSpelling) {
  HttpHeaders headers;
  headers.set("X-Token", "1");
  headers.set("Accept", "text/plain");
  headers.add("x-token", "2");
  headers.set("X-TOKEN", "3");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers.fields()[0], (HttpHeaders::Field{"X-Token", "3"}));
  EXPECT_EQ(headers.fields()[1], (HttpHeaders::Field{"Accept", "text/plain"}));
  EXPECT_EQ(headers.get("accept"), "text/plain");
  // A name never set yields an empty (false) result rather than an empty string.
  EXPECT_FALSE(headers.get("Accept-Language"));

  headers.add("Set-Cookie", "a=1");
  headers.add("set-cookie", "b=2");
  // add keeps duplicates as separate fields; get returns the first value of the name, here "a=1".
  EXPECT_EQ(headers.get("SET-COOKIE"), "a=1");
  // remove drops both Set-Cookie fields, which is why the size returns to 2.
  headers.remove("Set-Cookie");
  EXPECT_FALSE(headers.contains("set-cookie"));
  EXPECT_EQ(headers.size(), 2u);
}

// Names and filenames have quote, CR and LF percent-escaped inside the quoted header values. File
// bytes go in unchanged, even ones resembling the boundary. A file with an empty content type is
// sent as application/octet-stream.
TEST(HttpMultipartBodyTest, EncodesFieldsThenFilesWithEscapedNames) {
  MultipartBody body;
  body.addField("user", "李四");
  body.addField("we\"ird\r\nname", "x");
  body.addFile({"file", "voice.amr", "audio/3gp", std::string("\0\r\n--B", 6), {}});
  body.addFile({"blob", "a\"b.bin", "", "z", {}});
  const auto encoded = body.encode("B0undary");
  ASSERT_TRUE(encoded);
  EXPECT_EQ(encoded->contentType, "multipart/form-data; boundary=B0undary");
  // Each part is `--boundary`, CRLF, headers, a blank line, the bytes and CRLF; the body closes
  // with `--boundary--` and CRLF.
  const std::string expected = std::string(
                                   "--B0undary\r\n"
                                   "Content-Disposition: form-data; name=\"user\"\r\n\r\n"
                                   "李四\r\n"
                                   "--B0undary\r\n"
                                   "Content-Disposition: form-data; name=\"we%22ird%0D%0Aname\"\r\n\r\n"
                                   "x\r\n"
                                   "--B0undary\r\n"
                                   "Content-Disposition: form-data; name=\"file\"; filename=\"voice.amr\"\r\n"
                                   "Content-Type: audio/3gp\r\n\r\n") +
                               std::string("\0\r\n--B", 6) +
                               "\r\n"
                               "--B0undary\r\n"
                               "Content-Disposition: form-data; name=\"blob\"; filename=\"a%22b.bin\"\r\n"
                               "Content-Type: application/octet-stream\r\n\r\n"
                               "z\r\n"
                               "--B0undary--\r\n";
  EXPECT_EQ(encoded->bytes, expected);
}

// With no boundary given, encode picks one itself. The loop repeats the check twenty times so that
// every boundary it produces, not just one, is at least 16 characters and absent from the file's
// bytes, which here start with `--Boundary`.
TEST(HttpMultipartBodyTest, ChoosesABoundaryThatNoPartContains) {
  MultipartBody body;
  body.addFile({"file", "f", "text/plain", "--Boundary+ and more", {}});
  for (int i = 0; i < 20; ++i) {
    const auto encoded = body.encode();
    ASSERT_TRUE(encoded);
    const std::string marker = "boundary=";
    // Everything after "boundary=" in the content type is taken as the boundary.
    const std::string boundary = encoded->contentType.substr(encoded->contentType.find(marker) + marker.size());
    EXPECT_GE(boundary.size(), 16u);
    EXPECT_EQ(body.files[0].contents.find(boundary), std::string::npos);
    EXPECT_TRUE(encoded->bytes.ends_with("--" + boundary + "--\r\n"));
  }
}

class HttpEncodingTest : public HttpTest {
 protected:
  void SetUp() override {
    server.routes().Get("/echo", server.reply(200, "ok"));
    server.routes().Delete("/echo", server.reply(200, "ok"));
    server.routes().Post("/echo", server.reply(200, "ok"));
    server.routes().Put("/echo", server.reply(200, "ok"));
    server.start();
  }

  // Counts the recorded requests before the fetch and expects exactly one more. On any other count
  // it records a failure and returns an empty SeenRequest, so later checks fail instead of
  // inspecting the wrong request.
  SeenRequest sendAndSee(HttpRequest request) {
    const auto before = server.seen().size();
    const Outcome outcome = fetch(std::move(request));
    EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.error().description);
    const auto seen = server.seen();
    if (seen.size() != before + 1) {
      ADD_FAILURE() << "the server saw " << seen.size() - before << " requests";
      return {};
    }
    return seen.back();
  }
};

TEST_F(HttpEncodingTest, FormBodyArrivesWithItsExactBytesAndType) {
  HttpRequest request(HttpMethod::Post, server.url("/echo"));
  request.body = FormBody{{"name", "张三 & co"}, {"a+b", "1=2"}, {"empty", ""}};
  const SeenRequest seen = sendAndSee(std::move(request));
  EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.body, "name=%E5%BC%A0%E4%B8%89+%26+co&a%2Bb=1%3D2&empty=");
  // The server's own form parser gets every value back.
  EXPECT_EQ(seen.params.find("name")->second, "张三 & co");
  EXPECT_EQ(seen.params.find("a+b")->second, "1=2");
}

// Object fields go out in insertion order ("z" before "a") with no whitespace. fromText sends the
// given text byte for byte. An empty JsonAny sends an empty body with Content-Length 0 and no
// Content-Type.
TEST_F(HttpEncodingTest, JsonBodyArrivesInFieldOrderOrAsGivenText) {
  Json value = Json::object();
  value["z"] = 1;
  value["a"] = "中";
  value["n"] = nullptr;
  value["list"] = Json::array({true, 2.5});
  HttpRequest request(HttpMethod::Post, server.url("/echo"));
  request.body = JsonBody(value);
  SeenRequest seen = sendAndSee(request);
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.body, R"({"z":1,"a":"中","n":null,"list":[true,2.5]})");

  // Wrapping the same value in JsonAny must give identical bytes.
  request.body = JsonBody(JsonAny(value));
  EXPECT_EQ(sendAndSee(request).body, R"({"z":1,"a":"中","n":null,"list":[true,2.5]})");

  request.body = JsonBody::fromText("[1,  2]\n");
  EXPECT_EQ(sendAndSee(request).body, "[1,  2]\n");

  request.body = JsonBody(JsonAny());
  seen = sendAndSee(request);
  EXPECT_EQ(seen.body, "");
  EXPECT_FALSE(seen.headers.count("Content-Type"));
  EXPECT_EQ(seen.header("Content-Length"), "0");
}

// The doubling starts from 26 bytes and stops at the first size of 2,000,000 or more: 26 × 2^17 =
// 3,407,872 bytes, since 26 × 2^16 = 1,703,936 is still short.
TEST_F(HttpEncodingTest, MultipartBodyIsReadByTheServerPartByPart) {
  // Large enough that a client would otherwise ask for "100 Continue" first.
  std::string voice = std::string("#!AMR\n\0\xff\r\n--not a boundary", 26);
  while (voice.size() < 2'000'000) voice += voice;
  const std::filesystem::path photo = scratch() / "photo.png";
  std::ofstream(photo, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "pixels";

  MultipartBody body;
  body.addField("user", "李四");
  body.addField("requestType", "kRequestTypeUploadChatFile");
  body.addFile({"file", "voice.amr", "audio/3gp", voice, {}});
  body.addFile({"logo", "photo.png", "image/jpeg", {}, photo});
  HttpRequest request(HttpMethod::Post, server.url("/echo"));
  request.body = body;
  const SeenRequest seen = sendAndSee(std::move(request));

  EXPECT_TRUE(seen.header("Content-Type").starts_with("multipart/form-data; boundary=")) << seen.header("Content-Type");
  // Confirms the client sent no Expect header, even though the body exceeds 3 MB.
  EXPECT_FALSE(seen.headers.count("Expect"));
  // The server's parser lists plain fields alongside files, so two fields and two files make four
  // entries; fields arrive with an empty filename.
  ASSERT_EQ(seen.files.size(), 4u);
  const auto& user = seen.files.find("user")->second;
  EXPECT_EQ(user.content, "李四");
  EXPECT_EQ(user.filename, "");
  EXPECT_EQ(seen.files.find("requestType")->second.content, "kRequestTypeUploadChatFile");
  const auto& file = seen.files.find("file")->second;
  EXPECT_EQ(file.filename, "voice.amr");
  EXPECT_EQ(file.content_type, "audio/3gp");
  EXPECT_EQ(file.content, voice);
  const auto& logo = seen.files.find("logo")->second;
  EXPECT_EQ(logo.filename, "photo.png");
  // The caller's content type is sent as given, even though the filename ends in .png.
  EXPECT_EQ(logo.content_type, "image/jpeg");
  EXPECT_EQ(logo.content, std::string("\x89PNG\r\n\x1a\npixels", 14));
}

// The unreadable path must fail with kFileUnreadable before any connection is made, so the server
// records nothing.
TEST_F(HttpEncodingTest, MultipartFileThatCannotBeReadFailsWithoutSending) {
  MultipartBody body;
  body.addField("a", "b");
  body.addFile({"file", "gone.amr", "audio/3gp", {}, scratch() / "gone.amr"});
  HttpRequest request(HttpMethod::Post, server.url("/echo"));
  request.body = body;
  const Outcome outcome = fetch(std::move(request));
  EXPECT_EQ(outcome.errorCode(), http_error::kFileUnreadable);
  EXPECT_TRUE(server.seen().empty());
}

// A Content-Type set by the caller, even under a lowercase name, replaces the body's default for
// form, JSON and an empty body. A multipart body keeps its own type, because the boundary must
// match the bytes. With no body and no caller type, no Content-Type is sent at all.
TEST_F(HttpEncodingTest, ContentTypeOfTheCallerWinsExceptOverAMultipartBoundary) {
  const struct {
    const char* name;
    HttpBody body;
    std::optional<std::string> callerType;
    std::string arrives;  // a multipart type is compared up to its boundary
  } cases[] = {
      {"form", FormBody{{"a", "1"}}, std::nullopt, "application/x-www-form-urlencoded"},
      {"form, caller's", FormBody{{"a", "1"}}, "application/x-www-form-urlencoded; charset=utf-8",
       "application/x-www-form-urlencoded; charset=utf-8"},
      {"json", JsonBody(Json::object()), std::nullopt, "application/json"},
      {"json, caller's", JsonBody(Json::object()), "text/plain", "text/plain"},
      {"multipart, caller's", MultipartBody{{{"a", "1"}}, {}}, "application/json", "multipart/form-data; boundary="},
      {"no body", std::monostate{}, std::nullopt, ""},
      {"no body, caller's", std::monostate{}, "text/plain", "text/plain"},
  };
  for (const auto& c : cases) {
    HttpRequest request(HttpMethod::Post, server.url("/echo"));
    request.body = c.body;
    if (c.callerType) request.headers.set("content-type", *c.callerType);
    const SeenRequest seen = sendAndSee(std::move(request));
    // Exactly one Content-Type is expected unless `arrives` is empty; the prefix match leaves room
    // for a boundary that changes from run to run.
    EXPECT_EQ(seen.headers.count("Content-Type"), c.arrives.empty() ? 0u : 1u) << c.name;
    EXPECT_TRUE(seen.header("Content-Type").starts_with(c.arrives)) << c.name << ": " << seen.header("Content-Type");
  }
}

// Setting the name again in a different case replaces the value, so only one X-Token with the
// later value reaches the server.
TEST_F(HttpEncodingTest, HeadersArriveAsLastSet) {
  HttpRequest request(HttpMethod::Get, server.url("/echo"));
  request.headers.set("X-Token", "first");
  request.headers.set("Accept", "application/json");
  request.headers.set("x-token", "second");
  request.headers.set("Authorization", "Bearer 3f9a");
  request.headers.set("User-Agent", "Velmo/1.0");
  const SeenRequest seen = sendAndSee(std::move(request));
  EXPECT_EQ(seen.headers.count("X-Token"), 1u);
  EXPECT_EQ(seen.header("X-Token"), "second");
  EXPECT_EQ(seen.header("Accept"), "application/json");
  EXPECT_EQ(seen.header("Authorization"), "Bearer 3f9a");
  EXPECT_EQ(seen.header("User-Agent"), "Velmo/1.0");
}

// GET goes out without a body and the other methods carry the JSON text. httpMethodNamed accepts
// only the exact uppercase name, so "delete" and the unknown "PATCH" both give an empty result.
TEST_F(HttpEncodingTest, EveryMethodGoesOutAsNamedWithItsBody) {
  for (HttpMethod method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Put, HttpMethod::Delete}) {
    HttpRequest request(method, server.url("/echo"));
    if (method != HttpMethod::Get) request.body = JsonBody::fromText(R"({"m":1})");
    const SeenRequest seen = sendAndSee(std::move(request));
    EXPECT_EQ(seen.method, httpMethodName(method));
    EXPECT_EQ(seen.body, method == HttpMethod::Get ? "" : R"({"m":1})") << httpMethodName(method);
  }
  EXPECT_EQ(httpMethodNamed("DELETE"), HttpMethod::Delete);
  EXPECT_FALSE(httpMethodNamed("delete"));
  EXPECT_FALSE(httpMethodNamed("PATCH"));
}

}  // namespace
}  // namespace net_test
