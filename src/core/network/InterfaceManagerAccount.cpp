// The account, points and laptop portal calls of the facade.
#include <utility>

#include "core/network/GetOrderModel.h"
#include "core/network/IntegralModel.h"
#include "core/network/InterfaceManager.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/SessionReplyModels.h"
#include "core/network/WebService.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"

using platform::Json;

namespace {

// Registration, login, the verification code and the new password are sent from a button a person pressed
// and is waiting on.
constexpr WebService::Priority kPersonStarted = WebService::Priority::UserInitiated;

}  // namespace

// Two values shape the request besides the body. A parameter that is not a JSON object is replaced
// by an empty object, so the upload always carries an object. The file at filePath goes out under
// the form name "logo".
void InterfaceManager::userRegistrationWithParameter(const Json& parameter, const std::string& filePath,
                                                     const std::string& /*fileName*/, bool /*codeType*/,
                                                     Completion completion) {
  // The caller's completion becomes the success and failure handlers that the upload takes, each
  // tied to one of the two status texts. Both are moved into the request, so completion must not
  // be used after this line.
  auto [success, failure] = appServerRule(std::move(completion), "完善资料成功", "完善资料失败");
  // Read in the router envelope: its error count is what tells a refusal from a success.
  WebService::startRequestForUpload(
      "tarka.user.velmo.update", false, parameter.is_object() ? parameter : Json::object(), filePath, "logo",
      &JavaBasicRespondModel::classInfo(), std::move(success), std::move(failure), kPersonStarted);
}

// The login body holds phone and password as given, plus two values read from the shared settings.
// The reply is parsed as a TokenInfoModel.
void InterfaceManager::userLoginWith(const std::string& phone, const std::string& password, Completion completion) {
  auto& settings = platform::Settings::shared();
  Json body = Json::object();
  body["phone"] = phone;
  body["password"] = password;
  // The app key is read from the settings on every call, so a changed setting applies from the
  // next login.
  body["appKey"] = settings.value("API_APP_KEY");
  // The login protocol asks for the configured-request secret; it travels only in this body.
  body["secretKey"] = settings.value("REQUEST_SIGNING_SECRET");
  sendAppServer(apiRoot() + "/" + "tarka.velmo.user.login", body, &TokenInfoModel::classInfo(), false, false,
                "用户登录成功", "用户登录失败", std::move(completion), kPersonStarted);
}

// The type goes into the body as a JSON number, while the three other fields go in as strings.
void InterfaceManager::userGetIntegralWith(const std::string& relatedId, long type, const std::string& remark,
                                           const std::string& platform, Completion completion) {
  Json body = Json::object();
  body["relatedid"] = relatedId;
  body["type"] = type;
  body["remark"] = remark;
  body["platform"] = platform;
  // A point the server could not keep is refused in its own words, which the person is shown.
  auto [success, failure] = appServerRule(std::move(completion), "用户获取成功", "用户获取墨币失败", true);
  // Unlike the person-started calls in this file, this one goes under apiBase rather than apiRoot
  // and runs at background priority.
  WebService::startRequestUrl(apiBase() + "/" + "integral", body, &ShareIntergralModel::classInfo(), false, true,
                              std::move(success), std::move(failure), WebService::Priority::Background);
}

// The country code is not placed in the body; only the phone and the code type are sent.
void InterfaceManager::userSendVerifycode(const std::string& phone, const std::string& /*countrycode*/, bool codeType,
                                          Completion completion) {
  Json body = Json::object();
  body["userPhone"] = phone;
  // The type is sent as text: true gives "1" and false gives "2".
  body["type"] = codeType ? "1" : "2";
  sendRouter("tarka.user.velmo.usercode.find", body, &GetOrderListModel::classInfo(), "短信验证码发送成功",
             "短信验证码发送失败", std::move(completion), kPersonStarted);
}

// This uses the same true "1" / false "2" mapping as userSendVerifycode. The caller should pass
// the same flag it used when it asked for the code.
void InterfaceManager::verifyCodeWith(const std::string& phone, const std::string& authcode, bool type,
                                      Completion completion) {
  Json body = Json::object();
  body["userPhone"] = phone;
  body["code"] = authcode;
  body["type"] = type ? "1" : "2";
  sendRouter("tarka.user.velmo.verify", body, &GetOrderListModel::classInfo(), "校验验证码成功", "校验验证码失败",
             std::move(completion), kPersonStarted);
}

// Only the phone and the new password are sent. Any earlier verifyCodeWith step is the caller's to
// order before this call.
void InterfaceManager::updatePassword(const std::string& phone, const std::string& newPassword, bool /*codeType*/,
                                      Completion completion) {
  Json body = Json::object();
  body["userPhone"] = phone;
  body["newPass"] = newPassword;
  sendRouter("tarka.user.velmo.setpw.update", body, &GetOrderListModel::classInfo(), "重置密码成功", "重置密码失败",
             std::move(completion), kPersonStarted);
}

// The paging values travel in the query string and the body stays empty. The caller's keys are
// spelled differently, pageIndex against pagesize, and the map must hold exactly those spellings.
// The two values are also joined in that order, pageindex first and then pagesize.
void InterfaceManager::userIntegrallistWith(const Json& parameters, Completion completion) {
  const std::string url = apiBase() + "/" + actionPiece("integrallist") + "integrallist" +
                          "?pageindex=" + parameterText(parameters, "pageIndex") +
                          "&pagesize=" + parameterText(parameters, "pagesize");
  sendAppServer(url, Json::object(), &IntegralListModel::classInfo(), false, true, "获取墨币列表成功",
                "获取墨币列表失败", std::move(completion));
}

void InterfaceManager::userIntegralcommoditylistCompletion(Completion completion) {
  // The text from actionPiece and the fixed segment are joined with a slash between them. No
  // caller input is sent.
  const std::string url = apiBase() + "/" + actionPiece("integralcommoditylist") + "/" + "integralcommoditylist";
  sendAppServer(url, Json::object(), &ScorecommodityModel::classInfo(), false, true, "获取墨币兑换列表成功",
                "获取墨币兑换列表失败", std::move(completion));
}

// The body begins with clientFields and then gets the two keys added on top.
void InterfaceManager::notebookRegistrationID(const Json& parameters, Completion completion) {
  Json body = clientFields();
  // The ID is read from user defaults under the key "registrionID", spelled as it stands. When
  // that key is absent, an empty string is sent rather than the call being skipped.
  body["registrationid"] = platform::UserDefaults::standard().stringForKey("registrionID").value_or("");
  body["AuthCode"] = parameterText(parameters, "AuthCode");
  sendAppServer(urlConfig(actionAddress("pcauth")), body, &RegistrationIDAndExitModel::classInfo(), true, false,
                "笔记本注册成功", "笔记本注册失败", std::move(completion));
}

// The registration ID sent here comes from the caller's "registrationid" entry, not from user
// defaults as in notebookRegistrationID. ucode, MAC and WIFIID always go out blank.
void InterfaceManager::notebookAuthorizedCertification(const Json& parameters, Completion completion) {
  Json body = clientFields();
  body["ucode"] = "";
  Json connect = Json::object();
  connect["RegistrationID"] = parameterText(parameters, "registrationid");
  connect["MAC"] = "";
  connect["WIFIID"] = "";
  // connect is moved into the body and is not touched after this point.
  body["connectinfo"] = std::move(connect);
  sendAppServer(urlConfig(actionAddress("ping")), body, &RegistrationIDAndExitModel::classInfo(), true, false,
                "笔记本认证成功", "笔记本认证失败", std::move(completion));
}
