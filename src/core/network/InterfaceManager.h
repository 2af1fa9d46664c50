#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/network/ResultModel.h"
#include "core/network/WebService.h"
#include "platform/json/JsonFwd.h"

// The one facade through which screens and services talk to the servers. It holds nothing between calls:
// each call reads the device identifier, the router address, the located place and the user defaults
// afresh, sends one request and calls its completion once. Calls may be made from any thread; completions run
// on the main thread, except a refusal for lack of network, which arrives at once on the calling thread.
class InterfaceManager {
 public:
  // success, the message for the user (none when the server gave none), the reply (empty for none).
  using Completion = std::function<void(bool success, std::optional<std::string> message, ReplyObject reply)>;

  // The no-network text that a refused call hands its completion.
  static constexpr const char* kNoNetworkText = "网络不可用,请检查网络设置";

  // --- Address forms and helpers. Any thread.
  // The app server's address with no path.
  static std::string apiRoot();
  // apiRoot() followed by "/app".
  static std::string apiBase();
  // The API base, "/", the action word and its path piece from the action table (empty when it has none).
  static std::string actionAddress(std::string_view word);
  // The address followed by "?iosuuid=" and the device identifier, nothing escaped.
  static std::string urlConfig(std::string_view url);
  // The address with "key=value" pairs of an object appended in its order, joined by "&", nothing escaped.
  static std::string getUrlWithBaseUrl(std::string_view url, const platform::Json& parameters);
  static std::string documentFilePath(std::string_view name);
  // `ukey`, `key` and `ucode`: the client key, its Base64 form and the device identifier.
  static platform::Json clientFields();

  // --- The device's session with the app server and the app.
  static void getAppsListWithParameters(const platform::Json& parameters, Completion completion);
  static void getRecommendAppsCategoriesCompletion(Completion completion);
  static void updateDeviceTokenCompletion(Completion completion);
  static void appRegistrationIDCompletion(Completion completion);
  // The heartbeat.
  static void appAuthorizedCertificationCompletion(Completion completion);
  static void appExitWithCompletion(Completion completion);
  static void getAppConfigCompletion(Completion completion);
  static void getWiFiListCompletion(Completion completion);
  // Opens the binding-check page of the configuration for this device; the answer is not read.
  static void getPingBaidu();
  // Looks the city up by the device's public address. A found city goes into the location model; the
  // completion is called only when the lookup fails.
  static void getCityCompletion(Completion completion);
  static void getPriorityWiFiList(Completion completion);

  // --- Account, points and laptop portal.
  static void userRegistrationWithParameter(const platform::Json& parameter, const std::string& filePath,
                                            const std::string& fileName, bool codeType, Completion completion);
  static void userLoginWith(const std::string& phone, const std::string& password, Completion completion);
  static void userGetIntegralWith(const std::string& relatedId, long type, const std::string& remark,
                                  const std::string& platform, Completion completion);
  static void userSendVerifycode(const std::string& phone, const std::string& countrycode, bool codeType,
                                 Completion completion);
  static void verifyCodeWith(const std::string& phone, const std::string& authcode, bool type, Completion completion);
  static void updatePassword(const std::string& phone, const std::string& newPassword, bool codeType,
                             Completion completion);
  // `pageIndex` and `pagesize` of the parameters page the history.
  static void userIntegrallistWith(const platform::Json& parameters, Completion completion);
  static void userIntegralcommoditylistCompletion(Completion completion);
  // `AuthCode` of the parameters is the laptop's authorisation code.
  static void notebookRegistrationID(const platform::Json& parameters, Completion completion);
  // `registrationid` of the parameters is the laptop's registration.
  static void notebookAuthorizedCertification(const platform::Json& parameters, Completion completion);

  // --- Completion rules shared by the facade's calls.
  // The transport callbacks of the app-server completion rule for one call.
  static std::pair<WebService::Success, WebService::Failure> appServerRule(Completion completion,
                                                                           std::string successText,
                                                                           std::string failureText);
  // An app-server call with its fixed texts: code 0 gives (YES, success text, reply); another code gives
  // (NO, the server's message, reply); the no-network refusal gives (NO, its text); any other failure gives
  // (NO, failure text).
  static void sendAppServer(const std::string& url, const platform::Json& body, const platform::ModelClass* replyClass,
                            bool json, bool bearer, std::string successText, std::string failureText,
                            Completion completion);
  // A signed router call with the app-server completion rule.
  static void sendRouter(const std::string& method, const platform::Json& body, const platform::ModelClass* replyClass,
                         std::string successText, std::string failureText, Completion completion);

  InterfaceManager() = delete;
};
