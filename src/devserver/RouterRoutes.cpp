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
#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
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

Json login(ServerState& state, const Json& fields) {
  std::string loggedInAgain;  // the user id of an account that already had a session
  std::string token;
  Json reply;
  const std::string phone = fieldText(fields, "phone");
  // The phone the login comes from, as the app names it in every router call.
  const std::string equipment = fieldText(fields, "equipmentId");
  const PasswordCheck check = checkLogin(state, phone, fieldText(fields, "password"));
  if (check == PasswordCheck::Busy) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
  if (check == PasswordCheck::Slowed) return routerFailure("LOGIN_TOO_FREQUENT", "登录尝试过于频繁，请稍后再试");
  if (check == PasswordCheck::Opens) {
    const auto made = newSessionToken();
    if (!made) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
    std::lock_guard lock(state.mutex);
    for (const auto& account : state.world["accounts"]) {
      if (account["phone"] != phone) continue;
      // A session of another phone (or of one that did not say) hears that the account was logged in elsewhere;
      // the same phone logging in again is not elsewhere.
      const bool hadSession = std::any_of(state.tokens.begin(), state.tokens.end(), [&](const auto& session) {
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

bool hasAccount(ServerState& state, const std::string& phone) {
  return accountWithPhone(state.world, phone) != nullptr;
}

// A number of the demo world as it ships: the demo account's, or one of the demo world's people's, who have no
// account to log in with but are found by that number. No one registers it.
bool shippedPhone(ServerState& state, const std::string& phone) {
  for (const auto& account : DemoData::world()["accounts"]) {
    if (account["phone"] == phone) return true;
  }
  for (const auto& user : state.world["friendUsers"]) {
    if (fieldText(user, "phone") == phone) return true;
  }
  return false;
}

// The flow a code's "type" names: 1 registration, 2 password recovery; none for anything else.
std::optional<CodeBook::Flow> codeFlow(const std::string& type) {
  if (type == "1") return CodeBook::Flow::Registration;
  if (type == "2") return CodeBook::Flow::NewPassword;
  return std::nullopt;
}

// The refusal of a code when the book holds as many as the server answers in a minute, every one younger than that.
Json tooManyCodes() { return routerFailure("CODES_FULL", "验证码请求过多，请稍后再试"); }

// The words of the text message that carries a code, as the phone shows them.
std::string codeMessage(const std::string& code, CodeBook::Flow flow, bool byVoice) {
  const std::string what = flow == CodeBook::Flow::Registration ? "注册" : "找回密码";
  return std::string("【Velmo】") + (byVoice ? "语音" : "") + "验证码 " + code + "，用于" + what +
         "，10分钟内有效。请勿告诉他人。";
}

// A verification code for registration ("type" 1, a number without an account) or password recovery (2, a
// number with one), by text message or voice call: drawn at random and remembered per number and type, and sent
// to the phone alone (a voice call's code as a text message too), never in the answer. A number gets a new code
// at most once a minute. `area` asks for the area code the app's own form sends.
Json sendCode(ServerState& state, const Json& fields, bool area) {
  const std::string phone = fieldText(fields, "userPhone");
  const std::string type = fieldText(fields, "type");
  const std::string areaNo = fieldText(fields, "areaNo");
  if (phone.empty()) return routerFailure("PHONE_EMPTY", "手机号不能为空");
  if (!keptPhone(phone)) return routerFailure("PHONE_INVALID", "请输入正确的手机号码");
  const auto flow = codeFlow(type);
  if (!flow || (area && areaNo != "86" && areaNo != "852")) return routerFailure("PARAM_ERROR", "参数错误");
  std::unique_lock lock(state.mutex);
  const bool known = hasAccount(state, phone);
  if (type == "1" && shippedPhone(state, phone)) return routerFailure("PHONE_REGISTERED", "该手机号已注册");
  if (type == "2" && !known) return routerFailure("PHONE_UNKNOWN", "该手机号尚未注册");
  const auto code = state.makeCode ? state.makeCode() : std::nullopt;
  if (!code) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
  switch (state.codes.send(phone, *flow, *code)) {
    case CodeBook::Sending::Sent:
      break;
    case CodeBook::Sending::TooSoon:
      return routerFailure("CODE_TOO_SOON", "验证码已发送，请一分钟后再试");
    case CodeBook::Sending::Full:
      return tooManyCodes();
    case CodeBook::Sending::NoNumber:
      return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
  }
  const bool byVoice = fieldText(fields, "verifyType") == "1";
  // On the phone before the answer: the screen that asked finds the message there when it reads the answer.
  state.phone.send("Velmo", codeMessage(*code, *flow, byVoice));
  lock.unlock();
  return success({{"msg", byVoice ? "语音验证码已发送" : "验证码已发送"}});
}

// Whether the code answered is the one the number was sent: right, it is accepted (for the registration or new
// password that follows) and spent; each wrong answer counts, and the fifth spends the code.
Json checkCode(ServerState& state, const Json& fields, const Json& accepted) {
  const std::string phone = fieldText(fields, "userPhone");
  const auto flow = codeFlow(fieldText(fields, "type"));
  std::lock_guard lock(state.mutex);
  if (!flow) return routerFailure("CODE_ERROR", "验证码错误");
  switch (state.codes.check(phone, *flow, fieldText(fields, "code"))) {
    case CodeBook::Check::Right:
      break;
    case CodeBook::Check::Wrong:
      return routerFailure("CODE_ERROR", "验证码错误");
    case CodeBook::Check::Spent:
      return routerFailure("CODE_SPENT", "验证码已失效，请重新获取");
  }
  if (!state.codes.put(phone, *flow, CodeBook::Step::Accepted)) return tooManyCodes();
  return success(accepted);
}

// The server takes no longer passwords than the app lets a user type.
constexpr size_t kMaxPasswordBytes = 16 * 4;
// The new-password screen sets no upper bound; the server still keeps a bounded text.
constexpr size_t kMaxResetPasswordBytes = 256;

// Spends the accepted verification code of that number and flow; false when there is none.
bool spendAcceptedCode(ServerState& state, const std::string& phone, CodeBook::Flow flow) {
  return state.codes.erase(phone, flow, CodeBook::Step::Accepted);
}
bool codeAccepted(ServerState& state, const std::string& phone, CodeBook::Flow flow) {
  return state.codes.contains(phone, flow, CodeBook::Step::Accepted);
}

// Registration after an accepted code of type 1: the account joins the demo world, under an id nobody there has,
// and is kept for later runs; the reply carries a session token, so that the login that follows finds the
// account. A number whose account a person registered before registers again once its code is accepted, as the
// same account (its id, its friends) with the new nickname and password: the code proves the number as the
// password's recovery does, and a second tour on the same home goes through. The demo world's own numbers stay
// taken.
Json registerAccount(ServerState& state, const Json& fields) {
  const std::string phone = fieldText(fields, "phone");
  const std::string password = fieldText(fields, "pwd");
  const std::string nickName = fieldText(fields, "nickName");
  if (!keptPhone(phone)) return routerFailure("PHONE_INVALID", "请输入正确的手机号码");
  if (!keptProfileField("nickName", nickName)) {
    return routerFailure("PARAM_ERROR", textRefusal(nickName, "昵称不合法"));
  }
  if (password.size() < 6 || password.size() > kMaxPasswordBytes) return routerFailure("PARAM_ERROR", "密码不合法");
  {
    std::lock_guard lock(state.mutex);
    if (shippedPhone(state, phone)) return routerFailure("PHONE_REGISTERED", "该手机号已注册");
    if (!codeAccepted(state, phone, CodeBook::Flow::Registration)) {
      return routerFailure("CODE_UNCHECKED", "请先验证手机号");
    }
  }
  // Worked out before the lock is taken again: no other request waits for it.
  auto hash = hashPassword(state, password);
  const auto token = newSessionToken();
  if (!hash || !token) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
  std::lock_guard lock(state.mutex);
  if (shippedPhone(state, phone)) return routerFailure("PHONE_REGISTERED", "该手机号已注册");
  if (!spendAcceptedCode(state, phone, CodeBook::Flow::Registration)) {
    return routerFailure("CODE_UNCHECKED", "请先验证手机号");
  }
  Json& accounts = state.world["accounts"];
  Json* account = accountWithPhone(state.world, phone);
  if (!account && accounts.size() >= kMaxAccounts) return routerFailure("ACCOUNTS_FULL", "注册人数已满");
  auto restore = restoreAccount(state, phone);
  if (!account) {
    accounts.push_back({{"phone", phone}, {"userId", newAccountId(state.world)}});
    account = &accounts.back();
  }
  (*account)["nickName"] = nickName;
  (*account)["password"] = std::move(*hash);
  const std::string userId = fieldText(*account, "userId");
  // A registration the disk does not take leaves neither the account nor the session it opened.
  const auto undo = [&state, restore, token = *token, phone] {
    restore();
    state.tokens.erase(token);
    state.tokenEquipment.erase(token);
    auto& sessions = state.sessionsOf[phone];
    sessions.erase(std::remove(sessions.begin(), sessions.end(), token), sessions.end());
    if (sessions.empty()) state.sessionsOf.erase(phone);
  };
  if (!saveAccounts(state, undo)) {
    restore();
    return keptWorldFull();
  }
  keepSession(state, *token, phone, fieldText(fields, "equipmentId"));
  return success({{"token", *token}, {"userId", userId}});
}

// A new password after an accepted code of type 2, kept for later runs.
Json resetPassword(ServerState& state, const Json& fields) {
  const std::string phone = fieldText(fields, "userPhone");
  const std::string password = fieldText(fields, "newPass");
  if (password.empty() || password.size() > kMaxResetPasswordBytes) return routerFailure("PARAM_ERROR", "密码不合法");
  {
    std::lock_guard lock(state.mutex);
    if (!hasAccount(state, phone)) return routerFailure("PHONE_UNKNOWN", "该手机号尚未注册");
    if (!codeAccepted(state, phone, CodeBook::Flow::NewPassword)) {
      return routerFailure("CODE_UNCHECKED", "请先验证手机号");
    }
  }
  auto hash = hashPassword(state, password);
  if (!hash) return routerFailure("SERVER_BUSY", "服务器繁忙，请稍后再试");
  std::lock_guard lock(state.mutex);
  for (auto& account : state.world["accounts"]) {
    if (account["phone"] != phone) continue;
    if (!spendAcceptedCode(state, phone, CodeBook::Flow::NewPassword)) {
      return routerFailure("CODE_UNCHECKED", "请先验证手机号");
    }
    auto restore = restoreAccount(state, phone);
    account["password"] = std::move(*hash);
    if (!saveAccounts(state, restore)) {
      restore();
      return keptWorldFull();
    }
    return success({{"msg", "密码已重置"}});
  }
  return routerFailure("PHONE_UNKNOWN", "该手机号尚未注册");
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

Json answer(ServerState& state, const std::string& method, const Json& fields) {
  if (method == "tarka.velmo.user.login") return login(state, fields);
  if (method == "tarka.velmo.sms.code.send") return sendCode(state, fields, true);
  if (method == "tarka.velmo.sms.code.validate") return checkCode(state, fields, {{"msg", "验证成功"}});
  if (method == "tarka.velmo.user.register") return registerAccount(state, fields);
  if (method == "tarka.velmo.user.password.reset") return resetPassword(state, fields);
  if (method == "tarka.velmo.chat.group.hot.get") return hotChatStores(state, fields);
  if (method == "tarka.user.velmo.update") return success();
  // The account service's own pair for a code: the same codes, the same bounds.
  if (method == "tarka.user.velmo.usercode.find") {
    Json reply = sendCode(state, fields, false);
    if (reply["successCount"] == "1") reply["sellerInfoList"] = Json::array();
    return reply;
  }
  if (method == "tarka.user.velmo.verify") return checkCode(state, fields, {{"sellerInfoList", Json::array()}});
  if (method == "tarka.user.velmo.setpw.update") return success({{"sellerInfoList", Json::array()}});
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
    if (auto reply = answerProfile(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerFriends(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerChatFiles(state, request, method)) return replyJson(response, *reply);
    if (auto reply = answerRooms(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerChatLog(state, request, method, fields)) return replyJson(response, *reply);
    if (auto reply = answerHotChats(state, method, fields)) return replyJson(response, *reply);
    replyJson(response, answer(state, method, fields));
  });
}

}  // namespace devserver
