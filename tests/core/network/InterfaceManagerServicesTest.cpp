/*
 * Tests InterfaceManager facade methods through the FacadeTest fixture, which supplies a fake
 * backend, a run loop, and helpers that start a call and record what its completion reports. Each
 * test queues replies, calls facade methods, and then checks the recorded outcome along with the
 * path, form, query and headers of the last request the backend received. The cases cover nearby
 * and merchant calls built from the current location, router calls that are signed and judged by
 * their error list, calls that send nothing without their arguments, and calls gated on login.
 * Location, login and network status are shared state that some tests change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FacadeFixture.h"
#include "core/network/GetOrderModel.h"
#include "core/network/HealthDataModels.h"
#include "core/network/NeabyPageModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceUDID.h"
#include "platform/json/Json.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "support/RouterSignature.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::FacadeOutcome;
using velmo_test::Reply;
using Start = std::function<void(InterfaceManager::Completion)>;

namespace {

constexpr const char* kRouterPath = "/forward/api/rest/router";
constexpr const char* kRouterOk = R"({"successCount":"1","errorCount":"0","errInfoList":[]})";

class InterfaceManagerServicesTest : public velmo_test::FacadeTest {
 protected:
  // Makes a call that must neither send nor complete.
  void expectSilent(const Start& start, const std::string& what) {
    // Counts requests before the start, settles the process, and then requires no completion and
    // no new request since that count.
    const size_t before = backend.requestCount();
    FacadeOutcome o;
    start(record(o));
    EXPECT_TRUE(app.settle());
    EXPECT_EQ(o.calls, 0) << what;
    EXPECT_EQ(backend.requestCount(), before) << what;
  }
  void locate(double longitude, double latitude, std::string city) {
    // Writes straight into the shared location model, so later calls pick up this position and
    // city.
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.longitude = longitude;
    place.latitude = latitude;
    place.city = std::move(city);
  }
};

TEST_F(InterfaceManagerServicesTest, NearbyCallsAddressesBodiesAndReplyClasses) {
  // Every POST gets a reply holding the fields that both nearby reply classes read.
  backend.onPrefix("POST", "/", Reply::json(R"({"data":[],"nears":[],"sorts":[]})"));
  struct Case {
    long type;
    std::string path;
    const platform::ModelClass* replyClass;
  };
  // Type 0 goes to home and 1 to config, while 2 and 5 both go to brand. Only type 1 maps to the
  // filter model.
  const std::vector<Case> cases = {
      {0, "/api/category/home", &NeabyPageListModel::classInfo()},
      {1, "/api/category/config", &NearbyFilterModel::classInfo()},
      {2, "/api/category/brand", &NeabyPageListModel::classInfo()},
      {5, "/api/category/brand", &NeabyPageListModel::classInfo()},
  };
  for (const auto& c : cases) {
    FacadeOutcome o = call([&](auto done) {
      InterfaceManager::getNearbyMessage(Json({{"ctype", "1"}}), c.type, done);
    });
    EXPECT_TRUE(o.success) << c.type;
    EXPECT_EQ(o.message, "获取周边分类成功");
    ASSERT_TRUE(o.reply.isModel());
    EXPECT_EQ(&o.reply.model()->modelClass(), c.replyClass) << c.type;
    const auto sent = *backend.lastRequest();
    EXPECT_EQ(sent.path, c.path);
    // Before any position is known: the model's zeros and an empty city.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"v", "2.3.0"}, {"ukey", "node:kit"}, {"key", "bm9kZTpraXQ="}, {"ucode", DeviceUDID::UDID()},
        {"geo", "0,0"}, {"city", ""},         {"ctype", "1"}};
    // The built fields come first, in a fixed order, and the caller's ctype comes last. ucode is
    // the device id.
    EXPECT_EQ(sent.form, expected);
  }

  locate(114.05, 22.5, "深圳市");
  // The caller's geo wins over the located one, while city still comes from the location model.
  call([](auto done) {
    InterfaceManager::getNearbyMerchantsMessage(Json({{"geo", "113.9,22.6"}, {"page", 2}}), done);
  });
  auto sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/api/storelist");
  EXPECT_EQ(sent.formValue("geo"), "113.9,22.6") << "the caller's geo replaces the located one";
  EXPECT_EQ(sent.formValue("city"), "深圳市");
  EXPECT_EQ(sent.formValue("page"), "2");

  // A numeric since_id is sent as text and a missing page is sent as an empty field. geo is the
  // located longitude and latitude joined by a comma.
  call([](auto done) {
    InterfaceManager::getNearbyMessageListWithPage(Json({{"since_id", 5}, {"count", "20"}}), done);
  });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/app/place/nearby_timeline");
  EXPECT_EQ(sent.formValue("since_id"), "5");
  EXPECT_EQ(sent.formValue("page"), "");
  EXPECT_EQ(sent.formValue("geo"), "114.05,22.5");

  call([](auto done) { InterfaceManager::getPushMessageList(Json::object(), done); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/app/statuses/home_timeline");
  // With an empty body only v and the device id are sent. The next call shows that a caller's
  // avosDeviceID replaces the built one.
  EXPECT_EQ(sent.form,
            (std::vector<std::pair<std::string, std::string>>{{"v", "2.3.0"}, {"avosDeviceID", DeviceUDID::UDID()}}));
  call([](auto done) {
    InterfaceManager::getPushMessageList(Json({{"since_id", "40"}, {"avosDeviceID", "x"}}), done);
  });
  EXPECT_EQ(backend.lastRequest()->formValue("avosDeviceID"), "x") << "a given entry replaces a built one";
  EXPECT_EQ(backend.lastRequest()->formValue("since_id"), "40");
}

TEST_F(InterfaceManagerServicesTest, AnUnmappableMerchantListIsTheFixedFailure) {
  // A total count with no list cannot be mapped, so the call fails with its fixed text.
  backend.onPrefix("POST", "/api/", Reply::json(R"({"totalCount":"3"})"));
  FacadeOutcome o = call([](auto done) { InterfaceManager::getNearbyMerchantsMessage(Json::object(), done); });
  EXPECT_FALSE(o.success);
  EXPECT_EQ(o.message, "获取周边商户失败");
}

TEST_F(InterfaceManagerServicesTest, VouchersCarryTheTokenAndTheStatusInTheAddress) {
  AppDataService::instance().setToken(std::string("tok-v"));
  backend.onPrefix("POST", "/vouchers", Reply::json(R"({"data":[],"totalcount":"0"})"));
  // The status value moves into the path, /vouchers/1, and is left out of the form. Authorization
  // is the token prefixed with Bearer, unlike the bare token of configured router requests.
  FacadeOutcome list = call([](auto done) {
    InterfaceManager::getMyVoucherList(Json({{"status", 1}, {"pageindex", 2}, {"pagesize", "20"}}), done);
  });
  EXPECT_TRUE(list.success);
  EXPECT_EQ(list.message, "获取优惠券列表成功");
  auto sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/vouchers/1");
  EXPECT_EQ(sent.formValue("pageindex"), "2");
  EXPECT_EQ(sent.formValue("pagesize"), "20");
  EXPECT_FALSE(sent.formValue("status"));
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-v");

  FacadeOutcome use = call([](auto done) { InterfaceManager::usingVoucher(Json({{"vid", "v9"}}), done); });
  EXPECT_EQ(use.message, "请求使用优惠券成功");
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/vouchers/using");
  EXPECT_EQ(sent.formValue("vid"), "v9");
}

// The router completion rule: the reply decides the flag and the message; every failure is the call's text.
TEST_F(InterfaceManagerServicesTest, SubscriptionAndScaleCallsFollowTheRouterRule) {
  struct Case {
    std::string name;
    Start start;
    std::string method;
    std::string failureText;
  };
  // One body is shared by all the scale calls, which send it as they get it.
  const Json body = Json({{"equipmentId", "E1"}, {"smac", "AA"}});
  const std::vector<Case> cases = {
      {"pushed discounts", [](auto c) { InterfaceManager::getMessageWithPage(Json::object(), c); },
       "tarka.router.elec.fence.push.message.get", "获取身边列表失败"},
      {"subscriptions", [](auto c) { InterfaceManager::getOrderListCompletion(c); },
       "tarka.router.elec.fence.rss.seller.get", "获取订阅列表失败"},
      {"subscribe",
       [](auto c) {
         InterfaceManager::orderMessageType(Json({{"sellerList", "1,3"}}), c);
       },
       "tarka.router.elec.fence.rss.seller.update", "订阅失败"},
      {"refuse", [](auto c) { InterfaceManager::refuseMessageCompletion(c); },
       "tarka.router.elec.fence.rss.seller.update", "拒绝消息失败"},
      {"scale heartbeat", [&](auto c) { InterfaceManager::healthHeartbeat(body, c); }, "tarka.steelyard.heartbeat.data",
       "维墨秤-发送心跳信号失败"},
      {"scan", [&](auto c) { InterfaceManager::healthScan(body, c); }, "tarka.steelyard.scan.qr.code",
       "维墨秤-扫描上传失败"},
      {"current data", [&](auto c) { InterfaceManager::healthGetCurrentData(body, c); },
       "tarka.steelyard.current.data.get", "维墨秤-获取扫描数据失败"},
      {"health data", [&](auto c) { InterfaceManager::healthGetHealthData(body, c); }, "tarka.steelyard.data.get",
       "维墨秤-登录后查询最新的体检数据失败"},
      {"history", [&](auto c) { InterfaceManager::healthGetHistoryData(body, c); }, "tarka.steelyard.history.data.get",
       "维墨秤-查询历史数据失败"},
      {"set basics", [&](auto c) { InterfaceManager::healthSetBasicData(body, c); }, "tarka.steelyard.basic.data.set",
       "维墨秤-设置基本数据失败"},
      {"get basics", [&](auto c) { InterfaceManager::healthGetBasicData(body, c); }, "tarka.steelyard.basic.data.get",
       "维墨秤-获取用户基本数据失败"},
  };
  // Facade router calls are signed with the router signing secret, not with the request signing
  // secret the configured table uses.
  const std::string secret = platform::Settings::shared().value("ROUTER_SIGNING_SECRET");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One reply carries every list and value field that the different reply classes need, so each
    // case maps.
    backend.on(
        "POST", kRouterPath,
        Reply::json(
            R"({"errorCount":"0","errInfoList":[],"sellerInfoList":[],"data":[],"userHealthList":[],"weight":"6"})"));
    FacadeOutcome ok = call(c.start);
    EXPECT_TRUE(ok.success);
    EXPECT_FALSE(ok.message) << "no success text: the first error description, and there is none";
    EXPECT_TRUE(ok.reply.isModel());
    const auto sent = *backend.lastRequest();
    EXPECT_EQ(sent.formValue("method"), c.method);
    EXPECT_TRUE(velmo_test::checkRouterSign(sent.form, secret));

    // With two errors, the message is the first errorDes, and the parsed envelope still comes
    // along with the failure.
    backend.on("POST", kRouterPath,
               Reply::json(R"({"errorCount":"2","errInfoList":[{"errorCode":"E1","errorDes":"设备未绑定","pkInfo":""},)"
                           R"({"errorCode":"E2","errorDes":"second","pkInfo":""}],"sellerInfoList":[],"data":[],)"
                           R"("userHealthList":[],"weight":"6"})"));
    FacadeOutcome refused = call(c.start);
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "设备未绑定");
    EXPECT_TRUE(refused.reply.isModel()) << "the envelope comes along";

    // A dropped connection gives the call's own failure text and no reply.
    backend.on("POST", kRouterPath, Reply::dropped());
    FacadeOutcome lost = call(c.start);
    EXPECT_FALSE(lost.success);
    EXPECT_EQ(lost.message, c.failureText);
    EXPECT_TRUE(lost.reply.empty());

    // Without a network, the completion runs synchronously. WiFi is restored so the next case
    // sends.
    NetworkStatus::set(NetworkStatus::kNone);
    FacadeOutcome offline;
    c.start(record(offline));
    EXPECT_EQ(offline.calls, 1) << "before the call returns";
    EXPECT_EQ(offline.message, c.failureText) << "the call's own text, not the no-network one";
    NetworkStatus::set(NetworkStatus::kWiFi);
  }
}

TEST_F(InterfaceManagerServicesTest, ScaleBodiesPassUntouchedAndSomeRepliesAreLogged) {
  backend.on("POST", kRouterPath, Reply::json(R"({"errorCount":"0","errInfoList":[],"weight":"60"})"));
  auto& console = platform::Process::current().console();
  // Capture starts before both calls so their request lines and any reply dumps are all collected.
  console.startCapture();
  call([](auto c) { InterfaceManager::healthGetHistoryData(Json({{"type", "0"}, {"startDate", "20261201"}}), c); });
  auto sent = *backend.lastRequest();
  EXPECT_EQ(sent.formValue("type"), "0");
  EXPECT_FALSE(sent.formValue("userId")) << "nothing added to the caller's body";
  call([](auto c) { InterfaceManager::healthGetCurrentData(Json::object(), c); });
  // Each request goes to the log as it is sent; of the two replies, only the current data's is written out.
  std::vector<std::string> lines;
  int requests = 0;
  // Request lines read "POST " plus the router URL, and any other captured line counts as a logged
  // reply.
  for (const auto& line : console.captured()) {
    if (line == "POST " + backend.url(kRouterPath)) {
      ++requests;
    } else {
      lines.push_back(line);
    }
  }
  EXPECT_EQ(requests, 2);
  ASSERT_EQ(lines.size(), 1u) << "only the current-data reply of the two is written out";
  EXPECT_NE(lines[0].find("HealthCurrentDataModel"), std::string::npos);

  // These order-message calls must neither send nor complete, whatever they are given.
  for (const Start& silent : std::vector<Start>{
           [](auto c) { InterfaceManager::judgeOrderMessageCompletion(c); },
           [](auto c) { InterfaceManager::getUnreadMessageCompletion(c); },
           [](auto c) { InterfaceManager::modifyMessageType(Json("1"), c); },
       }) {
    expectSilent(silent, "an order-message call");
  }
}

TEST_F(InterfaceManagerServicesTest, GuardedConfiguredCallsWithoutTheirArgumentSendNothing) {
  // Every POST and GET would be answered, so a request that got through a guard would show in the
  // count.
  backend.onPrefix("POST", "/", Reply::json(kRouterOk));
  backend.onPrefix("GET", "/", Reply::json(R"({"Code":200,"Message":"ok","Data":{}})"));
  // Each case leaves out an id or result, asks for a chat log of 0 or -1 entries, or passes an
  // empty or null update.
  const std::vector<std::pair<std::string, Start>> cases = {
      {"keyword", [](auto c) { InterfaceManager::findFriendsByKeyWord(std::nullopt, c); }},
      {"remark", [](auto c) { InterfaceManager::updateFriendMark(std::nullopt, "r", c); }},
      {"add group", [](auto c) { InterfaceManager::addUserGroup(std::nullopt, c); }},
      {"delete group", [](auto c) { InterfaceManager::deleteUserGroup(std::nullopt, c); }},
      {"delete friend", [](auto c) { InterfaceManager::deleteFriendById(std::nullopt, c); }},
      {"add friend", [](auto c) { InterfaceManager::requestAddFriend(std::nullopt, "0", "hi", c); }},
      {"by phone", [](auto c) { InterfaceManager::findFriendByPhone(std::nullopt, c); }},
      {"friend by id", [](auto c) { InterfaceManager::findFriendById(std::nullopt, c); }},
      {"user by id", [](auto c) { InterfaceManager::findUserById(std::nullopt, c); }},
      {"answer without result", [](auto c) { InterfaceManager::handleFriendRequest("u1", std::nullopt, "", c); }},
      {"answer without id", [](auto c) { InterfaceManager::handleFriendRequest(std::nullopt, "1", "", c); }},
      {"requests", [](auto c) { InterfaceManager::getFriendRequest("1", std::nullopt, c); }},
      {"log without id", [](auto c) { InterfaceManager::getChatLog(std::nullopt, 10, c); }},
      {"log of 0", [](auto c) { InterfaceManager::getChatLog("conv", 0, c); }},
      {"log of -1", [](auto c) { InterfaceManager::getChatLog("conv", -1, c); }},
      {"merchant", [](auto c) { InterfaceManager::getBusinessInfoWithRMac(std::nullopt, c); }},
      {"empty update", [](auto c) { InterfaceManager::updateUserInfo(Json::object(), c); }},
      {"update of nothing", [](auto c) { InterfaceManager::updateUserInfo(Json(), c); }},
      {"praise", [](auto c) { InterfaceManager::praiseBusiness(std::nullopt, c); }},
      {"cancel praise", [](auto c) { InterfaceManager::cancelPraiseBusiness(std::nullopt, c); }},
      {"follow", [](auto c) { InterfaceManager::attentionBusiness(std::nullopt, c); }},
      {"unfollow", [](auto c) { InterfaceManager::cancelAttentionBusiness(std::nullopt, c); }},
  };
  std::vector<FacadeOutcome> outcomes(cases.size());
  // All calls start before a single settle, so one wait covers every guard.
  for (size_t i = 0; i < cases.size(); ++i) cases[i].second(record(outcomes[i]));
  EXPECT_TRUE(app.settle());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(outcomes[i].calls, 0) << cases[i].first;
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(InterfaceManagerServicesTest, FriendAndChatBodies) {
  backend.on("POST", kRouterPath, Reply::json(kRouterOk));
  struct Case {
    std::string name;
    Start start;
    std::string method;
    // A nullopt value means that field must be absent from the form.
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;
  };
  // Doubles passed in as numbers are written with six decimals, while unlocated zeros are written
  // as "0". A nullopt latitude in active members is sent as an empty field.
  const std::vector<Case> cases = {
      {"store hot chat",
       [](auto c) { InterfaceManager::chatGetHotChatWithMethodId(1, 114.05, 22.5, 1, c); },
       "tarka.velmo.chat.group.hot.get",
       {{"methodId", "1"}, {"longitude", "114.050000"}, {"latitude", "22.500000"}, {"pageNo", "1"}}},
      {"full friend list",
       [](auto c) { InterfaceManager::getFriendList(std::nullopt, c); },
       "tarka.velmo.friend.list.get",
       {{"updateTime", std::nullopt}}},
      {"friend list since",
       [](auto c) { InterfaceManager::getFriendList("2026-12-01 10:00:00", c); },
       "tarka.velmo.friend.list.get",
       {{"updateTime", "2026-12-01 10:00:00"}}},
      {"by phone",
       [](auto c) { InterfaceManager::findFriendByPhone("13800000000", c); },
       "tarka.velmo.friend.find.phone",
       {{"phone", "13800000000"}, {"longitude", "0"}, {"latitude", "0"}}},
      {"user by id",
       [](auto c) { InterfaceManager::findUserById("u7", c); },
       "tarka.velmo.user.find.id",
       {{"queryUserId", "u7"}, {"friendId", std::nullopt}}},
      {"friend by id",
       [](auto c) { InterfaceManager::findFriendById("u7", c); },
       "tarka.velmo.friend.find.id",
       {{"friendId", "u7"}, {"queryUserId", std::nullopt}}},
      {"chat log",
       [](auto c) { InterfaceManager::getChatLog("g1", 10, c); },
       "tarka.velmo.chat.log.get",
       {{"convId", "g1"}, {"limitNum", "10"}}},
      {"active members",
       [](auto c) { InterfaceManager::getActiveUserList("g1", "114.1", std::nullopt, c); },
       "tarka.velmo.group.member.active",
       {{"groupId", "g1"}, {"longitude", "114.1"}, {"latitude", ""}}},
      {"room list",
       [](auto c) { InterfaceManager::getNearHotChatWithType("t3", 2, 20, c); },
       "tarka.velmo.chat.hot.list",
       {{"longitude", "0"}, {"latitude", "0"}, {"pageNo", "2"}, {"pageSize", "20"}, {"type", "t3"}}},
      {"answer",
       [](auto c) { InterfaceManager::handleFriendRequest("u2", "1", "", c); },
       "tarka.velmo.friend.request.handle",
       {{"friendId", "u2"}, {"handleResult", "1"}, {"remark", ""}}},
      {"add",
       [](auto c) { InterfaceManager::requestAddFriend("u3", "0", "你好", c); },
       "tarka.velmo.friend.add",
       {{"friendId", "u3"}, {"friendResource", "0"}, {"remark", "你好"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FacadeOutcome o = call(c.start);
    EXPECT_TRUE(o.success);
    const auto sent = *backend.lastRequest();
    EXPECT_EQ(sent.formValue("method"), c.method);
    for (const auto& [field, value] : c.fields) EXPECT_EQ(sent.formValue(field), value) << field;
  }
}

TEST_F(InterfaceManagerServicesTest, LoginGateAnswersAtOnceWhileLoggedOut) {
  backend.onPrefix("GET", "/", Reply::json(R"({"Code":200,"Message":"ok","Data":{}})"));
  // Each of these must complete exactly once, before it returns, as a failure with the
  // not-logged-in text and no reply, and must send nothing.
  const std::vector<Start> gated = {
      [](auto c) { InterfaceManager::getUserInfoCompletion(c); },
      [](auto c) { InterfaceManager::getUserPraiseAndAttentionInfoCompletion(c); },
      [](auto c) { InterfaceManager::getAttentionBusinessListPageIndex(1, 10, "time", 0, c); },
  };
  for (const auto& start : gated) {
    FacadeOutcome o;
    start(record(o));
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.success);
    EXPECT_EQ(o.message, "当前未登录");
    EXPECT_TRUE(o.reply.empty());
  }
  EXPECT_TRUE(app.settle());
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(InterfaceManagerServicesTest, MerchantStoreAndTicketRequests) {
  // Logged in, so that the gated calls send.
  AppDataService::instance().setIsLogin(true);
  backend.onPrefix("GET", "/api/", Reply::json(R"({"Code":200,"Message":"ok","Data":{"Result":[]}})"));
  // POST replies here carry Code 0, and praise still succeeds with the reply's message.
  backend.onPrefix("POST", "/api/", Reply::json(R"({"Code":0,"Message":"ok","Data":{"num":"8"}})"));

  FacadeOutcome praise = call([](auto c) { InterfaceManager::praiseBusiness("B1", c); });
  EXPECT_TRUE(praise.success);
  EXPECT_EQ(praise.message, "ok");
  auto sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/api/business/praise");
  // For praise, the caller's BusinessID comes before the nosign and v fields that the facade adds.
  EXPECT_EQ(sent.form,
            (std::vector<std::pair<std::string, std::string>>{{"BusinessID", "B1"}, {"nosign", "1"}, {"v", "2.3.0"}}));

  call([](auto c) { InterfaceManager::getUserPraiseAndAttentionInfoCompletion(c); });
  sent = *backend.lastRequest();
  // This GET carries nosign in the query and no BusinessID.
  EXPECT_EQ(sent.queryValue("nosign"), "1");
  EXPECT_FALSE(sent.queryValue("BusinessID"));

  // The integers 2 and 1 arrive as range and page_index and 2.5 as Distance. geo is 0,0 because no
  // position has been set.
  call([](auto c) { InterfaceManager::getStoreListWith("深圳市", "3", "", "", "1", 2, 1, "", 2.5, c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.path, "/api/store/list");
  EXPECT_EQ(sent.queryValue("geo"), "0,0") << "before the first fix";
  EXPECT_EQ(sent.queryValue("city"), "深圳市");
  EXPECT_EQ(sent.queryValue("range"), "2");
  EXPECT_EQ(sent.queryValue("page_index"), "1");
  EXPECT_EQ(sent.queryValue("Distance"), "2.5");

  // The zero position values are sent as "0", with OrderField 1 and PageIndex 3.
  call([](auto c) { InterfaceManager::getNearTicketWith(0, 1, 0, 3, 10, c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.queryValue("Longitude"), "0");
  EXPECT_EQ(sent.queryValue("Latitude"), "0");
  EXPECT_EQ(sent.queryValue("OrderField"), "1");
  EXPECT_EQ(sent.queryValue("PageIndex"), "3");

  // The ticket list sends BID in the query, while the ticket request sends bid in the form.
  call([](auto c) { InterfaceManager::getBusinessTicketWith("B1", c); });
  EXPECT_EQ(backend.lastRequest()->queryValue("BID"), "B1");
  call([](auto c) { InterfaceManager::sendRequestTicketWith("B1", c); });
  EXPECT_EQ(backend.lastRequest()->formValue("bid"), "B1");

  call([](auto c) { InterfaceManager::getAttentionBusinessListPageIndex(2, 10, "time", 1, c); });
  sent = *backend.lastRequest();
  EXPECT_EQ(sent.queryValue("pageindex"), "2");
  EXPECT_EQ(sent.queryValue("isAsc"), "1");
  EXPECT_EQ(sent.queryValue("orderby"), "time");
}

TEST_F(InterfaceManagerServicesTest, OnlyTheFollowedMerchantListDropsItsReplyOnFailure) {
  AppDataService::instance().setIsLogin(true);
  // A Code 500 reply that still carries Data, so it shows which calls keep the reply on failure.
  backend.onPrefix("GET", "/api/",
                   Reply::json(R"({"Code":500,"Message":"没有绑定商户","Data":[{"BusinessID":"B1"}]})"));
  // The followed-merchant list drops the reply on failure. The merchant info call below fails with
  // the same message but keeps the reply.
  FacadeOutcome followed =
      call([](auto c) { InterfaceManager::getAttentionBusinessListPageIndex(1, 10, "time", 0, c); });
  EXPECT_FALSE(followed.success);
  EXPECT_EQ(followed.message, "没有绑定商户");
  EXPECT_TRUE(followed.reply.empty());

  FacadeOutcome merchant = call([](auto c) { InterfaceManager::getBusinessInfoWithRMac("001e08a2030f", c); });
  EXPECT_FALSE(merchant.success);
  EXPECT_EQ(merchant.message, "没有绑定商户");
  EXPECT_FALSE(merchant.reply.empty()) << "other calls pass the reply on";
  EXPECT_EQ(backend.lastRequest()->queryValue("RMac"), "001e08a2030f");
}

}  // namespace
