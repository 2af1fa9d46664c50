/*
 * Exercises the InterfaceManager facade against the fake backend of the FacadeTest fixture. Each
 * test starts a call with a completion and lets call() or record() capture the outcome. It then
 * checks both the request the backend saw and the success flag, message and reply handed back. The
 * state the tests share is the backend's route table, the network status, stored defaults, the
 * location model and the device id. Tests clear routes before installing new ones and set the
 * network status back to WiFi after switching it off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FacadeFixture.h"
#include "core/network/ConfigModel.h"
#include "core/network/IntegralModel.h"
#include "core/network/PriorityListModel.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/net/HttpClient.h"
#include "platform/push/PushInstallation.h"
#include "support/RouterSignature.h"

using platform::Json;
using velmo_test::FacadeOutcome;
using velmo_test::Reply;

namespace {

constexpr const char* kManagerRouterPath = "/forward/api/rest/router";

// Adds two helpers over the shared facade fixture so expected addresses and queries are built from
// the same device id the facade reads.
class InterfaceManagerTest : public velmo_test::FacadeTest {
 protected:
  // Reads the id on each call rather than caching it, so every expectation uses the same source as
  // the code under test.
  std::string device() { return DeviceUDID::UDID(); }
  // Query suffix the binding-check page must carry; for id D it yields "?iosuuid=D".
  std::string mark() { return "?iosuuid=" + device(); }
};

// Pins the pure address helpers: apiRoot, apiBase under /app, actionAddress with its per-word
// piece, urlConfig, query joining, client fields and document paths.
TEST_F(InterfaceManagerTest, AddressFormsAndClientFields) {
  platform::Settings::shared().override("APP_SERVER_BASE_URL", "http://app.example/");
  EXPECT_EQ(InterfaceManager::apiRoot(), "http://app.example");
  EXPECT_EQ(InterfaceManager::apiBase(), "http://app.example/app");
  EXPECT_EQ(InterfaceManager::actionAddress("config"), "http://app.example/app/config")
      << "an empty piece leaves the word at the end";
  EXPECT_EQ(InterfaceManager::actionAddress("no-such-word"), "http://app.example/app/no-such-word");
  // Here the word's piece is "api/", so "integrallist" ends as "integrallistapi/" while unknown
  // words pass through bare.
  EXPECT_EQ(InterfaceManager::actionAddress("integrallist"), "http://app.example/app/integrallistapi/");
  // urlConfig appends the device mark with a literal "?" and leaves the space in "b c" as it is.
  EXPECT_EQ(InterfaceManager::urlConfig("http://a/b c"), "http://a/b c?iosuuid=" + device()) << "nothing escaped";

  // Each pair maps a dictionary to the expected string: keys in insertion order, joined with "&"
  // and appended straight after the base with no separator. Numbers print as written (2, 1.5), and
  // a value such as "x&y" is not escaped. An empty object leaves the base unchanged.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"{}", "http://h/x"},
      {R"({"a":"1"})", "http://h/xa=1"},
      {R"({"b":"x&y","a":2,"c":1.5})", "http://h/xb=x&y&a=2&c=1.5"},
  };
  for (const auto& [dictionary, expected] : pairs) {
    EXPECT_EQ(InterfaceManager::getUrlWithBaseUrl("http://h/x", Json::parse(dictionary)), expected);
  }

  // Compared through dump(), so key order and value types must match exactly; ucode is the device
  // id.
  const Json fields = InterfaceManager::clientFields();
  EXPECT_EQ(fields.dump(), Json({{"ukey", "node:kit"}, {"key", "bm9kZTpraXQ="}, {"ucode", device()}}).dump());
  // documentFilePath joins the given name onto the documents directory verbatim; the name is not
  // looked up as a key.
  EXPECT_EQ(InterfaceManager::documentFilePath("kLocationModelPath"),
            (platform::fs::documentsDirectory() / "kLocationModelPath").string());
}

// Every app-server call of the device session and the account: its address, and its texts under each rule.
TEST_F(InterfaceManagerTest, AppServerCallsFollowTheCompletionRule) {
  using Start = std::function<void(InterfaceManager::Completion)>;
  // One row per call: how to start it, the path prefix it must post to, and the fixed texts
  // expected on success and on a transport failure.
  struct Case {
    std::string name;
    Start start;
    std::string path;  // as sent, without the query
    std::string successText, failureText;
  };
  const std::vector<Case> cases = {
      {"apps list", [](auto c) { InterfaceManager::getAppsListWithParameters(Json::object(), c); },
       "/app/articlesiosuuid=", "获取周边商户信息成功", "获取周边商户信息失败"},
      {"categories", [](auto c) { InterfaceManager::getRecommendAppsCategoriesCompletion(c); }, "/app/categories",
       "获取应用列表成功", "获取应用列表失败"},
      {"push token", [](auto c) { InterfaceManager::updateDeviceTokenCompletion(c); }, "/app/pushregister",
       "上传deviceToken成功", "上传deviceToken失败"},
      {"registration", [](auto c) { InterfaceManager::appRegistrationIDCompletion(c); }, "/app/register", "注册成功",
       "注册失败"},
      {"heartbeat", [](auto c) { InterfaceManager::appAuthorizedCertificationCompletion(c); }, "/app/ping", "认证成功",
       "认证失败"},
      {"exit", [](auto c) { InterfaceManager::appExitWithCompletion(c); }, "/app/articles", "退出成功", "退出失败"},
      {"config", [](auto c) { InterfaceManager::getAppConfigCompletion(c); }, "/app/config", "获取配置信息成功",
       "获取配置信息失败"},
      {"hotspots", [](auto c) { InterfaceManager::getWiFiListCompletion(c); }, "/app/hotspotlist", "获取WiFi列表成功",
       "获取WiFi列表失败"},
      {"priority list", [](auto c) { InterfaceManager::getPriorityWiFiList(c); }, "/app/prioritylist",
       "获取WiFi推荐列表成功", "获取WiFi推荐列表失败"},
      {"login", [](auto c) { InterfaceManager::userLoginWith("13800000000", "pw", c); }, "/tarka.velmo.user.login",
       "用户登录成功", "用户登录失败"},
      {"points", [](auto c) { InterfaceManager::userGetIntegralWith("m1", 3, "分享消息送墨币", "wechat", c); },
       "/app/integral", "用户获取成功", "用户获取墨币失败"},
      {"points history",
       [](auto c) {
         InterfaceManager::userIntegrallistWith(Json({{"pageIndex", 1}, {"pagesize", "10"}}), c);
       },
       "/app/api/integrallist", "获取墨币列表成功", "获取墨币列表失败"},
      {"points shop", [](auto c) { InterfaceManager::userIntegralcommoditylistCompletion(c); },
       "/app/api/integralcommoditylist", "获取墨币兑换列表成功", "获取墨币兑换列表失败"},
      {"laptop registration", [](auto c) { InterfaceManager::notebookRegistrationID(Json::object(), c); },
       "/app/pcauth", "笔记本注册成功", "笔记本注册失败"},
      {"laptop heartbeat", [](auto c) { InterfaceManager::notebookAuthorizedCertification(Json::object(), c); },
       "/app/ping", "笔记本认证成功", "笔记本认证失败"},
  };
  // A reply every reply class maps.
  const std::string okBody =
      R"({"msg":"服务器的话","interval":60,"list":[],"scorecommoditylist":[],"maclist":[],"access_token":"t"})";
  // Each case runs four phases in order: a mapped reply, a reply carrying an error object, an HTTP
  // 500, and no network. Routes are cleared between phases so an earlier reply never answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.clearRoutes();
    // A prefix route on "/" answers every path, so one body serves both the /app/ calls and the
    // login path.
    backend.onPrefix("POST", "/", Reply::json(okBody));
    FacadeOutcome ok = call(c.start);
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.message, c.successText) << "the server's own message is not passed on";
    EXPECT_TRUE(ok.reply.isModel());
    const auto sent = *backend.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    // starts_with is used because the sent path may carry more after the listed prefix, as the
    // apps list does.
    EXPECT_TRUE(sent.path.starts_with(c.path)) << sent.path;

    // Every other call must treat the error object as a refusal: success is false, the error's
    // message is passed through, and the mapped model is still delivered.
    if (c.name != "login") {  // a mapped login reply always reads as code 0
      backend.clearRoutes();
      backend.onPrefix("POST", "/",
                       Reply::json(R"({"error":{"code":"7","message":"设备未授权"},"msg":"x","list":[],)"
                                   R"("scorecommoditylist":[],"maclist":[]})"));
      FacadeOutcome refused = call(c.start);
      EXPECT_FALSE(refused.success);
      EXPECT_EQ(refused.message, "设备未授权");
      EXPECT_TRUE(refused.reply.isModel()) << "the reply comes along with a refusal";
    }

    backend.clearRoutes();
    // A 500 with a plain-text body drives the transport failure path, where no model is built, so
    // the reply stays empty.
    backend.onPrefix("POST", "/", Reply::text("oops", 500));
    FacadeOutcome failed = call(c.start);
    EXPECT_FALSE(failed.success);
    // A point the server did not keep is refused in the server's own plain words, which the person is shown.
    EXPECT_EQ(failed.message, c.name == "points" ? "oops" : c.failureText);
    EXPECT_TRUE(failed.reply.empty());

    // record() rather than call() lets the test read the outcome straight away with no run loop,
    // and a calls count of 1 shows exactly one completion.
    NetworkStatus::set(NetworkStatus::kNone);
    FacadeOutcome offline;
    c.start(record(offline));
    EXPECT_EQ(offline.calls, 1) << "at once, on the calling thread";
    EXPECT_FALSE(offline.success);
    EXPECT_EQ(offline.message, "网络不可用,请检查网络设置");
    // WiFi is set back here because the next case's first phase expects its request to go out.
    NetworkStatus::set(NetworkStatus::kWiFi);
  }
}

// maclist holds a string instead of a list, so the priority-list model cannot map it and the call
// reports its fixed failure text even though HTTP succeeded.
TEST_F(InterfaceManagerTest, AReplyThatDoesNotMapIsTheFixedFailure) {
  backend.onPrefix("POST", "/app/", Reply::json(R"({"maclist":"not a list"})"));
  FacadeOutcome o = call([](auto c) { InterfaceManager::getPriorityWiFiList(c); });
  EXPECT_FALSE(o.success);
  EXPECT_EQ(o.message, "获取WiFi推荐列表失败");
}

// Later calls reuse state set by earlier steps (the stored registration id "reg-77" and the push
// token), so the order of steps matters.
TEST_F(InterfaceManagerTest, DeviceSessionBodies) {
  backend.onPrefix("POST", "/app/", Reply::json(R"({"msg":"ok"})"));
  // setString takes the value first and the key second; the key spelling "registrionID" must match
  // what the facade reads.
  platform::UserDefaults::standard().setString("reg-77", "registrionID");

  call([](auto c) { InterfaceManager::appRegistrationIDCompletion(c); });
  auto sent = *backend.lastRequest();
  // The registration URL carries the device mark, so the raw query is exactly "iosuuid=" plus the
  // id.
  EXPECT_EQ(sent.rawQuery, "iosuuid=" + device());
  // pushid is empty because no push token has been set at this point; it is set below.
  EXPECT_EQ(sent.json().dump(), Json({{"v", "2.3.0"},
                                      {"ukey", "node:kit"},
                                      {"key", "bm9kZTpraXQ="},
                                      {"ucode", device()},
                                      {"pushid", ""},
                                      {"deviceinfo",
                                       {{"DeviceID", device()},
                                        {"MAC", device()},
                                        {"OSType", "IOS"},
                                        {"OSVersion", "iPhone OS 8.1"},
                                        {"AppVersion", "2.3.0"},
                                        {"DeviceBrand", "apple"},
                                        {"DeviceType", "iPhone 6"},
                                        {"ScreenResolution", "320.000000*568.000000"},
                                        {"ScreenSize", "4.0 inch"}}}})
                                    .dump());

  // The three raw bytes 0x01, 0xAB and 0xFF become the lowercase hex "01abff" expected in pushid.
  platform::push::PushInstallation::currentInstallation().setDeviceTokenFromData(std::string("\x01\xab\xff", 3));
  call([](auto c) { InterfaceManager::updateDeviceTokenCompletion(c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.rawQuery, "") << "the push-token upload has no device mark";
  EXPECT_EQ(sent.jsonField("registrationid"), "reg-77");
  EXPECT_EQ(sent.jsonField("pushid"), "01abff");

  // Before any place is known the heartbeat sends the model's zeros and an empty city.
  call([](auto c) { InterfaceManager::appAuthorizedCertificationCompletion(c); });
  sent = *backend.lastRequest();
  // WIFIID is the fixture's kRouterAddress while its router is joined; the location fields come
  // from the untouched model.
  EXPECT_EQ(sent.json()["connectinfo"].dump(), Json({{"RegistrationID", "reg-77"},
                                                     {"MAC", device()},
                                                     {"WIFIID", kRouterAddress},
                                                     {"longitude", 0.0},
                                                     {"latitude", 0.0},
                                                     {"city", ""}})
                                                   .dump());

  // After leaving the router WIFIID is an empty string, and the exit call's connectinfo has no
  // location fields at all.
  joinRouter(std::nullopt);
  call([](auto c) { InterfaceManager::appExitWithCompletion(c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.json()["connectinfo"].dump(),
            Json({{"RegistrationID", "reg-77"}, {"MAC", device()}, {"WIFIID", ""}}).dump());

  // Each MAC group is padded to two hex digits: "0:1e:8:a2:3:f" becomes "00:1e:08:a2:03:0f".
  joinRouter("0:1e:8:a2:3:f");
  call([](auto c) { InterfaceManager::getPriorityWiFiList(c); });
  EXPECT_EQ(backend.lastRequest()->json()["maclist"].dump(), R"(["00:1e:08:a2:03:0f"])");
}

TEST_F(InterfaceManagerTest, AppsListQueryIsAppendedAndEscapedAsAWhole) {
  backend.onPrefix("POST", "/app/", Reply::json("{}"));
  // The model is edited in place through the pointer the manager returns, and the facade reads
  // these values when building the query.
  auto& place = *BaiduLocationManager::instance().locationModel();
  place.city = "深圳市";
  place.longitude = 114.05;
  place.latitude = 22.5;
  call([](auto c) { InterfaceManager::getAppsListWithParameters(Json({{"page", 2}, {"q", "a b"}}), c); });
  const auto sent = *backend.lastRequest();
  // The city is percent-encoded as UTF-8 and the space in "a b" as %20, while the colons in wifiid
  // stay literal.
  EXPECT_EQ(sent.target, "/app/articlespage=2&q=a%20b&iosuuid=" + device() +
                             "&wifiid=00:1e:08:a2:03:0f&longitude=114.05&latitude=22.5" +
                             "&city=%E6%B7%B1%E5%9C%B3%E5%B8%82")
      << "the caller's keys first, then the call's own; no \"?\" is inserted";
}

TEST_F(InterfaceManagerTest, AccountAndPointsRequests) {
  // The token is set before any call so later requests can be checked for the bearer header; the
  // login check shows it is not attached there.
  AppDataService::instance().setToken(std::string("tok-9"));
  // One body satisfies every reply class used below: totalValue for points and the two lists for
  // the history and the shop.
  backend.onPrefix("POST", "/", Reply::json(R"({"totalValue":"120","list":[],"scorecommoditylist":[]})"));

  call([](auto c) { InterfaceManager::userLoginWith("13800000000", "secret-pw", c); });
  auto sent = *backend.lastRequest();
  EXPECT_EQ(sent.mediaType(), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent.formValue("phone"), "13800000000");
  EXPECT_EQ(sent.formValue("password"), "secret-pw");
  EXPECT_EQ(sent.formValue("appKey"), platform::Settings::shared().value("API_APP_KEY"));
  EXPECT_EQ(sent.formValue("secretKey"), platform::Settings::shared().value("REQUEST_SIGNING_SECRET"));
  EXPECT_FALSE(sent.header("Authorization")) << "login sends no token";

  // An empty related id and channel still send relatedid, as an empty value; the type 6 goes out
  // as the form string "6".
  FacadeOutcome points = call([](auto c) { InterfaceManager::userGetIntegralWith("", 6, "分享Velmo送墨币", "", c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.formValue("type"), "6");
  EXPECT_EQ(sent.formValue("remark"), "分享Velmo送墨币");
  EXPECT_EQ(sent.formValue("relatedid"), "");
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-9");
  ASSERT_TRUE(points.reply.as<ShareIntergralModel>());
  EXPECT_EQ(points.reply.as<ShareIntergralModel>()->totalValue, "120");

  call([](auto c) { InterfaceManager::userIntegrallistWith(Json({{"pageIndex", 2}, {"pagesize", "10"}}), c); });
  sent = *backend.lastRequest();
  // The parameters move into the query, with pageIndex lowercased to pageindex, and the form keeps
  // only v.
  EXPECT_EQ(sent.target, "/app/api/integrallist?pageindex=2&pagesize=10");
  EXPECT_EQ(sent.formValue("v"), "2.3.0");
  EXPECT_EQ(sent.form.size(), 1u) << "nothing but the version";
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-9");

  call([](auto c) { InterfaceManager::notebookAuthorizedCertification(Json({{"registrationid", "pc-1"}}), c); });
  sent = *backend.lastRequest();
  // Unlike the phone heartbeat, which sends the device id, the laptop heartbeat sends an empty
  // ucode and an empty MAC.
  EXPECT_EQ(sent.jsonField("ucode"), "");
  EXPECT_FALSE(sent.jsonField("registrationid")) << "only inside connectinfo";
  EXPECT_EQ(sent.json()["connectinfo"].dump(), Json({{"RegistrationID", "pc-1"}, {"MAC", ""}, {"WIFIID", ""}}).dump());

  // A new stored id replaces "reg-77", showing that the laptop registration reads the stored value
  // at call time.
  platform::UserDefaults::standard().setString("reg-1", "registrionID");
  call([](auto c) { InterfaceManager::notebookRegistrationID(Json({{"AuthCode", "A7"}}), c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.jsonField("registrationid"), "reg-1");
  EXPECT_EQ(sent.jsonField("AuthCode"), "A7");
  EXPECT_EQ(sent.rawQuery, "iosuuid=" + device());
}

// Fills every connection the HTTP client allows per host with categories requests the fake backend
// delays by kMaxDelay. Each account call must still complete, which it could not if it waited in
// that pool.
TEST_F(InterfaceManagerTest, AccountCallsAPersonMakesAreNotQueuedBehindTheAppsOwnCalls) {
  // The app's own calls hold every connection the host allows them: the server does not answer.
  backend.on("POST", "/app/categories", Reply::json("{}").after(velmo_test::FakeBackend::kMaxDelay));
  for (int i = 0; i < platform::net::HttpClient::kMaxConnectionsPerHost; ++i) {
    InterfaceManager::getRecommendAppsCategoriesCompletion([](bool, std::optional<std::string>, ReplyObject) {});
  }
  // Waiting until all the slow requests reach the backend ensures the pool is full before the
  // account calls start.
  ASSERT_TRUE(backend.waitForRequests(platform::net::HttpClient::kMaxConnectionsPerHost));
  backend.on("POST", kManagerRouterPath, Reply::json(R"({"errorCount":"0","errInfoList":[],"sellerInfoList":[]})"));
  backend.on("POST", "/tarka.velmo.user.login", Reply::json(R"({"access_token":"t"})"));
  backend.on("POST", "/upload/forward/api/rest/router", Reply::json(R"({"errorCount":"0","errInfoList":[]})"));
  const std::vector<std::function<void(InterfaceManager::Completion)>> calls = {
      [](auto c) { InterfaceManager::userLoginWith("13800000000", "pw", c); },
      [](auto c) { InterfaceManager::userSendVerifycode("139", "+86", true, c); },
      [](auto c) { InterfaceManager::verifyCodeWith("139", "4321", true, c); },
      [](auto c) { InterfaceManager::updatePassword("139", "n3w", true, c); },
      [](auto c) { InterfaceManager::userRegistrationWithParameter(Json::object(), "", "", true, c); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_TRUE(call(calls[i]).success) << "call " << i;
  }
  // Exactly kMaxConnectionsPerHost categories requests arrived, so the account calls neither
  // resent nor displaced them.
  EXPECT_EQ(backend.requestsTo("/app/categories").size(), size_t(platform::net::HttpClient::kMaxConnectionsPerHost));
}

// Router calls post a signed form; each case lists the method name and the expected fields, with
// nullopt meaning the field must be absent.
TEST_F(InterfaceManagerTest, VerificationRouterCalls) {
  const std::string secret = platform::Settings::shared().value("ROUTER_SIGNING_SECRET");
  backend.on("POST", kManagerRouterPath, Reply::json(R"({"errorCount":"0","errInfoList":[],"sellerInfoList":[]})"));
  struct Case {
    std::function<void(InterfaceManager::Completion)> start;
    std::string method;
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;
    std::string successText;
  };
  // The boolean picks the type: true sends "1" and false "2". countrycode is not sent for the
  // send-code call, and updatePassword sends no type.
  const std::vector<Case> cases = {
      {[](auto c) { InterfaceManager::userSendVerifycode("139", "+86", false, c); },
       "tarka.user.velmo.usercode.find",
       {{"userPhone", "139"}, {"type", "2"}, {"countrycode", std::nullopt}},
       "短信验证码发送成功"},
      {[](auto c) { InterfaceManager::userSendVerifycode("139", "+86", true, c); },
       "tarka.user.velmo.usercode.find",
       {{"type", "1"}},
       "短信验证码发送成功"},
      {[](auto c) { InterfaceManager::verifyCodeWith("139", "4321", true, c); },
       "tarka.user.velmo.verify",
       {{"userPhone", "139"}, {"code", "4321"}, {"type", "1"}},
       "校验验证码成功"},
      {[](auto c) { InterfaceManager::updatePassword("139", "n3w", true, c); },
       "tarka.user.velmo.setpw.update",
       {{"userPhone", "139"}, {"newPass", "n3w"}, {"type", std::nullopt}},
       "重置密码成功"},
  };
  for (const auto& c : cases) {
    FacadeOutcome o = call(c.start);
    EXPECT_TRUE(o.success);
    EXPECT_EQ(o.message, c.successText);
    const auto sent = *backend.lastRequest();
    EXPECT_EQ(sent.formValue("method"), c.method);
    for (const auto& [field, value] : c.fields) EXPECT_EQ(sent.formValue(field), value) << c.method << " " << field;
    // checkRouterSign recomputes the signature over the whole form with the secret read from
    // settings.
    EXPECT_TRUE(velmo_test::checkRouterSign(sent.form, secret));
  }

  // Re-registering the path replaces the earlier reply. errorCount 1 with one entry makes the call
  // fail, with that entry's errorDes as the message.
  backend.on(
      "POST", kManagerRouterPath,
      Reply::json(R"({"errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"验证码错误","pkInfo":""}]})"));
  FacadeOutcome refused = call([](auto c) { InterfaceManager::verifyCodeWith("139", "0", true, c); });
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "验证码错误");
}

// The third argument plays no part in the upload: the part is named logo and holds the bytes of
// the file at the given path.
TEST_F(InterfaceManagerTest, ProfileCompletionUploadsTheFileAsLogo) {
  const auto file = platform::fs::documentsDirectory() / "avatar.jpg";
  ASSERT_TRUE(platform::fs::writeFileAtomically(file, "JPEGDATA"));
  backend.on("POST", "/upload/forward/api/rest/router", Reply::json(R"({"errorCount":"0","errInfoList":[]})"));
  FacadeOutcome o = call([&](auto c) {
    InterfaceManager::userRegistrationWithParameter(Json({{"nickName", "小明"}}), file.string(), "ignored.png", true,
                                                    c);
  });
  EXPECT_TRUE(o.success);
  EXPECT_EQ(o.message, "完善资料成功");
  const auto sent = *backend.lastRequest();
  // Asserted before the next line dereferences the part.
  ASSERT_TRUE(sent.part("logo"));
  EXPECT_EQ(sent.part("logo")->bytes, "JPEGDATA");
  EXPECT_EQ(sent.part("nickName")->bytes, "小明");
  EXPECT_EQ(sent.part("method")->bytes, "tarka.user.velmo.update");

  // A refusal is a failure with the server's message, not "完善资料成功".
  backend.on(
      "POST", "/upload/forward/api/rest/router",
      Reply::json(R"({"errorCount":"1","errInfoList":[{"errorCode":"E","errorDes":"昵称已存在","pkInfo":""}]})"));
  FacadeOutcome refused = call([&](auto c) {
    InterfaceManager::userRegistrationWithParameter(Json({{"nickName", "小明"}}), file.string(), "ignored.png", true,
                                                    c);
  });
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, "昵称已存在");
}

// Only a reply with code 0, as a number or a string, and a city in data updates the stored city.
// The completion runs only on an HTTP error.
TEST_F(InterfaceManagerTest, CityLookupStoresACityAndAnswersOnlyFailures) {
  auto& manager = BaiduLocationManager::instance();
  manager.locationModel()->city = "旧城";
  const auto archive = platform::fs::documentsDirectory() / "kLocationModelPath";

  struct Case {
    std::string name;
    Reply reply;
    std::string cityAfter;
    bool completes;
  };
  // Cases run in order and share the location model, so the city stays "旧城" until the found case,
  // and then "深圳市" persists through the server error.
  const std::vector<Case> cases = {
      {"a code other than 0", Reply::json(R"({"code":1,"data":{"city":"北京"}})"), "旧城", false},
      {"not the reply's shape", Reply::json(R"({"code":0})"), "旧城", false},
      {"no city in the data", Reply::json(R"({"code":0,"data":{"region":"广东"}})"), "旧城", false},
      {"not JSON", Reply::text("<html>"), "旧城", false},
      {"found", Reply::json(R"({"code":"0","data":{"city":"深圳市","ip":"1.2.3.4"}})"), "深圳市", false},
      {"server error", Reply::text("busy", 503), "深圳市", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.clearRoutes();
    backend.on("GET", "/service/getIpInfo.php", c.reply);
    const size_t before = backend.requestCount();
    FacadeOutcome o;
    InterfaceManager::getCityCompletion(record(o));
    // The request is awaited first; then the run loop gets up to 300 ms for a completion that most
    // cases must never deliver.
    ASSERT_TRUE(backend.waitForRequests(before + 1));
    app.runUntil([&] { return o.calls > 0; }, std::chrono::milliseconds(300));
    EXPECT_EQ(o.calls, c.completes ? 1 : 0);
    if (c.completes) {
      EXPECT_EQ(o.message, "获取城市失败");
    }
    EXPECT_EQ(manager.locationModel()->city, c.cityAfter);
    // Every lookup carries the literal ip=myip query value.
    EXPECT_EQ(backend.lastRequest()->queryValue("ip"), "myip");
  }
  EXPECT_EQ(backend.lastRequest()->queryValue("v"), std::nullopt) << "no version on the lookup";
  // The archive is the file that documentFilePath names for kLocationModelPath.
  EXPECT_TRUE(platform::fs::exists(archive)) << "the found city is archived";

  // With the network marked unavailable the lookup still goes out and updates the city, unlike the
  // app-server calls, which fail at once.
  NetworkStatus::set(NetworkStatus::kNone);
  backend.on("GET", "/service/getIpInfo.php", Reply::json(R"({"code":0,"data":{"city":"广州市"}})"));
  InterfaceManager::getCityCompletion([](bool, std::optional<std::string>, ReplyObject) {});
  app.runUntil([&] { return manager.locationModel()->city == "广州市"; });
  EXPECT_EQ(manager.locationModel()->city, "广州市") << "the lookup does not consult the network status";
}

TEST_F(InterfaceManagerTest, BindingCheckPageIsOpenedWithTheDeviceMark) {
  backend.on("GET", "/app/bindingcheck", Reply::text("ok"));
  // This call takes no completion, so the test waits for the GET itself and then drains the run
  // loop so no pending work outlives the test.
  InterfaceManager::getPingBaidu();
  ASSERT_TRUE(backend.waitForRequests(1));
  EXPECT_EQ(backend.lastRequest()->target, "/app/bindingcheck" + mark());
  app.runUntilIdle();
}

}  // namespace
