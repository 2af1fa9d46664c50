/*
 * Implements the static server facade. Each call builds its address from the configured server
 * root and the action table. It fills a JSON body from the device identifier, client key, location
 * and push registration, all read at call time. It then hands the request to WebService, a bare
 * HTTP client or the configured-request wrapper. Shared completion rules turn the transport's
 * success and failure callbacks into one (flag, message, reply) call: appServerRule for app-server
 * and signed router calls, sendRouterReplying's own rule, and sendConfigured for configured
 * requests.
 */
#include "core/network/InterfaceManager.h"

#include <memory>
#include <utility>

#include "core/network/ConfigModel.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/IpTaobaoModel.h"
#include "core/network/PriorityListModel.h"
#include "core/network/RequestSignature.h"
#include "core/network/ServerAction.h"
#include "core/network/SessionReplyModels.h"
#include "core/network/WebService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonBaseModel.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/UrlEscape.h"
#include "platform/push/PushInstallation.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"
#include "platform/text/Base64.h"
#include "platform/text/NumberText.h"

using platform::Json;
namespace net = platform::net;

namespace {

std::string withoutTrailingSlash(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// Empty text while the defaults hold no registration, so request bodies still carry a string.
std::string registrationId() { return platform::UserDefaults::standard().stringForKey("registrionID").value_or(""); }

// Empty text until the push installation has a device token.
std::string pushId() { return platform::push::PushInstallation::currentInstallation().deviceToken().value_or(""); }

// A located coordinate as it goes into a JSON body: the number, or the empty text before any is known.
Json coordinateValue(const std::optional<double>& degrees) { return degrees ? Json(*degrees) : Json(""); }

// The console text of a reply: a record by its class, a plain value as JSON.
std::string describeReply(const ReplyObject& reply) {
  // A record logs only its class name in angle brackets, such as "<ConfigModel>"; a reply with
  // neither a record nor a value logs "(null)".
  if (reply.isModel()) return "<" + reply.model()->modelClass().name() + ">";
  if (reply.value().has_value()) return platform::dumpJson(*reply.value());
  return "(null)";
}

// Replies of requests nobody reads still need a client that lives until they end.
void sendAndForget(net::HttpRequest request, std::function<void(net::HttpResult)> handler) {
  // The completion captures the shared pointer, which keeps the client alive after this function
  // returns. The raw pointer is taken first because the capture moves `client` out before send is
  // called.
  auto client = std::make_shared<net::HttpClient>();
  auto* raw = client.get();
  raw->send(std::move(request),
            [client = std::move(client), handler = std::move(handler)](net::HttpResult result) mutable {
              handler(std::move(result));
              // The client must not be destroyed inside its own completion; let it go on the next turn of the loop.
              platform::Process::current().mainLoop().post([client = std::move(client)] {});
            });
}

}  // namespace

std::string InterfaceManager::apiRoot() {
  return withoutTrailingSlash(platform::Settings::shared().value("APP_SERVER_BASE_URL"));
}

std::string InterfaceManager::apiBase() { return apiRoot() + "/app"; }

// A word missing from the action table gives empty text, so the address ends at the word.
std::string InterfaceManager::actionPiece(std::string_view word) {
  return ServerAction::shareInstant().objectForKey(word).value_or("");
}

std::string InterfaceManager::actionAddress(std::string_view word) {
  // Example: word "config" with table piece P gives apiRoot + "/app/config" + P; the piece is
  // appended with no separator of its own.
  return apiBase() + "/" + std::string(word) + actionPiece(word);
}

// Empty for a non-object, a missing key or a JSON null; any other value is rendered by
// request_signature::valueText.
std::string InterfaceManager::parameterText(const Json& parameters, const char* key) {
  if (!parameters.is_object()) return "";
  auto it = parameters.find(key);
  if (it == parameters.end() || it->is_null()) return "";
  return request_signature::valueText(*it);
}

std::string InterfaceManager::urlConfig(std::string_view url) {
  return std::string(url) + "?iosuuid=" + DeviceUDID::UDID();
}

std::string InterfaceManager::getUrlWithBaseUrl(std::string_view url, const Json& parameters) {
  std::string address(url);
  if (!parameters.is_object()) return address;
  // Example: {"a":1,"b":"x"} appended to "u" gives "ua=1&b=x". No "?" is inserted, and pairs
  // follow the object's iteration order.
  bool first = true;
  for (const auto& [key, value] : parameters.items()) {
    if (!first) address += '&';
    first = false;
    address += key + "=" + request_signature::valueText(value);
  }
  return address;
}

std::string InterfaceManager::documentFilePath(std::string_view name) {
  // Joins the name onto the documents directory; the file need not exist.
  return (platform::fs::documentsDirectory() / std::string(name)).string();
}

Json InterfaceManager::clientFields() {
  // `key` is the Base64 text of the same client key, so each body carries both forms next to the
  // device identifier.
  const std::string clientKey = platform::Settings::shared().value("PORTAL_CLIENT_KEY");
  Json fields = Json::object();
  fields["ukey"] = clientKey;
  fields["key"] = platform::base64::encode(clientKey);
  fields["ucode"] = DeviceUDID::UDID();
  return fields;
}

namespace {

// A server's refusal in words of its own (a plain-text body, as the development server's "服务器未能保存，请稍后再试"
// for what its disk refused): short, well-formed UTF-8 without control characters; empty for anything else, for
// which the call's own failure text stands.
std::string serverWords(const WebError& error) {
  // Example: a 20-byte plain-text UTF-8 sentence is returned as it is, while a 400-byte body, an
  // HTML body or one holding a tab gives empty text.
  constexpr size_t kLongestWords = 300;
  // Only a plain-text reply body is quoted; a missing reply or any other type leaves the fixed
  // failure text in force.
  if (!error.reply || error.reply->mimeType() != "text/plain") return {};
  const std::string& body = error.reply->body;
  if (body.empty() || body.size() > kLongestWords) return {};
  for (size_t at = 0; at < body.size();) {
    const auto lead = static_cast<unsigned char>(body[at]);
    // The byte length comes from the lead byte's top bits: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3,
    // 11110xxx 4. A stray continuation byte gives 0 and rejects the body. Example: "é" is C3 A9;
    // C3>>5 is 6, so the length is 2, and A9&C0 is 80.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // Rejects a sequence cut off at the end, plus ASCII control characters and DEL. Multi-byte
    // leads are at least 0xC0, so the control test only affects single bytes.
    if (length == 0 || at + length > body.size() || lead < 0x20 || lead == 0x7F) return {};
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(body[at + i]) & 0xC0) != 0x80) return {};
    }
    at += length;
  }
  return body;
}

}  // namespace

