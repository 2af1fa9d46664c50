// The router API of the development server: signed form posts to "/forward/api/rest/router", answered in the
// router envelope.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/network/RequestSignature.h"
#include "devserver/DevServerState.h"
#include "platform/location/GeoDistance.h"

namespace devserver {

using platform::Json;

Json routerSuccess(Json fields) {
  Json reply = {{"successCount", "1"}, {"errorCount", "0"}, {"errInfoList", Json::array()}};
  for (auto& [key, value] : fields.items()) reply[key] = std::move(value);
  return reply;
}

Json routerFailure(const std::string& code, const std::string& description) {
  return {{"successCount", "0"},
          {"errorCount", "1"},
          {"errInfoList", Json::array({{{"errorCode", code}, {"errorDes", description}, {"pkInfo", ""}}})}};
}

namespace {

Json success(Json fields = Json::object()) { return routerSuccess(std::move(fields)); }

// Router calls sign with one secret and configured router requests with the other; both come here.
bool signedByEither(const Json& fields, const ServerKeys& keys) {
  const std::string sign = fieldText(fields, "sign");
  if (sign.empty()) return false;
  return sign == request_signature::sign(fields, keys.routerSecret) ||
         sign == request_signature::sign(fields, keys.requestSecret);
}

Json sellerList(ServerState& state) {
  std::lock_guard lock(state.mutex);
  return state.world["sellerCategories"];
}

Json login(ServerState& state, const Json& fields, Client client) {
  std::string loggedInAgain;  // the user id of an account that already had a session
  std::string token;
  Json reply;
  const std::string phone = fieldText(fields, "phone");
  // The phone the login comes from, as the app names it in every router call.
  const std::string equipment = fieldText(fields, "equipmentId");
  const PasswordCheck check = checkLogin(state, phone, fieldText(fields, "password"), client);
  if (check == PasswordCheck::Busy) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
  if (check == PasswordCheck::Slowed) return routerFailure("LOGIN_TOO_FREQUENT", "登录尝试过于频繁，请稍后再试");
  if (check == PasswordCheck::Opens) {
    const auto made = newSessionToken();
    if (!made) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
    std::lock_guard lock(state.mutex);
    for (const auto& account : state.world["accounts"]) {
      if (account["phone"] != phone) continue;
      // A login from elsewhere tells the account's phones open on the messaging service, when it has a session
      // of another phone (or of one that did not say), that the account was logged in elsewhere; the same phone
      // logging in again is not elsewhere. The phone's own login tells nobody: the clients the messaging service
      // has of the account are this phone's own (every other phone and script reaches the server over HTTP
      // alone), and the notice, carrying a token the phone does not hold yet, would reach the phone before the
      // answer that brings it, as if another had logged in.
      const bool hadSession =
          client == Client::Elsewhere &&
          std::any_of(state.tokens.begin(), state.tokens.end(), [&](const auto& session) {
            if (session.second != phone) return false;
            const auto given = state.tokenEquipment.find(session.first);
            return equipment.empty() || given == state.tokenEquipment.end() || given->second != equipment;
          });
      token = *made;
      keepSession(state, token, phone, equipment);
      if (hadSession) loggedInAgain = account.value("userId", "");
      Json profile = {{"userId", account["userId"]},
                      {"phone", account["phone"]},
                      {"nickName", account["nickName"]},
                      {"gender", account.value("gender", "1")},
                      {"area", account.value("area", "深圳")}};
      // What the user changed of the profile comes back with every login.
      for (const char* key : {"introduction", "birth", "logo"}) {
        if (account.contains(key)) profile[key] = account[key];
      }
      // The points the history adds up to, as the profile request reports them: the own page shows this figure.
      auto points = state.points.find(phone);
      profile["integral"] = std::to_string(points == state.points.end() ? 0 : points->second);
      reply = success({{"token", token}, {"userId", account["userId"]}, {"dbUserInfo", profile}});
      break;
    }
  }
  if (reply.is_null()) return routerFailure("LOGIN_FAILED", "手机号或密码错误");
  if (!loggedInAgain.empty()) sendLogoutNotice(state, loggedInAgain, token);
  return reply;
}

// "350m" within a kilometre, "1.2km" beyond, as the store lists show it.
std::string distanceText(double metres) {
  char shown[32];
  if (metres < 1000) {
    std::snprintf(shown, sizeof shown, "%ldm", std::lround(metres));
  } else {
    std::snprintf(shown, sizeof shown, "%.1fkm", metres / 1000);
  }
  return shown;
}

// Stores with hot-chat rooms by distance from the asked position, each with its distance. Method 1 asks for
// the nearest store alone; any other method pages through all of them, ten at a time.
Json hotChatStores(ServerState& state, const Json& fields) {
  const platform::GeoCoordinate from{std::strtod(fieldText(fields, "latitude").c_str(), nullptr),
                                     std::strtod(fieldText(fields, "longitude").c_str(), nullptr)};
  std::lock_guard lock(state.mutex);
  const Json& merchant = state.world["merchant"];
  std::vector<std::pair<double, Json>> stores;
  for (Json store : state.world["hotChatStores"]) {
    const platform::GeoCoordinate at{std::strtod(store["lat"].get<std::string>().c_str(), nullptr),
                                     std::strtod(store["lon"].get<std::string>().c_str(), nullptr)};
    const double metres = platform::location::distanceBetween(from, at);
    store["distance"] = distanceText(metres);
    store["peopleNum"] = roomMemberCount(state, store);
    // The router's merchant keeps one count of recommendations and followers, whichever way it is reached.
    if (store["bussinessId"] == merchant["BusinessID"]) {
      store["businessModel"]["praise"] = merchant["Praise"];
      store["businessModel"]["attention"] = merchant["Attention"];
    }
    stores.emplace_back(metres, std::move(store));
  }
  std::stable_sort(stores.begin(), stores.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  constexpr size_t kPageSize = 10;
  const bool nearestOnly = fieldText(fields, "methodId") == "1";
  const long page = std::max(1L, std::strtol(fieldText(fields, "pageNo").c_str(), nullptr, 10));
  Json list = Json::array();
  const size_t first = nearestOnly ? 0 : static_cast<size_t>(page - 1) * kPageSize;
  const size_t last = nearestOnly ? std::min<size_t>(1, stores.size()) : std::min(stores.size(), first + kPageSize);
  for (size_t i = first; i < last; ++i) list.push_back(stores[i].second);
  const size_t count = nearestOnly ? list.size() : stores.size();
  return success({{"count", count}, {"dtoList", list}});
}

Json answer(ServerState& state, const httplib::Request& request, const std::string& method, const Json& fields) {
  if (method == "tarka.velmo.user.login") return login(state, fields, clientOf(state, request));
  if (method == "tarka.velmo.chat.group.hot.get") return hotChatStores(state, fields);
  if (method == "tarka.router.elec.fence.push.message.get") {
    std::lock_guard lock(state.mutex);
    return success({{"data", state.world["pushMessages"]}});
  }
  if (method == "tarka.router.elec.fence.rss.seller.get") return success({{"sellerInfoList", sellerList(state)}});
  if (method == "tarka.router.elec.fence.rss.seller.update") {
    const std::string chosen = "," + fieldText(fields, "sellerList") + ",";
    std::lock_guard lock(state.mutex);
    for (auto& seller : state.world["sellerCategories"]) {
      const std::string id = seller["id"].get<std::string>();
      seller["isRss"] = chosen.find("," + id + ",") != std::string::npos ? "1" : "0";
    }
    return success({{"sellerInfoList", state.world["sellerCategories"]}});
  }
  if (auto reply = scaleReply(state, method, fields)) return *reply;
  return routerFailure("METHOD_UNKNOWN", "未知的接口: " + method);
}

}  // namespace

void addRouterRoutes(RouteTable& server, ServerState& state, const ServerKeys& keys) {
  server.Post(kRouterPath, [&state, &keys](const httplib::Request& request, httplib::Response& response) {
    const Json fields = requestFields(request);
    if (fieldText(fields, "appKey") != keys.appKey) return replyJson(response, routerFailure("APP_KEY", "应用不存在"));
    if (!signedByEither(fields, keys)) return replyJson(response, routerFailure("SIGN_ERROR", "签名错误"));
    const std::string method = fieldText(fields, "method");
    // Before anything of the request is looked at further: a code flow refused touches no code, no step a code
    // accepted, no count of wrong answers and no minute between codes.
    if (isCodeFlow(method)) {
      if (!mayUseCodeFlows(state, request)) {
        return replyJson(response, routerFailure("NOT_THE_PHONE", kOnlyThePhoneWords));
      }
      if (auto reply = answerCodeFlows(state, request, method, fields)) return replyJson(response, *reply);
    }
    if (auto reply = answerProfile(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerFriends(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerChatFiles(state, request, method)) return replyJson(response, *reply);
    if (auto reply = answerRooms(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerChatLog(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerHotChats(state, method, fields)) return replyJson(response, *reply);
    replyJson(response, answer(state, request, method, fields));
  });
}

}  // namespace devserver
