#include "core/network/HttpServiceWrapper.h"

#include <cctype>
#include <memory>

#include "core/network/Md5Encryptor.h"
#include "core/network/RequestSignature.h"
#include "core/network/RouterFields.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "platform/bundle/Bundle.h"
#include "platform/json/Json.h"
#include "platform/json/ModelRegistry.h"
#include "platform/net/CompoundReplyReader.h"
#include "platform/net/FormBody.h"
#include "platform/net/JsonReplyReader.h"
#include "platform/net/RawReplyReader.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"

using platform::Json;
namespace net = platform::net;

namespace {

// "$(NAME)" stands for the setting NAME, so that the table names no host.
std::string withSettings(std::string text) {
  for (size_t at = text.find("$("); at != std::string::npos; at = text.find("$(", at)) {
    const size_t end = text.find(')', at);
    if (end == std::string::npos) break;
    const std::string value = platform::Settings::shared().value(text.substr(at + 2, end - at - 2));
    text.replace(at, end - at + 1, value);
    at += value.size();
  }
  return text;
}

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// A query key or value: everything but the unreserved characters escaped, so no value can add or split a
// parameter.
std::string escapeComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// An address from the table: characters that may not stand in an address are escaped (spaces, non-ASCII,
// quotes, brackets and the like); reserved characters stay as they are.
std::string escapeAddress(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
  std::string out;
  for (unsigned char c : address) {
    if (std::isalnum(c) || kAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool headerFlag(const platform::PlistValue& headers, std::string_view key) {
  const platform::PlistValue* value = headers.find(key);
  if (!value) return false;
  if (auto b = value->asBool()) return *b;
  if (auto i = value->asInteger()) return *i != 0;
  return false;
}

// The reply type the entry declares under "content-type" in any letter case.
std::optional<std::string> declaredReplyType(const platform::PlistValue& headers) {
  for (const auto& entry : headers.entries()) {
    std::string key = entry.key;
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "content-type" && entry.value.asString()) return *entry.value.asString();
  }
  return std::nullopt;
}

std::shared_ptr<const net::HttpReplyReader> readerFor(const platform::PlistValue& headers) {
  const auto type = declaredReplyType(headers);
  if (type == "application/json") return std::make_shared<const net::RawReplyReader>();
  if (type == "text/html") {
    return std::make_shared<const net::CompoundReplyReader>(
        std::vector<std::shared_ptr<const net::HttpReplyReader>>{std::make_shared<const net::RawReplyReader>()});
  }
  return std::make_shared<const net::JsonReplyReader>(
      std::vector<std::string>{"application/json", "text/json", "text/javascript", "text/html", "text/plain"});
}

}  // namespace

HttpServiceWrapper& HttpServiceWrapper::instance() {
  return platform::Process::current().singleton<HttpServiceWrapper>();
}

HttpServiceWrapper::HttpServiceWrapper() {
  // A missing or damaged table leaves it empty: no request type then has an entry.
  auto table = platform::Bundle::main().propertyListResource("RequestConfig");
  if (table && table->isDictionary()) methodDict_ = std::move(*table);
}

void HttpServiceWrapper::setMethodDict(platform::PlistValue table) {
  methodDict_ = table.isDictionary() ? std::move(table) : platform::PlistValue::dictionary();
}

std::optional<RequestEntry> HttpServiceWrapper::entryFor(std::string_view requestType) const {
  const platform::PlistValue* raw = methodDict_.find(requestType);
  if (!raw || !raw->isDictionary()) return std::nullopt;
  RequestEntry entry;
  entry.baseURL = withSettings(raw->stringForKey("baseURL").value_or(""));
  entry.requestPath = raw->stringForKey("requestPath").value_or("");
  entry.methodType = raw->stringForKey("methodType").value_or("");
  for (auto& c : entry.methodType) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  entry.isJavaAPI = headerFlag(*raw, "isJavaAPI");
  entry.returnClass = raw->stringForKey("returnClass");
  if (const platform::PlistValue* headers = raw->find("requestHeaders"); headers && headers->isDictionary()) {
    entry.requestHeaders = *headers;
  }
  return entry;
}

std::string HttpServiceWrapper::md5WithParameters(const Json& parameters) const {
  return request_signature::sign(parameters, platform::Settings::shared().value("REQUEST_SIGNING_SECRET"));
}

std::string HttpServiceWrapper::hexWithParameterStr(std::string_view text) const { return Md5Encryptor::md5(text); }

std::string HttpServiceWrapper::authToken() const { return AppDataService::instance().token().value_or(""); }

Json HttpServiceWrapper::configParams(const Json& parameters, const std::string& method, bool needAuth) const {
  Json fields = parameters.is_object() ? parameters : Json::object();
  router_fields::addCommonFields(fields, method, std::nullopt);
  if (needAuth) fields["sessionKey"] = authToken();
  fields["sign"] = md5WithParameters(fields);
  return fields;
}

std::optional<ConfiguredRequest> HttpServiceWrapper::prepareRequest(std::string_view requestType,
                                                                    const Json& parameters) const {
  auto entry = entryFor(requestType);
  if (!entry) return std::nullopt;
  auto method = net::httpMethodNamed(entry->methodType);
  if (!method || *method == net::HttpMethod::Put) return std::nullopt;

  ConfiguredRequest prepared;
  prepared.requestType = std::string(requestType);
  prepared.isJavaAPI = entry->isJavaAPI;
  if (entry->returnClass) {
    if (entry->returnClass->empty()) {
      prepared.genericReplyClass = true;
    } else {
      prepared.replyClass = platform::ModelRegistry::shared().find(*entry->returnClass);
    }
  }

  const bool tokenFlag = headerFlag(entry->requestHeaders, "token");
  Json fields = parameters.is_object() ? parameters : Json::object();
  std::string address = escapeAddress(entry->isJavaAPI ? entry->baseURL : entry->baseURL + entry->requestPath);
  if (!entry->isJavaAPI) fields["v"] = DeviceHelper::getAppVersion();

  net::HttpRequest request(*method, std::string());
  if (*method == net::HttpMethod::Post) {
    if (entry->isJavaAPI) fields = configParams(fields, entry->requestPath, tokenFlag);
    net::FormBody form;
    for (const auto& [key, value] : fields.items()) form.add(key, request_signature::valueText(value));
    request.body = std::move(form);
  } else if (!fields.empty()) {
    std::string query;
    for (const auto& [key, value] : fields.items()) {
      if (!query.empty()) query += '&';
      query += escapeComponent(key) + "=" + escapeComponent(request_signature::valueText(value));
    }
    address += (address.find('?') == std::string::npos ? "?" : "&") + query;
  }
  request.url = std::move(address);
  if (tokenFlag) request.headers.set("Authorization", authToken());
  if (headerFlag(entry->requestHeaders, "ClientId")) {
    request.headers.set("ClientId", platform::Settings::shared().value("API_APP_KEY"));
  }
  request.replyReader = readerFor(entry->requestHeaders);
  prepared.request = std::move(request);
  return prepared;
}