std::pair<WebService::Success, WebService::Failure> InterfaceManager::appServerRule(Completion completion,
                                                                                    std::string successText,
                                                                                    std::string failureText,
                                                                                    bool quoteServer) {
  // Both callbacks share one completion object, which lives as long as either callback does.
  auto shared = std::make_shared<Completion>(std::move(completion));
  WebService::Success success = [shared, successText = std::move(successText)](const HttpOperation&,
                                                                               ResultModel result) {
    // A delivered reply with a nonzero code still counts as a failure: the flag is false and the
    // text is the server's message, but the reply is passed on.
    if (result.code != 0) {
      (*shared)(false, result.message, std::move(result.response));
    } else {
      (*shared)(true, successText, std::move(result.response));
    }
  };
  WebService::Failure failure = [shared, failureText = std::move(failureText), quoteServer](const HttpOperation*,
                                                                                            const WebError& error) {
    // The no-network refusal reports the text carried in the error's domain, and server words
    // never replace it.
    if (error.code == WebService::kNoNetworkCode) return (*shared)(false, error.domain, ReplyObject());
    // Server words are looked for only when quoteServer is set; otherwise, or when serverWords
    // gives empty text, failureText is reported.
    const std::string said = quoteServer ? serverWords(error) : std::string();
    (*shared)(false, said.empty() ? failureText : said, ReplyObject());
  };
  return {std::move(success), std::move(failure)};
}

void InterfaceManager::sendAppServer(const std::string& url, const Json& body, const platform::ModelClass* replyClass,
                                     bool json, bool bearer, std::string successText, std::string failureText,
                                     Completion completion, WebService::Priority priority) {
  // Leaves quoteServer at its default, so a failure reports failureText or the no-network text.
  auto [success, failure] = appServerRule(std::move(completion), std::move(successText), std::move(failureText));
  WebService::startRequestUrl(url, body, replyClass, json, bearer, std::move(success), std::move(failure), priority);
}

void InterfaceManager::sendRouter(const std::string& method, const Json& body, const platform::ModelClass* replyClass,
                                  std::string successText, std::string failureText, Completion completion,
                                  WebService::Priority priority) {
  auto [success, failure] = appServerRule(std::move(completion), std::move(successText), std::move(failureText));
  // Same rule as sendAppServer, but the request is addressed by router method name instead of a
  // URL.
  WebService::startRequest(method, false, body, replyClass, std::move(success), std::move(failure), priority);
}

