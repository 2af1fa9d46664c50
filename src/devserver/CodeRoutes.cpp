// The verification codes of the development server and what they allow: a code asked and answered, by the app's
// screens (configured router requests) or by the account service's own calls, and the registration and new password
// that an accepted code allows. A code goes to the phone alone, as a text message, and these flows are the phone's
// alone: without a code fixed for a run (DevServer::setCodeFlowsOpen), a request of any other client is refused
// before it touches a code, so that it neither sends, spends, displaces nor takes one, nor the step a code accepted.
#include <openssl/crypto.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "platform/net/PhoneMark.h"

namespace devserver {

using platform::Json;

Client clientOf(const ServerState& state, const httplib::Request& request) {
  const std::string& mark = state.phoneMark;
  if (mark.empty()) return Client::Elsewhere;
  // The field once: of two, a reader along the way might take either, and the phone never sends more than one.
  if (request.headers.count(platform::net::PhoneMark::kHeader) != 1) return Client::Elsewhere;
  const auto given = request.headers.find(platform::net::PhoneMark::kHeader);
  if (given->second.size() != mark.size()) return Client::Elsewhere;
  return CRYPTO_memcmp(given->second.data(), mark.data(), mark.size()) == 0 ? Client::Phone : Client::Elsewhere;
}

bool mayUseCodeFlows(const ServerState& state, const httplib::Request& request) {
  return state.codeFlowsOpen || clientOf(state, request) == Client::Phone;
}

bool isCodeFlow(std::string_view method) {
  static constexpr std::string_view kMethods[] = {"tarka.velmo.sms.code.send",      "tarka.velmo.sms.code.validate",
                                                  "tarka.velmo.user.register",      "tarka.velmo.user.password.reset",
                                                  "tarka.user.velmo.usercode.find", "tarka.user.velmo.verify",
                                                  "tarka.user.velmo.setpw.update"};
  return std::find(std::begin(kMethods), std::end(kMethods), method) != std::end(kMethods);
}

namespace {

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
  return routerSuccess({{"msg", byVoice ? "语音验证码已发送" : "验证码已发送"}});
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
  return routerSuccess(accepted);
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
Json registerAccount(ServerState& state, const Json& fields, Client client) {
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
  auto hash = hashPassword(state, password, client);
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
  return routerSuccess({{"token", *token}, {"userId", userId}});
}

// A new password after an accepted code of type 2, kept for later runs.
Json resetPassword(ServerState& state, const Json& fields, Client client) {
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
  auto hash = hashPassword(state, password, client);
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
    return routerSuccess({{"msg", "密码已重置"}});
  }
  return routerFailure("PHONE_UNKNOWN", "该手机号尚未注册");
}

}  // namespace

std::optional<Json> answerCodeFlows(ServerState& state, const httplib::Request& request, const std::string& method,
                                    const Json& fields) {
  if (method == "tarka.velmo.sms.code.send") return sendCode(state, fields, true);
  if (method == "tarka.velmo.sms.code.validate") return checkCode(state, fields, {{"msg", "验证成功"}});
  if (method == "tarka.velmo.user.register") return registerAccount(state, fields, clientOf(state, request));
  if (method == "tarka.velmo.user.password.reset") return resetPassword(state, fields, clientOf(state, request));
  // The account service's own calls for a code and a new password: the same codes, the same bounds, the same proof.
  if (method == "tarka.user.velmo.usercode.find") {
    Json reply = sendCode(state, fields, false);
    if (reply["successCount"] == "1") reply["sellerInfoList"] = Json::array();
    return reply;
  }
  if (method == "tarka.user.velmo.verify") return checkCode(state, fields, {{"sellerInfoList", Json::array()}});
  if (method == "tarka.user.velmo.setpw.update") {
    Json reply = resetPassword(state, fields, clientOf(state, request));
    if (reply["successCount"] == "1") reply = routerSuccess({{"sellerInfoList", Json::array()}});
    return reply;
  }
  return std::nullopt;
}

}  // namespace devserver
