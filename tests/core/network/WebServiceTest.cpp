/*
 * Drives WebService end to end against a FakeBackend on the test process's event loop. The fixture
 * points the router, app-server and upload addresses at the fake server and turns the network
 * status on. The router and appServer helpers start one call, run the loop until either completion
 * fires, and return an Outcome. Tests then check what the backend received (form or JSON fields,
 * headers, multipart parts, the router signature). They also check what the completions saw: a
 * ResultModel, or a WebError with -1000 for no network, -500 for an unreadable reply, or a
 * transfer code with the operation attached.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "core/network/CoreReplyModels.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/NetworkStatus.h"
#include "core/network/SessionReplyModels.h"
#include "core/network/WebService.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/ModelRegistry.h"
#include "platform/net/HttpErrorCodes.h"
#include "platform/settings/Settings.h"
#include "support/FakeBackend.h"
#include "support/RouterSignature.h"
#include "support/TestProcess.h"

using platform::Json;
using velmo_test::FakeBackend;
using velmo_test::Reply;

namespace {

// A successful router envelope with its counts given as strings and an empty error list.
constexpr const char* kWebRouterOk = R"({"successCount":"1","errorCount":"0","errInfoList":[]})";

// One call's outcome, as its completions saw it.
struct Outcome {
  // Set by whichever completion runs; the helpers wait on it.
  bool done = false;
  std::optional<ResultModel> result;
  std::optional<WebError> error;
  // Transfer failures come with the operation, while refusals before sending and read failures
  // pass null. This flag tells the two apart.
  bool hadOperation = false;
  std::string raw;
};

class WebServiceTest : public velmo_test::ProcessTest {
 protected:
  // The model classes must be registered before replies are read, and the status must not be
  // kNone, or every call fails at once with -1000.
  WebServiceTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
    auto& settings = platform::Settings::shared();
    settings.override("ROUTER_BASE_URL", backend.baseUrl());
    settings.override("APP_SERVER_BASE_URL", backend.baseUrl());
    settings.override("ROUTER_UPLOAD_URL", backend.url("/upload/forward/api/rest/router"));
  }

  // The lambdas capture the Outcome by reference, so it must outlive the call; the helpers keep it
  // on their own stack until runUntil returns.
  WebService::Success onSuccess(Outcome& o) {
    return [&o](const HttpOperation&, ResultModel result) {
      o.result = std::move(result);
      o.done = true;
    };
  }
  WebService::Failure onFailure(Outcome& o) {
    return [&o](const HttpOperation* operation, const WebError& error) {
      o.error = error;
      o.hadOperation = operation != nullptr;
      o.done = true;
    };
  }
  Outcome router(const Json& body, const platform::ModelClass* cls = &JavaBasicRespondModel::classInfo(),
                 const std::string& method = "tarka.steelyard.current.data.get") {
    Outcome o;
    WebService::startRequest(method, false, body, cls, onSuccess(o), onFailure(o));
    // A call that never completes makes runUntil return false, which reports a failure instead of
    // hanging.
    EXPECT_TRUE(app.runUntil([&] { return o.done; }));
    return o;
  }
  Outcome appServer(const std::string& path, const Json& params, const platform::ModelClass* cls, bool json,
                    bool authorization = false) {
    Outcome o;
    WebService::startRequestUrl(backend.url(path), params, cls, json, authorization, onSuccess(o), onFailure(o));
    EXPECT_TRUE(app.runUntil([&] { return o.done; }));
    return o;
  }
  // Read from settings so the signature check uses whatever secret the build is configured with.
  std::string routerSecret() { return platform::Settings::shared().value("ROUTER_SIGNING_SECRET"); }

  FakeBackend backend;
};

TEST_F(WebServiceTest, NoNetworkFailsAtOnceAndSendsNothing) {
  NetworkStatus::set(NetworkStatus::kNone);
  // Covers all three entry points: router, app-server URL and upload.
  for (int call = 0; call < 3; ++call) {
    Outcome o;
    if (call == 0) WebService::startRequest("m", false, Json::object(), nullptr, onSuccess(o), onFailure(o));
    if (call == 1) {
      WebService::startRequestUrl(backend.url("/app/config"), Json::object(), nullptr, true, false, onSuccess(o),
                                  onFailure(o));
    }
    if (call == 2)
      WebService::startRequestForUpload("m", false, Json::object(), "", "logo", nullptr, onSuccess(o), onFailure(o));
    // With no network the failure arrives synchronously, before the start call returns.
    ASSERT_TRUE(o.done) << "before the call returns, on the calling thread";
    EXPECT_EQ(o.error->code, -1000);
    EXPECT_EQ(o.error->domain, "网络不可用,请检查网络设置");
    EXPECT_FALSE(o.hadOperation);
  }
  // Running the loop dry afterwards proves nothing was queued to go out later.
  app.runUntilIdle();
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(WebServiceTest, RouterCallCarriesCommonFieldsAndAVerifiableSignature) {
  backend.on("POST", "/forward/api/rest/router", Reply::json(kWebRouterOk));
  // The body's own "method" must be replaced by the one passed to startRequest.
  Json body = Json::parse(R"({"method": "spoofed", "Code": "7", "k9": "a", "k10": "b", "count": 1})");
  const Outcome o = router(body);
  ASSERT_TRUE(o.result);
  EXPECT_EQ(o.result->code, 0);

  const auto request = *backend.lastRequest();
  EXPECT_EQ(request.mediaType(), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.formValue("method"), "tarka.steelyard.current.data.get") << "the given method replaces the body's";
  EXPECT_EQ(request.formValue("count"), "1");
  EXPECT_EQ(request.formValue("appKey"), "qnzr_7c1e04b9d2a8f63e5b0d9c47a2e1f856");
  EXPECT_EQ(request.formValue("format"), "json");
  EXPECT_EQ(request.formValue("ver"), "1.0");
  EXPECT_EQ(request.formValue("clientManufacturer"), "apple");
  EXPECT_EQ(request.formValue("clientModel"), "iPhone 6");
  EXPECT_EQ(request.formValue("clientSystemVer"), "iPhone OS 8.1");
  EXPECT_EQ(request.formValue("clientAppVer"), "2.3.0");
  EXPECT_EQ(request.formValue("equipmentId"), DeviceUDID::UDID());
  // Only the timestamp's length is checked, because its value changes with the clock.
  EXPECT_EQ(request.formValue("timestamp")->size(), 19u);
  // With no token stored, sessionKey is left out of the form entirely.
  EXPECT_FALSE(request.formValue("sessionKey")) << "no token stored";
  // checkRouterSign recomputes the signature over the received form with the same secret.
  EXPECT_TRUE(velmo_test::checkRouterSign(request.form, routerSecret()));
}

TEST_F(WebServiceTest, StoredTokenIsSignedAsSessionKeyEvenWhenEmpty) {
  backend.on("POST", "/forward/api/rest/router", Reply::json(kWebRouterOk));
  // An empty stored token still goes out as sessionKey="" and is signed, unlike a token that was
  // never stored.
  for (const char* token : {"", "tok-1"}) {
    AppDataService::instance().setToken(std::string(token));
    router(Json::object());
    const auto request = *backend.lastRequest();
    EXPECT_EQ(request.formValue("sessionKey"), token);
    EXPECT_TRUE(velmo_test::checkRouterSign(request.form, routerSecret()));
  }
}

// A reply with a code is read as a result whose code follows errorCount (1 or 2 here) and whose
// message is the first item's errorDes. A null code means a read failure: -500 with no operation.
TEST_F(WebServiceTest, RouterRepliesBecomeResultsOrReadFailures) {
  const auto& loginClass = LoginInfoModel::classInfo();
  const struct {
    const char* what;
    std::string reply;
    const platform::ModelClass* cls;
    std::optional<int> code;  // none: a read failure
    std::string message;
  } cases[] = {
      {"success", kWebRouterOk, &loginClass, 0, ""},
      {"server refusal", R"({"errorCount":"1","errInfoList":[{"errorCode":"E1","errorDes":"验证码错误","pkInfo":""}]})",
       &loginClass, 1, "验证码错误"},
      {"refusal without the reply's own required fields",
       R"({"errorCount":2,"errInfoList":[{"errorCode":"E","errorDes":"无数据","pkInfo":""}]})",
       platform::ModelRegistry::shared().find("HealthHistoryDataModel"), 2, "无数据"},
      {"empty object", "{}", &loginClass, std::nullopt, ""},
      {"bare envelope without the reply's own required fields", kWebRouterOk,
       platform::ModelRegistry::shared().find("HealthHistoryDataModel"), std::nullopt, ""},
      {"bare envelope without the substituted envelope's required fields", kWebRouterOk,
       platform::ModelRegistry::shared().find("GetOrderListModel"), std::nullopt, ""},
      {"not JSON", "<html>502 Bad Gateway</html>", &loginClass, std::nullopt, ""},
      {"incomplete error item", R"({"errorCount":"1","errInfoList":[{"errorCode":"E"}]})", &loginClass, std::nullopt,
       ""},
  };
  for (const auto& c : cases) {
    backend.on("POST", "/forward/api/rest/router", Reply::json(c.reply));
    const Outcome o = router(Json::object(), c.cls);
    if (c.code) {
      ASSERT_TRUE(o.result) << c.what;
      EXPECT_EQ(o.result->code, *c.code) << c.what;
      EXPECT_EQ(o.result->message, c.message) << c.what;
    } else {
      ASSERT_TRUE(o.error) << c.what;
      EXPECT_EQ(o.error->code, -500) << c.what;
      EXPECT_FALSE(o.hadOperation) << c.what;
    }
  }
}

TEST_F(WebServiceTest, EnvelopeSubstitutionsAndRawReplies) {
  backend.on("POST", "/forward/api/rest/router",
             Reply::json(R"({"errorCount":"0","errInfoList":[],"sellerInfoList":[{"id":"3","name":"美食"}]})"));
  // For GetOrderListModel the reply is read as a JavaRespondModel envelope, which here holds the
  // seller list.
  const Outcome orders = router(Json::object(), platform::ModelRegistry::shared().find("GetOrderListModel"));
  ASSERT_TRUE(orders.result);
  auto envelope = orders.result->response.as<JavaRespondModel>();
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->sellerInfoList.at(0).name, "美食");

  backend.on("POST", "/forward/api/rest/router", Reply::text("plain words"));
  Outcome raw;
  // The overload whose success callback takes text passes the body through unread; done is set
  // only for status 200.
  WebService::startRequest(
      "m", false, Json::object(),
      [&](const HttpOperation& op, std::string text) {
        raw.raw = std::move(text);
        raw.done = op.status == 200;
      },
      onFailure(raw));
  ASSERT_TRUE(app.runUntil([&] { return raw.done; }));
  EXPECT_EQ(raw.raw, "plain words");
}

TEST_F(WebServiceTest, TransferFailuresPassTheSystemErrorWithTheOperation) {
  // A 502 is a transfer failure: it carries the system error code, the HTTP status and the
  // operation.
  backend.on("POST", "/forward/api/rest/router", Reply::text("oops", 502));
  Outcome o = router(Json::object());
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, platform::net::http_error::kBadServerResponse);
  EXPECT_EQ(o.error->httpStatus, 502);
  EXPECT_TRUE(o.hadOperation);
}

TEST_F(WebServiceTest, UploadPostsMultipartToTheUploadAddress) {
  backend.on("POST", "/upload/forward/api/rest/router", Reply::json(kWebRouterOk));
  const auto photo = app.container() / "tmp" / "avatar.jpg";
  // The length is given explicitly because the bytes contain a NUL, which a C string would stop
  // at.
  ASSERT_TRUE(platform::fs::writeFileAtomically(photo, std::string("\xFF\xD8\x00jpeg", 7)));
  Outcome o;
  WebService::startRequestForUpload("tarka.user.velmo.update", false, Json::parse(R"({"nickName":"小明"})"),
                                    photo.string(), "logo", nullptr, onSuccess(o), onFailure(o));
  ASSERT_TRUE(app.runUntil([&] { return o.done; }));
  ASSERT_TRUE(o.result);
  const auto request = *backend.lastRequest();
  EXPECT_EQ(request.path, "/upload/forward/api/rest/router");
  const auto* file = request.part("logo");
  ASSERT_NE(file, nullptr);
  // The part takes its filename from the path's last component and is always labelled image/jpg
  // here.
  EXPECT_EQ(file->filename, "avatar.jpg");
  EXPECT_EQ(file->contentType, "image/jpg");
  EXPECT_EQ(file->bytes, std::string("\xFF\xD8\x00jpeg", 7));
  // Only the non-file fields are signed, so the check runs over signedFields rather than the whole
  // multipart body.
  EXPECT_TRUE(velmo_test::checkRouterSign(request.signedFields(), routerSecret()));

  Outcome missing;
  // The file does not exist; the request is still sent, just without the "voice" part.
  WebService::startRequestForUpload("m", false, Json::object(), (app.container() / "none.amr").string(), "voice",
                                    nullptr, onSuccess(missing), onFailure(missing));
  ASSERT_TRUE(app.runUntil([&] { return missing.done; }));
  EXPECT_EQ(backend.lastRequest()->part("voice"), nullptr) << "an unreadable file is left out";
}

TEST_F(WebServiceTest, AppServerEncodingsVersionAndBearerToken) {
  backend.on("POST", "/app/config", Reply::json(R"({"error":{"code":0}})"));
  appServer("/app/config", Json::parse(R"({"ukey":"node:kit","v":"9.9"})"), nullptr, true);
  auto request = *backend.lastRequest();
  EXPECT_EQ(request.mediaType(), "application/json");
  // In JSON mode "v" is written first, and the caller's "v" replaces the default value in that
  // slot.
  EXPECT_EQ(request.jsonText, R"({"v":"9.9","ukey":"node:kit"})") << "v first, replaced by the caller's";
  EXPECT_FALSE(request.header("Authorization"));

  appServer("/app/config", Json::parse(R"({"a":"1 2"})"), nullptr, false, true);
  request = *backend.lastRequest();
  EXPECT_EQ(request.mediaType(), "application/x-www-form-urlencoded");
  // In form mode the default version 2.3.0 is added when the caller gives none.
  EXPECT_EQ(request.formValue("v"), "2.3.0");
  EXPECT_EQ(request.formValue("a"), "1 2");
  // Asking for authorization with no stored token sends no header, not an empty "Bearer".
  EXPECT_FALSE(request.header("Authorization")) << "no token stored: no header";

  AppDataService::instance().setToken("tok-9");
  // With the token stored, the authorization flag adds "Bearer " followed by the token.
  appServer("/app/config", Json::object(), nullptr, true, true);
  EXPECT_EQ(backend.lastRequest()->header("Authorization"), "Bearer tok-9");
}

TEST_F(WebServiceTest, AppServerRepliesAreReadFromTheWrappedBody) {
  const auto& token = TokenInfoModel::classInfo();
  const auto& registration = RegistrationIDAndExitModel::classInfo();
  const struct {
    const char* what;
    Reply reply;
    bool json;
    const platform::ModelClass* cls;
    std::optional<int> code;  // none: a failure
    std::string message;
    // "record" expects a model instance, "" expects no response, and any other text is compared
    // with the dumped JSON value.
    std::string response;  // dumped JSON of a plain response; "record" for a record; "" for none
  } cases[] = {
      {"error member", Reply::json(R"({"error":{"code":1001,"message":"设备未注册"}})"), true, &registration, 1001,
       "设备未注册", "record"},
      {"error wins over status", Reply::json(R"({"status":{"code":5},"error":{"code":"7","message":"e"}})"), true,
       &registration, 7, "e", "record"},
      {"status", Reply::json(R"({"status":{"code":0,"message":"ok"}})"), true, &registration, 0, "ok", "record"},
      {"token login honours error", Reply::json(R"({"error":{"code":401,"message":"密码错误"}})"), true, &token, 401,
       "密码错误", "record"},
      {"list with a class", Reply::json("[1,2]"), true, &registration, 0, "", "[1,2]"},
      {"list without a class", Reply::json("[1,2]"), true, nullptr, 0, "", ""},
      {"text", Reply::json(R"("done")"), true, nullptr, 0, "", R"("done")"},
      {"object without a class", Reply::json(R"({"error":{"code":9}})"), true, nullptr, 0, "", ""},
      {"form mode, plain text", Reply::text("not json"), false, &registration, std::nullopt, "", ""},
      {"empty object, all fields optional", Reply::json("{}"), true, &registration, 0, "", "record"},
      {"error not an object", Reply::json(R"({"error":"bad"})"), true, &registration, std::nullopt, "", ""},
      {"error null", Reply::json(R"({"msg":"x","error":null})"), true, &registration, std::nullopt, "", ""},
      {"repeated error, the last counts", Reply::json(R"({"error":{"code":1},"msg":"x","error":{"code":2,"message":"m"}})"),
       true, &registration, 2, "m", "record"},
      {"status after a bad field", Reply::json(R"({"msg":[1],"status":{"code":3}})"), true, &registration,
       std::nullopt, "", ""},
      {"required field missing", Reply::json(R"({"errInfoList":null})"), true, &LoginInfoModel::classInfo(),
       std::nullopt, "", ""},
  };
  // A case with no code must fail with -500; any other case must give a result, and its response
  // is checked by the rule in the response column.
  for (const auto& c : cases) {
    backend.on("POST", "/app/x", c.reply);
    const Outcome o = appServer("/app/x", Json::object(), c.cls, c.json);
    if (!c.code) {
      ASSERT_TRUE(o.error) << c.what;
      EXPECT_EQ(o.error->code, -500) << c.what;
      continue;
    }
    ASSERT_TRUE(o.result) << c.what << ": " << (o.error ? o.error->description : "");
    EXPECT_EQ(o.result->code, *c.code) << c.what;
    EXPECT_EQ(o.result->message, c.message) << c.what;
    if (c.response == "record") {
      EXPECT_TRUE(o.result->response.isModel()) << c.what;
    } else if (c.response.empty()) {
      EXPECT_TRUE(o.result->response.empty()) << c.what;
    } else {
      ASSERT_TRUE(o.result->response.value()) << c.what;
      EXPECT_EQ(o.result->response.value()->dump(), c.response) << c.what;
    }
  }

  // A JSON-mode call fails before reading when the content type is not accepted, and the operation
  // is attached.
  backend.on("POST", "/app/x", Reply{200, "application/xml", "<a/>", {}, {}, false});
  const Outcome xml = appServer("/app/x", Json::object(), &registration, true);
  ASSERT_TRUE(xml.error);
  EXPECT_EQ(xml.error->code, platform::net::http_error::kUnacceptableContentType);
  EXPECT_TRUE(xml.hadOperation);
}

TEST_F(WebServiceTest, ConcurrentCallsEachGoOutWithTheirOwnSettings) {
  backend.on("POST", "/app/x", Reply::json("{}"));
  AppDataService::instance().setToken("tok-c");
  // 6 threads × 5 calls each make 30 requests. The latch releases all the threads together so the
  // calls overlap.
  constexpr int kThreads = 6;
  std::atomic<int> done{0};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < 5; ++i) {
        // Mode and authorization vary per call, so settings leaking between concurrent calls would
        // show up in the checks below.
        const bool json = (t + i) % 2 == 0;
        const bool auth = t % 3 == 0;
        WebService::startRequestUrl(
            backend.url("/app/x"), Json{{"caller", std::to_string(t)}, {"json", json ? "1" : "0"}}, nullptr, json, auth,
            [&](const HttpOperation&, ResultModel) { ++done; }, [&](const HttpOperation*, const WebError&) { ++done; });
      }
    });
  }
  for (auto& t : threads) t.join();
  // Completions run on the loop driven from this thread, after all the workers have joined.
  ASSERT_TRUE(app.runUntil([&] { return done == kThreads * 5; }));
  ASSERT_EQ(backend.requestCount(), size_t{kThreads * 5});
  for (const auto& r : backend.requests()) {
    const bool json = r.mediaType() == "application/json";
    // Each request's own "json" field and caller number must agree with how it was encoded and
    // whether it had a header.
    const std::string caller = json ? *r.jsonField("caller") : *r.formValue("caller");
    EXPECT_EQ(json ? *r.jsonField("json") : *r.formValue("json"), json ? "1" : "0");
    EXPECT_EQ(r.header("Authorization").has_value(), std::stoi(caller) % 3 == 0) << caller;
  }
}

TEST(WebServiceTls, CertificatesAreVerified) {
  velmo_test::TestProcess app;
  registerCoreReplyModels();
  NetworkStatus::set(NetworkStatus::kWiFi);
  // An HTTPS fake server whose certificate the client rejects; the handshake fails before any
  // request reaches it.
  FakeBackend secure(velmo_test::Transport::Https);
  secure.on("POST", "/forward/api/rest/router", Reply::json(kWebRouterOk));
  platform::Settings::shared().override("ROUTER_BASE_URL", secure.baseUrl());
  std::optional<WebError> error;
  WebService::startRequest(
      "m", false, Json::object(), nullptr, [&](const HttpOperation&, ResultModel) {},
      [&](const HttpOperation*, const WebError& e) { error = e; });
  ASSERT_TRUE(app.runUntil([&] { return error.has_value(); }));
  EXPECT_EQ(error->code, platform::net::http_error::kServerCertificateUntrusted);
  EXPECT_EQ(secure.requestCount(), 0u);
}

}  // namespace