void InterfaceManager::sendRouterReplying(const std::string& method, const Json& body,
                                          const platform::ModelClass* replyClass, std::string failureText,
                                          Completion completion, bool logReply) {
  auto shared = std::make_shared<Completion>(std::move(completion));
  // Unlike appServerRule, success reports code == 0 as the flag with the server's own message
  // (none when empty). The failure callback ignores the error, so even the no-network refusal
  // reports failureText. No priority is passed.
  WebService::startRequest(
      method, false, body, replyClass,
      [shared, logReply](const HttpOperation&, ResultModel result) {
        if (logReply) platform::consoleLog("%s", describeReply(result.response).c_str());
        std::optional<std::string> message;
        if (!result.message.empty()) message = result.message;
        (*shared)(result.code == 0, std::move(message), std::move(result.response));
      },
      [shared, failureText = std::move(failureText)](const HttpOperation*, const WebError&) {
        (*shared)(false, failureText, ReplyObject());
      });
}

void InterfaceManager::sendConfigured(const Json& parameters, std::string_view requestType, Completion completion,
                                      FailureReply onFailure) {
  HttpServiceWrapper::instance().sendBlockRequest(
      parameters, requestType,
      [completion = std::move(completion), onFailure](bool success, const ResultModel& result) {
        // The reply survives a failure only under FailureReply::Passed. Example: success false
        // with Dropped gives an empty ReplyObject, while success true passes result.response
        // either way.
        ReplyObject reply = success || onFailure == FailureReply::Passed ? result.response : ReplyObject();
        completion(success, result.message, std::move(reply));
      });
}

InterfaceManager::PlaceTexts InterfaceManager::placeTexts() {
  // A missing coordinate is formatted as 0, and the city is passed as the location manager holds
  // it.
  const LocationModel place = BaiduLocationManager::instance().currentPlace();
  return {platform::number_text::decimalText(place.longitude.value_or(0)),
          platform::number_text::decimalText(place.latitude.value_or(0)), place.city};
}

void InterfaceManager::getAppsListWithParameters(const Json& parameters, Completion completion) {
  // A non-object argument is replaced by an empty object, so the device and place fields below can
  // always be set.
  Json query = parameters.is_object() ? parameters : Json::object();
  const LocationModel place = BaiduLocationManager::instance().currentPlace();
  query["iosuuid"] = DeviceUDID::UDID();
  query["wifiid"] = DeviceHelper::currentWifiSSID();
  // Coordinates are added only once they are known; the heartbeat instead sends empty text in
  // their place.
  if (place.longitude) query["longitude"] = platform::number_text::decimalText(*place.longitude);
  if (place.latitude) query["latitude"] = platform::number_text::decimalText(*place.latitude);
  query["city"] = place.city;
  // The address keeps its reserved characters, so a value holding "&" or "=" splits its pair; only
  // characters that may not stand in an address (spaces, "%", non-ASCII city names) are escaped.
  static const std::string kKept = std::string(net::kUnreservedPunctuation) + std::string(net::kReservedPunctuation);
  const std::string url = net::percentEscape(getUrlWithBaseUrl(actionAddress("articles"), query), kKept);
  sendAppServer(url, clientFields(), &platform::JsonBaseModel::classInfo(), true, false, "获取周边商户信息成功",
                "获取周边商户信息失败", std::move(completion));
}

void InterfaceManager::getRecommendAppsCategoriesCompletion(Completion completion) {
  sendAppServer(urlConfig(actionAddress("categories")), clientFields(), &platform::JsonBaseModel::classInfo(), true,
                false, "获取应用列表成功", "获取应用列表失败", std::move(completion));
}

void InterfaceManager::updateDeviceTokenCompletion(Completion completion) {
  Json body = clientFields();
  // Sends both the stored registration and the push token; either is empty text while still
  // unknown.
  body["registrationid"] = registrationId();
  body["pushid"] = pushId();
  sendAppServer(actionAddress("pushregister"), body, &platform::JsonBaseModel::classInfo(), true, false,
                "上传deviceToken成功", "上传deviceToken失败", std::move(completion));
}

void InterfaceManager::appRegistrationIDCompletion(Completion completion) {
  // Both DeviceID and MAC carry the device identifier.
  const std::string device = DeviceUDID::UDID();
  Json info = Json::object();
  info["DeviceID"] = device;
  info["MAC"] = device;
  info["OSType"] = "IOS";
  info["OSVersion"] = DeviceHelper::getCurrentIOSVersion();
  info["AppVersion"] = DeviceHelper::getAppVersion();
  info["DeviceBrand"] = "apple";
  info["DeviceType"] = DeviceHelper::modelName();
  info["ScreenResolution"] = DeviceHelper::getScreenResolution();
  info["ScreenSize"] = DeviceHelper::getScreenSize();
  Json body = clientFields();
  body["pushid"] = pushId();
  body["deviceinfo"] = std::move(info);
  sendAppServer(urlConfig(actionAddress("register")), body, &RegistrationIDAndExitModel::classInfo(), true, false,
                "注册成功", "注册失败", std::move(completion));
}

