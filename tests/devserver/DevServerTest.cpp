/*
 * Exercises the app's core services against a local development server started by each test
 * fixture, with the run's host settings pointed at that server and the device placed on the demo
 * router's Wi‑Fi. Most tests start a request through InterfaceManager or HttpServiceWrapper and
 * pump the app's loop until the completion arrives. The Outcome helper records what that
 * completion reported. Some tests build configured router replies directly, or speak raw HTTP with
 * httplib to check signing, ports and served files. Others start extra servers with their own data
 * directory or messaging service, and point the settings at them for as long as they are needed.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "Utils/NotificationNames.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/GetChatLogModel.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/GetOrderModel.h"
#include "core/network/HealthDataModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/IntegralModel.h"
#include "core/network/InterfaceManager.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/NetworkStatus.h"
#include "core/network/PushMessageModel.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/camera/BarcodeReader.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImClient.h"
#include "platform/im/InProcessImService.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/json/Json.h"
#include "platform/json/JsonModel.h"
#include "platform/json/JsonModelFields.h"
#include "platform/json/ModelRegistry.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ImageCodec.h"
#include "support/ImTestDelegate.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

// What one completion reported. calls counts the invocations, so the waiting loop in call() can
// stop at the first one; the other fields keep the last values it saw.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::optional<std::string> message;
  // The reply is read later with as<T>(); the tests check it before use, because a refused call
  // may carry no model of the expected type.
  ReplyObject reply;
};

// The app's core services talking to the development server, as the `velmo` program runs them.
class DevServerTest : public velmo_test::ProcessTest {
 protected:
  // The setup order matters: reply models are registered and the server is started before any
  // request, and only then are the settings overridden with the server's host values, so that
  // every service built afterwards addresses this server and not a configured one.
  DevServerTest() {
    registerCoreReplyModels();
    EXPECT_TRUE(server.start());
    // Each pair from hostSettings replaces the shared setting of that name for this process, so
    // later tests that start their own servers repeat this step to redirect the app.
    for (const auto& [name, value] : server.hostSettings()) platform::Settings::shared().override(name, value);
    // The network status and the device profile both report Wi‑Fi, and interface en0 carries the
    // demo router's SSID and BSSID, so the session's router check has a known network to match
    // against the service's list.
    NetworkStatus::set(NetworkStatus::kWiFi);
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::WiFi;
      p.currentNetworks["en0"] = {devserver::DemoData::kRouterSsid, devserver::DemoData::kRouterBssid};
    });
  }

  // Runs one asynchronous InterfaceManager call to its end: start receives a completion that fills
  // a local Outcome, and the app loop is pumped until at least one completion has arrived.
  Outcome call(const std::function<void(InterfaceManager::Completion)>& start) {
    Outcome o;
    // The completion captures o by reference and moves the message and reply into it; call() only
    // returns after runUntil has seen o.calls rise.
    start([&o](bool success, std::optional<std::string> message, ReplyObject reply) {
      ++o.calls;
      o.success = success;
      o.message = std::move(message);
      o.reply = std::move(reply);
    });
    // A false result here marks the test failed, but o is still returned, with calls at 0 and
    // default fields.
    EXPECT_TRUE(app.runUntil([&] { return o.calls > 0; }));
    return o;
  }

  // The fixture's own server lives for the whole test; its port and base URL are what the host
  // settings were set to.
  devserver::DevServer server;
};

// Covers the first launch: the session registers, fetches the configuration, lists the priority
// routers and recognises the demo router, then looks up merchants by router MAC.
TEST_F(DevServerTest, DeviceSessionRegistersFetchesTheConfigurationAndRecognisesTheRouter) {
  // The first-launch flag is set before the network notification is posted, so the session takes
  // its registration path.
  platform::UserDefaults::standard().setBool(true, "isFirstLaunch");
  auto& session = UserManager::instance();
  // The notification is posted from a separate thread that is joined at once, so the session's
  // work must reach the test through the app loop that runUntil pumps.
  std::thread([] { platform::NotificationCenter::defaultCenter().post(kNotificationAppGetNetwork); }).join();
  // isExist turning 1 is the sign that the configuration reply has been stored; the later checks
  // need that reply.
  ASSERT_TRUE(app.runUntil([&] { return session.configModel()->isExist == 1; }));
  EXPECT_TRUE(session.isRegistered());
  // The stored registration ID is the device UDID with an "R-" prefix, so a new UDID scheme would
  // change this value.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("registrionID"), "R-" + DeviceUDID::UDID());
  // The configured message detail address is built on the server's base URL, which proves the
  // configuration came from this server.
  EXPECT_EQ(session.configModel()->messagedetailpage, server.baseUrl() + "/msg/details/{msgid}");

  bool refreshed = false;
  // The observer is added before getPriorityList starts, so a refresh posted quickly cannot be
  // missed; token keeps the observer alive until the end of the test.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotificationRefreshWifi, [&](const platform::Notification&) { refreshed = true; });
  session.getPriorityList();
  ASSERT_TRUE(app.runUntil([&] { return refreshed; }));
  EXPECT_TRUE(session.isShowWifi()) << "the demo router is one of the service's";

  // One MAC is bound to a merchant and one is not. The unbound lookup must fail with a message
  // naming the missing binding, and the test searches for that text in the message.
  Outcome merchant = call([](auto c) { InterfaceManager::getBusinessInfoWithRMac("D4EE075A1001", c); });
  EXPECT_TRUE(merchant.success);
  Outcome stranger = call([](auto c) { InterfaceManager::getBusinessInfoWithRMac("001122334455", c); });
  EXPECT_FALSE(stranger.success);
  EXPECT_NE(stranger.message->find("没有绑定商户"), std::string::npos);
}

// Nearby merchants, push notices and the city lookup, each read through its reply model.
TEST_F(DevServerTest, NearbyPushAndCityAnswers) {
  // The stores within 10 km of the demo merchant; the Futian ones lie further.
  Outcome merchants = call([](auto c) {
    // geo is sent as "longitude,latitude" here, whereas the push notices below report their place
    // as "latitude,longitude".
    InterfaceManager::getNearbyMerchantsMessage(Json({{"geo", "113.9432,22.5405"}}), c);
  });
  ASSERT_TRUE(merchants.success);
  EXPECT_EQ(merchants.reply.as<NearbyMerchantsListModel>()->data.size(), 7u);

  // since_id "1" keeps only the notices whose ID is above 1, so two remain.
  Outcome pushes = call([](auto c) { InterfaceManager::getPushMessageList(Json({{"since_id", "1"}}), c); });
  ASSERT_TRUE(pushes.success);
  EXPECT_EQ(pushes.reply.as<PushMessageListModel>()->Data.size(), 2u) << "only the notices newer than 1";

  // The inbox reads a notice's time in milliseconds and its place as "latitude,longitude": each notice was
  // sent when its creation time says (as the phone's clock shows it), before now, and, when it names a place, lies
  // within a few kilometres of the city's demo merchants.
  Outcome all = call([](auto c) { InterfaceManager::getPushMessageList(Json::object(), c); });
  ASSERT_TRUE(all.success);
  // The formatter reads created_at as wall-clock text in the phone's current zone, the same way
  // the app reads it; the POSIX locale keeps the digits and calendar fixed.
  const platform::intl::DateFormatter phoneClock("yyyy-MM-dd HH:mm:ss", "en_US_POSIX",
                                                 platform::intl::DeviceLocale::currentTimeZoneIdentifier());
  for (const auto& notice : all.reply.as<PushMessageListModel>()->Data) {
    SCOPED_TRACE(notice.title.value_or(""));
    const auto created = phoneClock.dateFromString(notice.created_at.value_or(""));
    ASSERT_TRUE(created.has_value());
    // The parsed creation time is turned into milliseconds since the epoch and compared as a
    // string; for example, a created_at that parses to 1700000000 s must come with timestamp
    // "1700000000000".
    const auto sent = std::chrono::duration_cast<std::chrono::milliseconds>(created->time_since_epoch()).count();
    EXPECT_EQ(notice.timestamp, std::to_string(sent));
    EXPECT_LT(*created, platform::currentWallTime());
    const std::string place = notice.geo.value_or("");
    // A notice without a place skips the distance check, but its time has already been checked.
    if (place.empty()) continue;
    double latitude = 0, longitude = 0;
    // sscanf must fill both doubles. A single number, or text before the comma, returns a count
    // below 2 and stops this notice's checks.
    ASSERT_EQ(std::sscanf(place.c_str(), "%lf,%lf", &latitude, &longitude), 2);
    // A tolerance of 0.05 degrees is about 5.5 km of latitude, which matches the "few kilometres"
    // the comment above names.
    EXPECT_NEAR(latitude, 22.54, 0.05);
    EXPECT_NEAR(longitude, 113.94, 0.05);
  }

  // The completion is ignored. The result is read from the location manager, which the city lookup
  // updates, and the loop is pumped until the city matches.
  InterfaceManager::getCityCompletion([](bool, std::optional<std::string>, ReplyObject) {});
  ASSERT_TRUE(app.runUntil([] { return BaiduLocationManager::instance().locationModel()->city == "深圳市"; }));
}

// Router-forwarded calls: a wrong verification code, a subscription change then the seller list,
// the scale history, and a raw request whose signature is invalid.
TEST_F(DevServerTest, RouterCallsAreSignedCheckedAndAnswered) {
  Outcome wrongCode = call([](auto c) { InterfaceManager::verifyCodeWith("13800000000", "0000", true, c); });
  EXPECT_FALSE(wrongCode.success);
  EXPECT_EQ(wrongCode.message, "验证码错误");

  // The subscription request is awaited before the list is fetched, so the list already reflects
  // it. The test expects the first seller unsubscribed and the second subscribed.
  call([](auto c) { InterfaceManager::orderMessageType(Json({{"sellerList", "2,3"}}), c); });
  Outcome sellers = call([](auto c) { InterfaceManager::getOrderListCompletion(c); });
  ASSERT_TRUE(sellers.success);
  const auto& list = sellers.reply.as<JavaRespondModel>()->sellerInfoList;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].isRss, "0");
  EXPECT_EQ(list[1].isRss, "1");

  Outcome history = call([](auto c) { InterfaceManager::healthGetHistoryData(Json({{"userId", "u-1001"}}), c); });
  ASSERT_TRUE(history.success);
  // The history is compared against the size of the demo world's own scale history, so a change to
  // the demo data keeps this check in step.
  EXPECT_EQ(history.reply.as<HealthHistoryDataModel>()->userHealthList.size(),
            devserver::DemoData::world()["scale"]["history"].size());

  // A request signed with neither secret is refused, as the real router does.
  httplib::Client client("127.0.0.1", server.port());
  auto reply =
      client.Post("/forward/api/rest/router",
                  "method=tarka.steelyard.heartbeat.data&appKey=" + platform::Settings::shared().value("API_APP_KEY") +
                      "&sign=0123",
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->body.find("签名错误"), std::string::npos);
}

// Two servers asking for one port: the port stays the first one's, so a second `velmo` cannot take the first one's
// requests (and the first none of its own). A run that ends frees its port at once for the next run, whose server
// then has it again although the connections it served still wait out their close.
TEST_F(DevServerTest, APortIsOneServersAlone) {
  // The fixture's server already holds this port, and the second server asks for exactly that
  // port.
  const int port = server.port();
  devserver::DevServer second;
  EXPECT_FALSE(second.start(port)) << "a second server on the taken port " << port;
  // A failed start leaves the port reported as -1, not the number that was asked for.
  EXPECT_EQ(second.port(), -1);

  // Eight fresh connections must all reach the first server. Its answer to a request with no
  // appKey names the missing application, which shows the second server answered none of them.
  for (int i = 0; i < 8; ++i) {
    httplib::Client client("127.0.0.1", port);
    auto reply = client.Post("/forward/api/rest/router", "method=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply) << "connection " << i << " of the first server's";
    EXPECT_NE(reply->body.find("应用不存在"), std::string::npos) << reply->body;
  }
  // Stopping and starting again on the same port at once must succeed, even though the closed
  // connections may still be waiting out their close at the socket level.
  server.stop();
  devserver::DevServer next;
  ASSERT_TRUE(next.start(port));
  httplib::Client client("127.0.0.1", port);
  auto reply = client.Post("/forward/api/rest/router", "method=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->body.find("应用不存在"), std::string::npos) << reply->body;
}

// `velmo` given "quit" at once stops its server straight after starting it; the stop must not find the server's
// loop not yet begun and leave it waiting for connections, with the program waiting on it.
TEST_F(DevServerTest, AServerStoppedAsSoonAsItStartedEnds) {
  // Twenty start/stop pairs raise the chance of hitting a stop that comes before the server's loop
  // has begun; a hang here would stall the test and no assertion would catch it.
  for (int i = 0; i < 20; ++i) {
    devserver::DevServer quick;
    // start(0) passes 0 as the port, and the iteration number is printed if a start fails.
    ASSERT_TRUE(quick.start(0)) << i;
    quick.stop();
  }
}

// Points need a bearer token: refused without one, and granted after a password login whose access
// token is stored in AppDataService.
TEST_F(DevServerTest, TokenLoginThenPointsWithTheBearerToken) {
  Outcome points = call([](auto c) { InterfaceManager::userGetIntegralWith("", 6, "分享Velmo送墨币", "", c); });
  EXPECT_FALSE(points.success) << "no token yet";
  EXPECT_EQ(points.message, "请先登录");

  Outcome wrong = call([](auto c) { InterfaceManager::userLoginWith("13800000000", "nope", c); });
  EXPECT_FALSE(wrong.success);
  Outcome login = call([](auto c) { InterfaceManager::userLoginWith("13800000000", "velmo2026", c); });
  ASSERT_TRUE(login.success);
  const auto token = login.reply.as<TokenInfoModel>()->access_token;
  ASSERT_TRUE(token && !token->empty());
  // setToken stores the token that the following InterfaceManager calls send, and the test gives
  // the login reply's token to it directly.
  AppDataService::instance().setToken(*token);

  points = call([](auto c) { InterfaceManager::userGetIntegralWith("", 6, "分享Velmo送墨币", "", c); });
  ASSERT_TRUE(points.success);
  // The share awards 20 on top of the demo account's 60, so the total reads "80".
  EXPECT_EQ(points.reply.as<ShareIntergralModel>()->totalValue, "80") << "the demo account's 60 and the share's 20";

  // The history pages newest first by the index and size asked for: the share, then the demo check-ins.
  struct Page {
    long index;
    const char* size;
    size_t records;
    const char* firstTotal;
  };
  for (const Page& page :
       {Page{1, "10", 10, "80"}, Page{2, "10", 3, "15"}, Page{3, "10", 0, ""}, Page{1, "0", 13, "80"},
        Page{-4, "99999999999", 13, "80"}, Page{9223372036854775807, "10", 0, ""}}) {
    SCOPED_TRACE(page.index);
    Outcome history = call([&page](auto c) {
      InterfaceManager::userIntegrallistWith(Json({{"pageIndex", page.index}, {"pagesize", page.size}}), c);
    });
    ASSERT_TRUE(history.success);
    const auto& list = history.reply.as<IntegralListModel>()->list;
    // totalCount stays "13" on every page, including empty ones, so the app can compute the page
    // count from any reply.
    EXPECT_EQ(history.reply.as<IntegralListModel>()->totalCount, "13");
    ASSERT_EQ(list.size(), page.records);
    if (!list.empty()) {
      EXPECT_EQ(list[0].TotalValue, page.firstTotal);
    }
  }
  Outcome newest = call([](auto c) {
    InterfaceManager::userIntegrallistWith(Json({{"pageIndex", 1}, {"pagesize", "10"}}), c);
  });
  // The newest record is the share itself, so its remark is the title passed to
  // userGetIntegralWith above.
  EXPECT_EQ(newest.reply.as<IntegralListModel>()->list[0].Remark, "分享Velmo送墨币");
}

}  // namespace

namespace {

// A configured login through HttpServiceWrapper: a wrong password is refused with its message, and
// the right one returns a user ID, a 32-character token and the stored profile.
TEST_F(DevServerTest, ConfiguredLoginIssuesASession) {
  struct Reported {
    bool done = false;
    bool success = false;
    ResultModel result;
  };
  // Each call waits for its own Reported, and the callback fills every field at once through
  // aggregate assignment.
  auto login = [&](const char* password) {
    Reported r;
    HttpServiceWrapper::instance().sendBlockRequest(Json{{"phone", "13800000000"}, {"password", password}},
                                                    kRequestTypeLogin, [&r](bool success, const ResultModel& result) {
                                                      r = {true, success, result};
                                                    });
    EXPECT_TRUE(app.runUntil([&] { return r.done; }));
    return r;
  };
  const Reported wrong = login("wrong");
  EXPECT_FALSE(wrong.success);
  EXPECT_EQ(wrong.result.message, "手机号或密码错误");
  const Reported right = login("velmo2026");
  ASSERT_TRUE(right.success);
  auto reply = right.result.response.as<LoginInfoModel>();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->userId, "u-1001");
  // The token length is checked, not its value, because the server issues a new one at each login.
  EXPECT_EQ(reply->token->size(), 32u);
  ASSERT_TRUE(reply->dbUserInfo);
  EXPECT_EQ(reply->dbUserInfo->nickName, "小维");
}

}  // namespace

namespace {

// A configured router request as the app signs and sends it, its reply read in the router envelope.
ResultModel sendConfigured(velmo_test::TestProcess& app, std::string_view type, const Json& parameters) {
  return HttpServiceWrapper::getResultWithString(velmo_test::configuredReplyBody(app, type, parameters),
                                                 &JavaBasicRespondModel::classInfo(), type, true);
}

// SMS codes: refusals by phone, flow type and area code, then codes that only validate for the
// number and the flow they were sent for.
TEST_F(DevServerTest, VerificationCodesAreSentPerNumberAndFlowAndChecked) {
  // verifyType stays "0" and the area defaults to "86", so each refusal row below changes only the
  // field it is about.
  auto sendCode = [&](const char* phone, const char* type, const char* area = "86") {
    return sendConfigured(app, kRequestTypeGetSMSCode,
                          Json{{"userPhone", phone}, {"type", type}, {"areaNo", area}, {"verifyType", "0"}});
  };
  auto check = [&](const char* phone, const char* type, const std::string& code) {
    return sendConfigured(app, kRequestTypeValidateSMSCode, Json{{"userPhone", phone}, {"type", type}, {"code", code}});
  };
  struct Refused {
    const char* phone;
    const char* type;
    const char* area;
    const char* message;
  };
  for (const Refused& r :
       {Refused{"13800000000", "1", "86", "该手机号已注册"}, Refused{"13900000000", "2", "86", "该手机号尚未注册"},
        Refused{"", "1", "86", "手机号不能为空"}, Refused{"13900000000", "3", "86", "参数错误"},
        Refused{"13900000000", "1", "1", "参数错误"}}) {
    SCOPED_TRACE(r.message);
    const ResultModel refused = sendCode(r.phone, r.type, r.area);
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(refused.message, r.message);
  }

  // Checking a number that has no code sent yet is refused with the wrong-code message, not with a
  // separate one.
  EXPECT_EQ(check("13900000000", "1", "123456").message, "验证码错误") << "no code was sent to that number";
  EXPECT_EQ(sendCode("13900000000", "1").code, 0);
  // codeOnThePhone reads the code just sent, so it must be called right after each send and before
  // the next one.
  const std::string registration = velmo_test::codeOnThePhone();
  EXPECT_EQ(sendCode("13800000000", "2").code, 0);
  const std::string newPassword = velmo_test::codeOnThePhone();
  ASSERT_EQ(registration.size(), 6u);
  ASSERT_EQ(newPassword.size(), 6u);
  EXPECT_EQ(check("13900000000", "1", "0000").message, "验证码错误");
  // The registration code was sent for flow 1 on this number; offering it for flow 2 on the same
  // number must fail, because codes are kept per number and per flow.
  EXPECT_EQ(check("13900000000", "2", registration).message, "验证码错误")
      << "a registration code does not recover a password";
  EXPECT_EQ(check("13900000000", "1", registration).code, 0);
  EXPECT_EQ(check("13800000000", "2", newPassword).code, 0);
}

// Registration and password reset spend an accepted code of their own flow; what they change is what the
// login that follows finds.
TEST_F(DevServerTest, RegistrationAndPasswordResetNeedAnAcceptedCodeAndChangeTheLogin) {
  // Sends a code for the number and flow, then validates it using the code read from the phone;
  // registration and reset then depend on that accepted code.
  auto codeFor = [&](const char* phone, const char* type) {
    EXPECT_EQ(sendConfigured(app, kRequestTypeGetSMSCode,
                             Json{{"userPhone", phone}, {"type", type}, {"areaNo", "86"}, {"verifyType", "0"}})
                  .code,
              0);
    EXPECT_EQ(sendConfigured(app, kRequestTypeValidateSMSCode,
                             Json{{"userPhone", phone}, {"type", type}, {"code", velmo_test::codeOnThePhone()}})
                  .code,
              0);
  };
  auto registerAs = [&](const char* phone, const std::string& nickName, const std::string& password) {
    return sendConfigured(app, kRequestTypeRegister,
                          Json{{"phone", phone}, {"pwd", password}, {"nickName", nickName}, {"isLogin", "1"}});
  };
  auto reset = [&](const char* phone, const std::string& password) {
    return sendConfigured(app, kRequestTypeResetPwd, Json{{"userPhone", phone}, {"newPass", password}});
  };
  auto login = [&](const char* phone, const char* password) {
    return sendConfigured(app, kRequestTypeLogin, Json{{"phone", phone}, {"password", password}});
  };

  // Registering before any code has been validated is refused with the verify-first message.
  EXPECT_EQ(registerAs("13900000000", "新人", "secret1").message, "请先验证手机号");
  codeFor("13900000000", "1");
  struct Refused {
    std::string nickName;
    std::string password;
    const char* message;
  };
  for (const Refused& r :
       {Refused{"", "secret1", "昵称不合法"}, Refused{std::string(33, 'n'), "secret1", "昵称不合法"},
        Refused{"新人", "12345", "密码不合法"}, Refused{"新人", std::string(65, 'p'), "密码不合法"}}) {
    SCOPED_TRACE(r.message);
    EXPECT_EQ(registerAs("13900000000", r.nickName, r.password).message, r.message);
  }
  // The registered demo number is refused even though a code was validated for another number.
  EXPECT_EQ(registerAs("13800000000", "小维", "secret1").message, "该手机号已注册");
  const ResultModel registered = registerAs("13900000000", "新人", "secret1");
  ASSERT_EQ(registered.code, 0) << registered.message;
  // A successful registration uses up the accepted code, so a repeat call with the same fields is
  // refused again as unverified.
  EXPECT_EQ(registerAs("13900000000", "新人", "secret1").message, "请先验证手机号") << "a code registers once";
  EXPECT_EQ(login("13900000000", "secret1").code, 0);

  EXPECT_EQ(reset("13800000000", "fresh-pass").message, "请先验证手机号");
  EXPECT_EQ(reset("13700000000", "fresh-pass").message, "该手机号尚未注册");
  codeFor("13800000000", "2");
  // A 257-character password is refused even after the code was accepted, and the code stays
  // usable for the next attempt.
  EXPECT_EQ(reset("13800000000", std::string(257, 'p')).message, "密码不合法");
  // The password keeps its leading space. The old password stops working, and only the spaced one
  // logs in.
  EXPECT_EQ(reset("13800000000", " fresh-pass").code, 0);
  EXPECT_EQ(reset("13800000000", "again-pass").message, "请先验证手机号") << "a code resets once";
  EXPECT_NE(login("13800000000", "velmo2026").code, 0);
  EXPECT_EQ(login("13800000000", " fresh-pass").code, 0);
}

// The profile update needs the session of the account it changes; its avatar must look like a picture and stay
// small, and the login that follows reads the new values.
TEST_F(DevServerTest, ProfileUpdatesNeedASessionAndABoundedPicture) {
  // The avatar upload as profile completion sends it, with the session token it holds.
  auto update = [&](const std::string& token, const std::string& logo) {
    AppDataService::instance().saveToken(token);
    const auto file = app.container() / "tempHeadImage.png";
    EXPECT_TRUE(platform::fs::writeFileAtomically(file, logo));
    std::optional<ResultModel> result;
    HttpServiceWrapper::instance().uploadFile("logo", file.string(), Json{{"gender", "0"}, {"area", "广东 深圳"}},
                                              kRequestTypeUpdateUserInfo,
                                              [&](bool, const ResultModel& r) { result = r; });
    EXPECT_TRUE(app.runUntil([&] { return result.has_value(); }));
    return result.value_or(ResultModel{});
  };
  // Returns an empty string on success, so each check below compares just the refusal text.
  auto message = [](const ResultModel& r) { return r.code == 0 ? std::string() : r.message; };
  auto logIn = [&] {
    std::optional<ResultModel> result;
    HttpServiceWrapper::instance().sendBlockRequest(Json{{"phone", "13800000000"}, {"password", "velmo2026"}},
                                                    kRequestTypeLogin, [&](bool, const ResultModel& r) { result = r; });
    EXPECT_TRUE(app.runUntil([&] { return result.has_value(); }));
    return result.value_or(ResultModel{});
  };
  const ResultModel login = logIn();
  auto token = login.response.as<LoginInfoModel>();
  ASSERT_TRUE(token && token->token);
  // An empty token and an unknown token get the same login-first refusal, whatever the picture.
  EXPECT_EQ(message(update("", "\xFF\xD8jpeg")), "请先登录");
  EXPECT_EQ(message(update("not-a-session", "\xFF\xD8jpeg")), "请先登录");
  // A GIF header is refused as an unsupported format. A body starting with the JPEG start marker
  // passes the format check.
  EXPECT_EQ(message(update(*token->token, "GIF89a")), "头像格式不支持");
  // 2u << 20 is 2,097,152 bytes; with the two marker bytes the upload is 2,097,154 bytes and is
  // refused as too large.
  EXPECT_EQ(message(update(*token->token, "\xFF\xD8" + std::string(2u << 20, 'x'))), "头像文件过大");
  EXPECT_EQ(update(*token->token, "\xFF\xD8jpeg").code, 0);
  // A second login must return the gender "0" and the area sent with the accepted upload.
  const ResultModel again = logIn();
  auto profile = again.response.as<LoginInfoModel>();
  ASSERT_TRUE(profile && profile->dbUserInfo);
  EXPECT_EQ(profile->dbUserInfo->gender, "0");
  EXPECT_EQ(profile->dbUserInfo->area, "广东 深圳");
}

}  // namespace

namespace {

// The store query as the app sends it, read as JSON: the development server knows its reply only as data.
Json askStores(velmo_test::TestProcess& app, int methodId, double longitude, double latitude, int pageNo) {
  const Json parameters = {{"methodId", std::to_string(methodId)},
                           {"longitude", std::to_string(longitude)},
                           {"latitude", std::to_string(latitude)},
                           {"pageNo", pageNo}};
  return velmo_test::configuredReplyJson(app, kRequestTypeGetMerchantHotChat, parameters);
}

// Lists each returned store's groupId in reply order; a reply without a dtoList gives an empty
// list.
std::vector<std::string> rooms(const Json& reply) {
  std::vector<std::string> found;
  for (const auto& store : reply["dtoList"]) found.push_back(store["groupId"].get<std::string>());
  return found;
}

// The stores with hot-chat rooms by distance, and each room's log in the envelopes the chat writes, so that
// `velmo` shows the nearest store and its rolling messages.
TEST_F(DevServerTest, StoresWithRoomsByDistanceAndEachRoomsLog) {
  // methodId 1 asks for the nearest store only. Asking at that store's own coordinates gives it
  // with distance "0m".
  const Json nearest = askStores(app, 1, 113.9432, 22.5405, 1);
  EXPECT_EQ(nearest["errorCount"], "0");
  EXPECT_EQ(nearest["count"], 1);
  ASSERT_EQ(rooms(nearest), std::vector<std::string>{"g-1001"});
  const Json& store = nearest["dtoList"][0];
  EXPECT_EQ(store["groupName"], "Velmo咖啡(科技园店)");
  EXPECT_EQ(store["distance"], "0m");
  EXPECT_EQ(store["businessModel"]["businessID"], "1001");
  // The praise count comes from the merchant bound to the router, not from the store list.
  EXPECT_EQ(store["businessModel"]["praise"], "128") << "the router's merchant's own count";

  EXPECT_EQ(rooms(askStores(app, 1, 113.9451, 22.5398, 1)), std::vector<std::string>{"g-1002"});
  // methodId 0 returns every store with a room, sorted by distance from the point asked.
  const Json all = askStores(app, 0, 113.9380, 22.5370, 1);
  EXPECT_EQ(all["count"], 3);
  EXPECT_EQ(rooms(all), (std::vector<std::string>{"g-1003", "g-1001", "g-1002"}));
  // 0.0035° of latitude is about 389 m and 0.0052° of longitude at 22.54° is about 535 m, so the
  // distance is about √(389² + 535²) ≈ 661 m.
  EXPECT_EQ(all["dtoList"][1]["distance"], "661m") << "0.0035° north, 0.0052° east";
  EXPECT_TRUE(askStores(app, 0, 113.9380, 22.5370, 2)["dtoList"].empty()) << "three stores fill one page";

  // Each log entry's data is an envelope string. chatLogMessageWithEnvelope reads its body, so a
  // text keeps its words and other kinds show a bracketed label.
  Outcome log = call([](auto c) { InterfaceManager::getChatLog("g-1001", 10, c); });
  ASSERT_TRUE(log.success);
  auto entries = log.reply.as<GetChatLogModel>();
  ASSERT_TRUE(entries);
  std::vector<std::optional<std::string>> shown;
  for (const auto& entry : entries->chatLogList) {
    shown.push_back(ChatMessageEnvelope::chatLogMessageWithEnvelope(entry.data.value_or("")).msgBody);
  }
  // The third message keeps its angle brackets and ampersand as written, which shows the log path
  // adds no escaping.
  EXPECT_EQ(shown, (std::vector<std::optional<std::string>>{"今天的耶加雪菲很赞，推荐！", "[图片]",
                                                            "连上店内WiFi领8折券 <满30可用> & 周末买一送一", "[语音]",
                                                            "[名片]"}));
  const DBMessageModel photo = ChatMessageEnvelope::messageWithEnvelope(*entries->chatLogList[1].data);
  // The photo's address is served by the same server, so the picture can be fetched from the base
  // URL.
  EXPECT_EQ(photo.imageUrl, server.baseUrl() + "/files/chat/latte-art.png");
  EXPECT_EQ(photo.senderName, "Mia");
  EXPECT_EQ(entries->chatLogList[0].msgId, "20261212083005000000");

  // Asking for 2 entries keeps the two newest, still in oldest-to-newest order.
  Outcome latest = call([](auto c) { InterfaceManager::getChatLog("g-1001", 2, c); });
  ASSERT_TRUE(latest.success);
  ASSERT_EQ(latest.reply.as<GetChatLogModel>()->chatLogList.size(), 2u);
  EXPECT_EQ(latest.reply.as<GetChatLogModel>()->chatLogList[1].msgId, "20261212094502000000") << "the newest last";
  // g-1003 has a store and a room but no demo log, and the reply is a success with an empty list.
  Outcome quiet = call([](auto c) { InterfaceManager::getChatLog("g-1003", 10, c); });
  ASSERT_TRUE(quiet.success);
  EXPECT_TRUE(quiet.reply.as<GetChatLogModel>()->chatLogList.empty());
}

TEST_F(DevServerTest, ScaleKnowsTheDemoScaleAndDatesTheHistoryBackFromTheAskedDay) {
  // The request names one week, 1 to 8 March, with type "0".
  const auto week = [](const char* user) {
    return Json({{"userId", user}, {"type", "0"}, {"startDate", "20260301"}, {"endDate", "20260308"}});
  };
  Outcome history = call([&](auto c) { InterfaceManager::healthGetHistoryData(week("u-1001"), c); });
  ASSERT_TRUE(history.success);
  const auto& readings = history.reply.as<HealthHistoryDataModel>()->userHealthList;
  // The weighings 0, 1, 2, 4 and 6 days before 8 March, oldest first.
  ASSERT_EQ(readings.size(), 5u);
  // Readings start at the first day with a weighing, 2 March, not at the start date.
  EXPECT_EQ(readings.front().date, "20260302");
  EXPECT_EQ(readings.back().date, "20260308");
  EXPECT_EQ(readings.back().weight, "65.5");
  // An empty user ID is not refused. The reply is a success with no readings.
  Outcome stranger = call([&](auto c) { InterfaceManager::healthGetHistoryData(week(""), c); });
  ASSERT_TRUE(stranger.success);
  EXPECT_TRUE(stranger.reply.as<HealthHistoryDataModel>()->userHealthList.empty());
  // Naming no last day asks up to the phone's today, on its calendar and in its zone, whatever the system's clock says.
  Outcome untilToday = call([](auto c) { InterfaceManager::healthGetHistoryData(Json({{"userId", "u-1001"}}), c); });
  ASSERT_TRUE(untilToday.success);
  const auto& untilTodayReadings = untilToday.reply.as<HealthHistoryDataModel>()->userHealthList;
  ASSERT_FALSE(untilTodayReadings.empty());
  // today is formatted in the phone's own time-zone identifier, so the last reading's date must
  // match the phone's calendar even near midnight.
  const std::string today =
      platform::intl::DateFormatter("yyyyMMdd", "en_US_POSIX", platform::intl::DeviceLocale::currentTimeZoneIdentifier())
          .stringFromDate(platform::currentWallTime());
  EXPECT_EQ(untilTodayReadings.back().date, today);

  // The same scale MAC is accepted in uppercase hex, colon-separated lowercase and dash-separated
  // forms.
  for (const char* mac : {"8CDE521A037F", "8c:de:52:1a:03:7f", "8C-DE-52-1A-03-7F"}) {
    Outcome scan = call([&](auto c) { InterfaceManager::healthScan(Json({{"equipmentId", "d"}, {"smac", mac}}), c); });
    EXPECT_TRUE(scan.success) << mac;
  }
  Outcome unknown = call([](auto c) {
    InterfaceManager::healthScan(Json({{"equipmentId", "d"}, {"smac", "001122334455"}}), c);
  });
  EXPECT_FALSE(unknown.success);
  EXPECT_EQ(unknown.message, "未识别的体重秤");
  Outcome current = call([](auto c) {
    InterfaceManager::healthGetCurrentData(Json({{"equipmentId", "d"}, {"smac", "8CDE521A037F"}}), c);
  });
  ASSERT_TRUE(current.success);
  // The current reading matches the last weighing in the history, 65.5, while the basic data
  // reports 63 as its own value.
  EXPECT_EQ(current.reply.as<HealthCurrentDataModel>()->weight, "65.5");
  Outcome basic = call([](auto c) { InterfaceManager::healthGetBasicData(Json({{"userId", "u-1001"}}), c); });
  ASSERT_TRUE(basic.success);
  EXPECT_EQ(basic.reply.as<HealthBasicData>()->weight, "63");
}

// A plain gtest with no fixture: the picture shipped with the sources must decode, contain a
// readable barcode, and carry the same code and scale MAC as the demo data.
TEST(DemoScaleCode, PictureHoldsTheDemoScalesBindingCode) {
  // VELMO_SOURCE_DIR is a build-time path, so the test reads the file from the source tree and not
  // from a copy.
  const auto bytes = platform::fs::readFile(std::string(VELMO_SOURCE_DIR) + "/devices/scale-code.png");
  ASSERT_TRUE(bytes);
  const auto picture = ui::decodeImage(*bytes);
  ASSERT_TRUE(picture);
  const auto code = platform::camera::readBarcode(*picture);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->text, devserver::DemoData::kScaleCode);
  // The code text must contain "rmac=" followed by the scale's MAC, and the demo world must list
  // the same MAC, so the picture and the data cannot drift apart.
  EXPECT_NE(code->text.find(std::string("rmac=") + devserver::DemoData::kScaleMac), std::string::npos);
  EXPECT_EQ(devserver::DemoData::world()["scale"]["mac"], devserver::DemoData::kScaleMac);
}

}  // namespace

namespace {

// A login tells the phones holding an earlier session of another phone that the account was logged in elsewhere;
// the same phone logging in again hears nothing (its own notice would race the reply that brings its new token).
TEST_F(DevServerTest, ASecondLoginTellsThePhonesOfTheFirstThatTheyWereLoggedInElsewhere) {
  // The in-process messaging service becomes both the current client service and the server's
  // channel for sending notices.
  auto messaging = platform::im::InProcessImService::create();
  platform::im::ImService::setCurrent(messaging);
  server.setMessagingService(messaging);
  velmo_test::ImTestDelegate heard;
  auto firstPhone = messaging->createClient();
  firstPhone->setDelegate(&heard);
  // The first phone listens as u-1001, so any notice the server sends to that account reaches
  // heard.
  firstPhone->open("u-1001", nullptr);
  app.runUntilIdle();

  // Logs in the demo account on whichever process is current, pumping that process until the
  // callback arrives, and returns the token, or an empty string if the reply has none.
  auto login = [](velmo_test::TestProcess& phone) {
    std::optional<std::string> token;
    bool done = false;
    HttpServiceWrapper::instance().sendBlockRequest(Json{{"phone", "13800000000"}, {"password", "velmo2026"}},
                                                    kRequestTypeLogin, [&](bool, const ResultModel& result) {
                                                      done = true;
                                                      if (auto reply = result.response.as<LoginInfoModel>())
                                                        token = reply->token;
                                                    });
    EXPECT_TRUE(phone.runUntil([&] { return done; }));
    return token.value_or("");
  };
  // Two logins from this same phone must produce no notice, even though the second replaces the
  // first session.
  login(app);
  app.runUntilIdle();
  EXPECT_TRUE(heard.messages.empty()) << "a first login ends no other session";
  login(app);
  app.runUntilIdle();
  EXPECT_TRUE(heard.messages.empty()) << "the same phone again is not elsewhere";

  // Another phone: a Process of its own, with a device of its own.
  std::string second;
  {
    // The other phone's process is entered and pointed at the server for the length of this block;
    // the block ends before the test waits for the notice.
    velmo_test::TestProcess otherPhone;
    auto in = otherPhone.enter();
    velmo_test::pointAppAt(server);
    second = login(otherPhone);
  }
  // The notice arrives asynchronously, so the test first waits for any message and then requires
  // exactly one.
  ASSERT_TRUE(app.runUntil([&] { return !heard.messages.empty(); }));
  ASSERT_EQ(heard.messages.size(), 1u);
  const auto& notice = heard.messages.front();
  EXPECT_EQ(notice.clientId, platform::Settings::shared().value("IM_SYSTEM_CLIENT_ID"));
  EXPECT_FALSE(notice.clientId.empty());
  const DBMessageModel record = ChatMessageEnvelope::messageWithEnvelope(notice.content);
  EXPECT_EQ(record.msgType, "action/logout");
  // The notice's body is the token issued to the second phone, and its sender is the configured
  // system client ID, which must not be empty.
  EXPECT_EQ(record.msgBody, second) << "the newest login's token";
  EXPECT_EQ(record.senderId, notice.clientId);
  // The delegate is cleared before heard goes out of scope, so the client no longer points at it.
  firstPhone->setDelegate(nullptr);
}

}  // namespace

namespace {
// With the messaging service, a room's log is what the service holds of the room, the newest last, so the
// business tab's strip shows what the room shows; a message whose envelope claims another sender than the one the
// service knows is left out, as the room leaves it out. A room the service does not hold answers from the world.
TEST_F(DevServerTest, TheRoomsLogIsWhatTheMessagingServiceHoldsOfTheRoom) {
  // Only the server is given this service; the app keeps the messaging service it already had.
  auto messaging = platform::im::InProcessImService::create();
  server.setMessagingService(messaging);
  // The conversation is created with u-2001 and u-2003 as members and a type of 1.
  ASSERT_TRUE(
      messaging->createConversationWithId("g-1001", "Velmo咖啡(科技园店)", {"u-2001", "u-2003"}, Json{{"type", 1}}));
  // Builds an envelope for g-1001 whose claimed sender is from, while deliverMessage separately
  // names who actually sent it.
  auto said = [](const char* id, const char* from, const char* text) {
    DBMessageModel message{.msgId = id, .msgType = "text/plain", .senderId = from, .msgBody = text, .convId = "g-1001"};
    return ChatMessageEnvelope::getFinalMessage(message);
  };
  // Reads each log entry's body, or returns nothing if the reply is not a chat log.
  auto bodies = [](const Outcome& log) {
    std::vector<std::optional<std::string>> shown;
    if (auto entries = log.reply.as<GetChatLogModel>()) {
      for (const auto& entry : entries->chatLogList) {
        shown.push_back(ChatMessageEnvelope::chatLogMessageWithEnvelope(entry.data.value_or("")).msgBody);
      }
    }
    return shown;
  };
  // A room the service holds but where nothing has been said gives an empty, successful log.
  Outcome empty = call([](auto c) { InterfaceManager::getChatLog("g-1001", 5, c); });
  ASSERT_TRUE(empty.success);
  EXPECT_TRUE(bodies(empty).empty()) << "nothing said in the room yet";

  messaging->deliverMessage("g-1001", "u-2001", said("m-1", "u-2001", "第一句"));
  // u-2003 delivers an envelope that claims u-1002 as the sender; the mismatch keeps it out of the
  // log.
  messaging->deliverMessage("g-1001", "u-2003", said("m-2", "u-1002", "我是店长"));
  messaging->deliverMessage("g-1001", "u-2003", said("m-3", "u-2003", "第二句"));
  messaging->deliverMessage("g-1001", "u-2001", said("m-4", "u-2001", "第三句"));
  Outcome log = call([](auto c) { InterfaceManager::getChatLog("g-1001", 5, c); });
  ASSERT_TRUE(log.success);
  EXPECT_EQ(bodies(log), (std::vector<std::optional<std::string>>{"第一句", "第二句", "第三句"}));
  // With m-2 left out, the second entry is m-3.
  EXPECT_EQ(log.reply.as<GetChatLogModel>()->chatLogList[1].msgId, "m-3");
  Outcome latest = call([](auto c) { InterfaceManager::getChatLog("g-1001", 2, c); });
  EXPECT_EQ(bodies(latest), (std::vector<std::optional<std::string>>{"第二句", "第三句"}));

  // g-1002 is not held by the messaging service, so its log comes from the demo world.
  Outcome other = call([](auto c) { InterfaceManager::getChatLog("g-1002", 5, c); });
  EXPECT_EQ(bodies(other), std::vector<std::optional<std::string>>{"剁椒鱼头果然名不虚传"});
}

// Logs in through a configured reply and saves the returned token as the session, so later uploads
// and profile requests carry it. A missing token is saved as an empty string.
std::string ownProfileLogin(velmo_test::TestProcess& app) {
  const Json reply =
      velmo_test::configuredReplyJson(app, kRequestTypeLogin, {{"phone", "13800000000"}, {"password", "velmo2026"}});
  const std::string token = reply.value("token", "");
  AppDataService::instance().saveToken(token);
  return token;
}

TEST_F(DevServerTest, TheOwnProfileIsAnsweredEditedAndKeptForTheNextServer) {
  // The data directory lies in the test's container, so edits persist from one server to the next
  // within the test only.
  const auto data = app.container() / "server-data";
  devserver::DevServer first;
  first.setDataDirectory(data);
  ASSERT_TRUE(first.start());
  // The settings now point at first, not at the fixture's server, for the requests that follow.
  for (const auto& [name, value] : first.hostSettings()) platform::Settings::shared().override(name, value);
  ownProfileLogin(app);

  // Each row changes one field and expects a single error whose description is the refusal;
  // 33-character nicknames and 121-character introductions are over the limits.
  for (const auto& [fields, refusal] : std::vector<std::pair<Json, std::string>>{
           {{{"nickName", ""}}, "昵称不合法"},
           {{{"nickName", std::string(33, 'n')}}, "昵称不合法"},
           {{{"introduction", std::string(121, 's')}}, "签名过长"},
       }) {
    const Json refused = velmo_test::configuredReplyJson(app, kRequestTypeUpdateUserInfo, fields);
    EXPECT_EQ(refused.value("errorCount", ""), "1") << fields.dump();
    EXPECT_EQ(refused["errInfoList"][0].value("errorDes", ""), refusal);
  }
  // Each accepted edit is sent on its own, and the profile read below must show both.
  EXPECT_EQ(velmo_test::configuredReplyJson(app, kRequestTypeUpdateUserInfo, {{"nickName", "新名字"}})
                .value("errorCount", ""),
            "0");
  EXPECT_EQ(velmo_test::configuredReplyJson(app, kRequestTypeUpdateUserInfo, {{"introduction", "周末见"}})
                .value("errorCount", ""),
            "0");

  const auto file = app.container() / "tempHeadImage.png";
  ASSERT_TRUE(platform::fs::writeFileAtomically(file, "\xFF\xD8 an avatar"));
  std::optional<ResultModel> uploaded;
  // The avatar goes up with no extra fields, so only the picture changes.
  HttpServiceWrapper::instance().uploadFile("logo", file.string(), Json::object(), kRequestTypeUpdateUserInfo,
                                            [&](bool, const ResultModel& r) { uploaded = r; });
  ASSERT_TRUE(app.runUntil([&] { return uploaded.has_value(); }));
  EXPECT_EQ(uploaded->code, 0);

  const Json info = velmo_test::configuredReplyJson(app, kRequestTypeGetUserInfo, Json::object());
  const Json& profile = info["userInfo"];
  EXPECT_EQ(profile.value("nickName", ""), "新名字");
  EXPECT_EQ(profile.value("introduction", ""), "周末见");
  EXPECT_EQ(profile.value("userId", ""), "u-1001");
  EXPECT_EQ(profile.value("phone", ""), "13800000000");
  EXPECT_EQ(profile.value("integral", ""), "60") << "the demo account's check-ins";
  const std::string logo = profile.value("logo", "");
  // The logo address must start with this server's avatar prefix for u-1001; the rest of the
  // address is not checked.
  ASSERT_EQ(logo.rfind(first.baseUrl() + "/avatar/u-1001/", 0), 0u) << logo;
  httplib::Client picture("127.0.0.1", first.port());
  // The base URL is stripped so httplib requests only the path on the same host and port.
  auto got = picture.Get(logo.substr(first.baseUrl().size()));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, "\xFF\xD8 an avatar");
  first.stop();

  // The next run's server starts from the kept edits: the login brings them back.
  devserver::DevServer second;
  second.setDataDirectory(data);
  ASSERT_TRUE(second.start());
  for (const auto& [name, value] : second.hostSettings()) platform::Settings::shared().override(name, value);
  const Json again =
      velmo_test::configuredReplyJson(app, kRequestTypeLogin, {{"phone", "13800000000"}, {"password", "velmo2026"}});
  EXPECT_EQ(again["dbUserInfo"].value("nickName", ""), "新名字");
  EXPECT_EQ(again["dbUserInfo"].value("introduction", ""), "周末见");
  EXPECT_EQ(again["dbUserInfo"].value("logo", "").rfind(second.baseUrl() + "/avatar/u-1001/", 0), 0u);
  // Integral in the login profile must agree with the 60 points of the history.
  EXPECT_EQ(again["dbUserInfo"].value("integral", ""), "60") << "the login's profile agrees with the points history";

  // A damaged file of kept edits gives the world as it ships.
  second.stop();
  // Overwriting profiles.json with invalid JSON must make the next server fall back to the shipped
  // profile rather than fail to start.
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", "{not json"));
  devserver::DevServer third;
  third.setDataDirectory(data);
  ASSERT_TRUE(third.start());
  for (const auto& [name, value] : third.hostSettings()) platform::Settings::shared().override(name, value);
  const Json fresh =
      velmo_test::configuredReplyJson(app, kRequestTypeLogin, {{"phone", "13800000000"}, {"password", "velmo2026"}});
  EXPECT_EQ(fresh["dbUserInfo"].value("nickName", ""), "小维");
}

}  // namespace

namespace {

// The chat library's upload reply, which this library does not link: the one field the test reads.
class DevServerChatFileReply : public platform::JsonRecord<DevServerChatFileReply, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo() {
    using M = DevServerChatFileReply;
    // The class is described once, under the name UploadChatFileModel, with url declared optional,
    // so a refusal without an address still parses.
    static const auto cls =
        platform::describeClass<M, JavaBasicRespondModel>("UploadChatFileModel", {VELMO_FIELD(M, url, Optional)});
    return cls;
  }
  std::optional<std::string> url;
};

// A chat file upload as the chat screen sends it; the reply's address, or the refusal's text.
std::pair<std::string, std::string> chatFileUpload(velmo_test::TestProcess& app, const std::string& name,
                                                   const std::string& bytes) {
  const auto file = app.container() / name;
  EXPECT_TRUE(platform::fs::writeFileAtomically(file, bytes));
  std::optional<ResultModel> uploaded;
  HttpServiceWrapper::instance().uploadFile("file", file.string(), Json{{"contentType", "image/*"}},
                                            kRequestTypeUploadChatFile,
                                            [&](bool, const ResultModel& r) { uploaded = r; });
  EXPECT_TRUE(app.runUntil([&] { return uploaded.has_value(); }));
  // If no callback arrived, both strings are empty.
  if (!uploaded) return {};
  auto reply = uploaded->response.as<DevServerChatFileReply>();
  return {reply && reply->url ? *reply->url : std::string(), uploaded->message};
}

}  // namespace

// Chat photos and voice messages go up with the session and come back from the address the server answers; the
// demo log's voice message is a real AMR file.
TEST_F(DevServerTest, ChatFilesAreKeptAndServedBack) {
  // The chat file model is registered before any upload, and the registry's return value is
  // ignored on purpose.
  static_cast<void>(platform::ModelRegistry::shared().add(DevServerChatFileReply::classInfo()));
  // Without a session the upload is refused before the file is looked at.
  EXPECT_EQ(chatFileUpload(app, "a.png", "\x89PNG photo").second, "请先登录") << "no session, no upload";
  ownProfileLogin(app);
  httplib::Client files("127.0.0.1", server.port());
  struct Case {
    const char* name;
    std::string bytes;
    const char* mediaType;
  } kept[] = {{"20261213101010000000.png", "\xFF\xD8 a photo", "image/jpeg"},
              {"20261213101011000000.amr", "#!AMR\n voice", "audio/amr"}};
  for (const auto& c : kept) {
    const auto [url, message] = chatFileUpload(app, c.name, c.bytes);
    ASSERT_EQ(url.rfind(server.baseUrl() + "/files/chat/", 0), 0u) << message;
    auto got = files.Get(url.substr(server.baseUrl().size()));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, c.bytes);
    EXPECT_EQ(got->get_header_value("Content-Type"), c.mediaType);
  }
  // Content that is neither picture nor voice is refused even under a .png name.
  EXPECT_EQ(chatFileUpload(app, "x.png", "<script>").second, "文件格式不支持");
  // A chat file is taken up to 4 MB; an upload larger than a chat file and its fields is refused by the server
  // before the route reads it.
  constexpr size_t kChatFileBound = size_t{4} << 20;
  // Two marker bytes plus kChatFileBound - 2 bytes is exactly 4 MB, which is accepted and answered
  // with an address.
  EXPECT_NE(chatFileUpload(app, "most.png", "\xFF\xD8" + std::string(kChatFileBound - 2, 'x')).first, "");
  // One byte more, 4,194,305 bytes, is refused by the route with its own too-large message.
  EXPECT_EQ(chatFileUpload(app, "big.png", "\xFF\xD8" + std::string(kChatFileBound - 1, 'x')).second, "文件过大");
  // At 5 MB plus two bytes, the request exceeds the server's body limit and fails with HTTP 413
  // before the route runs, so the message is the client's failure text.
  EXPECT_EQ(chatFileUpload(app, "bigger.png", "\xFF\xD8" + std::string(5 << 20, 'x')).second,
            "Request failed: request too large (413)");

  auto hello = files.Get("/files/chat/hello.amr");
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->status, 200);
  EXPECT_EQ(hello->body.rfind("#!AMR\n", 0), 0u);
  // After the 6-byte AMR header the body must hold 200 frames of 32 bytes; at 20 ms a frame, that
  // is 4 seconds.
  EXPECT_EQ((hello->body.size() - 6) / 32, 200u) << "four seconds of 20 ms frames";
  auto photo = files.Get("/files/chat/latte-art.png");
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->body.rfind("\x89PNG", 0), 0u) << "the demo log's photo is drawn";
  // A missing file, a path with a percent-encoded "../", and a disallowed extension must all
  // answer 404.
  for (const char* missing : {"/files/chat/nothing.amr", "/files/chat/..%2Fsecret.png", "/files/chat/a.exe"}) {
    auto got = files.Get(missing);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 404) << missing;
  }
}