void InterfaceManager::appAuthorizedCertificationCompletion(Completion completion) {
  const LocationModel place = BaiduLocationManager::instance().currentPlace();
  Json connect = Json::object();
  connect["RegistrationID"] = registrationId();
  connect["MAC"] = DeviceUDID::UDID();
  connect["WIFIID"] = DeviceHelper::currentWifiSSID();
  // Before a fix, each coordinate goes as empty text; after one, as a JSON number.
  connect["longitude"] = coordinateValue(place.longitude);
  connect["latitude"] = coordinateValue(place.latitude);
  connect["city"] = place.city;
  Json body = clientFields();
  body["connectinfo"] = std::move(connect);
  sendAppServer(urlConfig(actionAddress("ping")), body, &RegistrationIDAndExitModel::classInfo(), true, false,
                "认证成功", "认证失败", std::move(completion));
}

// Carries the heartbeat's identifiers but no coordinates or city, and goes to the articles action
// address.
void InterfaceManager::appExitWithCompletion(Completion completion) {
  Json connect = Json::object();
  connect["RegistrationID"] = registrationId();
  connect["MAC"] = DeviceUDID::UDID();
  connect["WIFIID"] = DeviceHelper::currentWifiSSID();
  Json body = clientFields();
  body["connectinfo"] = std::move(connect);
  sendAppServer(urlConfig(actionAddress("articles")), body, &RegistrationIDAndExitModel::classInfo(), true, false,
                "退出成功", "退出失败", std::move(completion));
}

void InterfaceManager::getAppConfigCompletion(Completion completion) {
  sendAppServer(urlConfig(actionAddress("config")), clientFields(), &ConfigModel::classInfo(), true, false,
                "获取配置信息成功", "获取配置信息失败", std::move(completion));
}

void InterfaceManager::getWiFiListCompletion(Completion completion) {
  sendAppServer(urlConfig(actionAddress("hotspotlist")), clientFields(), &platform::JsonBaseModel::classInfo(), true,
                false, "获取WiFi列表成功", "获取WiFi列表失败", std::move(completion));
}

void InterfaceManager::getPriorityWiFiList(Completion completion) {
  Json body = clientFields();
  // maclist is a one-element array holding the current Wi-Fi SSID.
  body["maclist"] = Json::array({DeviceHelper::currentWifiSSID()});
  sendAppServer(urlConfig(actionAddress("prioritylist")), body, &PriorityListModel::classInfo(), true, false,
                "获取WiFi推荐列表成功", "获取WiFi推荐列表失败", std::move(completion));
}

void InterfaceManager::getPingBaidu() {
  const auto config = UserManager::instance().configModel();
  // Without a page there is nothing to open.
  if (!config || !config->redirectpage || config->redirectpage->empty()) return;
  // A GET whose result is discarded, sent to the configured page with the device identifier
  // appended.
  sendAndForget(net::HttpRequest(net::HttpMethod::Get, urlConfig(*config->redirectpage)), [](net::HttpResult) {});
}

void InterfaceManager::getCityCompletion(Completion completion) {
  // Built from settings on each call; no client fields or device identifiers go with this request.
  const std::string url =
      withoutTrailingSlash(platform::Settings::shared().value("IP_GEO_BASE_URL")) + "/service/getIpInfo.php?ip=myip";
  sendAndForget(
      net::HttpRequest(net::HttpMethod::Get, url), [completion = std::move(completion)](net::HttpResult result) {
        // Only a transport failure reaches the completion: no network gives the error's domain
        // text, and any other failure gives the fixed city failure text.
        if (!result) {
          const auto& error = result.error();
          completion(false, error.code == WebService::kNoNetworkCode ? error.domain : "获取城市失败", ReplyObject());
          return;
        }
        auto reply = IpTaobaoModel::fromText(result.reply().body);
        // Only a well-formed success names a city; anything else leaves the stored one as it is.
        if (!reply || platform::number_text::parseInteger(reply->code) != 0) return;
        // data must be an object holding a string "city"; a missing or non-string city ends here
        // without calling the completion.
        const Json* data = reply->data.get();
        if (!data || !data->is_object()) return;
        auto city = data->find("city");
        if (city == data->end() || !city->is_string()) return;
        // The found city goes to the location manager, and the completion is not called.
        BaiduLocationManager::instance().takeCityFromLookup(city->get<std::string>());
      });
}
