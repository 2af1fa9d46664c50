/*
 * Turns a request type into an HTTP call and turns its reply into a ResultModel. The bundle table
 * RequestConfig is loaded into methodDict_ at construction. entryFor reads an entry from it, and
 * formRequest builds the request: plain entries get a version field and have the path appended to
 * baseURL, while router entries post signed fields to baseURL. send hands the request to the
 * client. Replies are read either as the router envelope (routerResult) or as the
 * Code/Message/Data envelope (getResultWithString), and they reach callers through a completion or
 * the weak delegate. Uploads and downloads share the same client and result shape.
 */
#include "core/network/HttpServiceWrapper.h"

#include <cctype>
#include <memory>

#include "core/network/DoNetRespondModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/Md5Encryptor.h"
#include "core/network/RequestSignature.h"
#include "core/network/RouterFields.h"
#include "core/network/WebService.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/UUID.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/ModelRegistry.h"
#include "platform/net/CompoundReplyReader.h"
#include "platform/net/FormBody.h"
#include "platform/net/HttpErrorCodes.h"
#include "platform/net/JsonReplyReader.h"
#include "platform/net/MultipartBody.h"
#include "platform/net/PeerAddressPolicy.h"
#include "platform/net/RawReplyReader.h"
#include "platform/net/UrlEscape.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/text/Base64.h"
#include "platform/text/NumberText.h"
#include "platform/ui/ImageCodec.h"

using platform::Json;
namespace net = platform::net;

namespace {

// "$(NAME)" stands for the setting NAME, so that the table names no host.
std::string withSettings(std::string text) {
  for (size_t at = text.find("$("); at != std::string::npos; at = text.find("$(", at)) {
    const size_t end = text.find(')', at);
    // An unclosed "$(" ends the scan and is left in the text.
    if (end == std::string::npos) break;
    const std::string value = platform::Settings::shared().value(text.substr(at + 2, end - at - 2));
    text.replace(at, end - at + 1, value);
    at += value.size();
  }
  return text;
}

// A query key or value: everything but the unreserved characters escaped, so no value can add or split a
// parameter.
std::string escapeComponent(std::string_view text) { return net::percentEscape(text, net::kUnreservedPunctuation); }

// An address from the table: characters that may not stand in an address are escaped (spaces, non-ASCII,
// quotes, brackets and the like); reserved characters, and escapes already made, stay as they are.
std::string escapeAddress(std::string_view address) {
  // Reserved characters and '%' pass through, so an existing "%20" is not escaped again into
  // "%2520".
  static const std::string kKept =
      std::string(net::kUnreservedPunctuation) + std::string(net::kReservedPunctuation) + "%";
  return net::percentEscape(address, kKept);
}

// The value is read first as a boolean, then as an integer, where nonzero counts as set. A missing
// key, or a value that gives neither, is false.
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
    // Lower-casing lets "Content-Type" and "CONTENT-TYPE" both match. The first such key that has
    // a string value wins.
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "content-type" && entry.value.asString()) return *entry.value.asString();
  }
  return std::nullopt;
}

// An absent optional compares unequal to both strings, so an entry that declares no type falls
// through to the JSON reader with its five accepted types. "text/html" gets a compound reader that
// wraps only a raw reader.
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

HttpServiceWrapper::HttpServiceWrapper() : client_(std::make_unique<net::HttpClient>()) {
  // A missing or damaged table leaves it empty: no request type then has an entry.
  auto table = platform::Bundle::main().propertyListResource("RequestConfig");
  if (table && table->isDictionary()) methodDict_ = std::move(*table);
}

void HttpServiceWrapper::setMethodDict(platform::PlistValue table) {
  // A table that is not a dictionary becomes an empty one, so methodDict_ is always a dictionary.
  methodDict_ = table.isDictionary() ? std::move(table) : platform::PlistValue::dictionary();
}

std::optional<RequestEntry> HttpServiceWrapper::entryFor(std::string_view requestType) const {
  const platform::PlistValue* raw = methodDict_.find(requestType);
  if (!raw || !raw->isDictionary()) return std::nullopt;
  RequestEntry entry;
  // Settings are substituted on every lookup, so a setting changed at run time takes effect on the
  // next request. The method is upper-cased so that the table may write "post".
  entry.baseURL = withSettings(raw->stringForKey("baseURL").value_or(""));
  entry.requestPath = raw->stringForKey("requestPath").value_or("");
  entry.methodType = raw->stringForKey("methodType").value_or("");
  for (auto& c : entry.methodType) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  entry.isJavaAPI = headerFlag(*raw, "isJavaAPI");
  // Kept optional so that formRequest can tell an absent key (no reply class) from an empty name
  // (the generic base record).
  entry.returnClass = raw->stringForKey("returnClass");
  if (const platform::PlistValue* headers = raw->find("requestHeaders"); headers && headers->isDictionary()) {
    entry.requestHeaders = *headers;
  }
  return entry;
}

// Signs through request_signature::sign with the REQUEST_SIGNING_SECRET setting, which is read
// anew on each call.
std::string HttpServiceWrapper::md5WithParameters(const Json& parameters) const {
  return request_signature::sign(parameters, platform::Settings::shared().value("REQUEST_SIGNING_SECRET"));
}

std::string HttpServiceWrapper::hexWithParameterStr(std::string_view text) const { return Md5Encryptor::md5(text); }

std::string HttpServiceWrapper::authToken() const { return AppDataService::instance().token().value_or(""); }

// The common fields and sessionKey are added before sign is computed, so the signature covers
// them. Parameters that are not an object are replaced by an empty object.
Json HttpServiceWrapper::configParams(const Json& parameters, const std::string& method, bool needAuth) const {
  Json fields = parameters.is_object() ? parameters : Json::object();
  router_fields::addCommonFields(fields, method, std::nullopt);
  // With no stored token the key is still sent, holding the empty text.
  if (needAuth) fields["sessionKey"] = authToken();
  fields["sign"] = md5WithParameters(fields);
  return fields;
}

std::optional<ConfiguredRequest> HttpServiceWrapper::prepareRequest(std::string_view requestType,
                                                                    const Json& parameters) const {
  auto entry = entryFor(requestType);
  if (!entry) return std::nullopt;
  return formRequest(requestType, &*entry, parameters);
}

std::optional<ConfiguredRequest> HttpServiceWrapper::formRequest(std::string_view requestType,
                                                                 const RequestEntry* entry,
                                                                 const Json& parameters) const {
  auto method = net::httpMethodNamed(entry->methodType);
  // An unrecognised method name, or PUT, forms no request.
  if (!method || *method == net::HttpMethod::Put) return std::nullopt;

  ConfiguredRequest prepared;
  prepared.requestType = std::string(requestType);
  prepared.isJavaAPI = entry->isJavaAPI;
  // When a name is given, it is looked up in the registry. A name the registry does not know
  // leaves replyClass null; the generic flag is resolved later, in send.
  if (entry->returnClass) {
    if (entry->returnClass->empty()) {
      prepared.genericReplyClass = true;
    } else {
      prepared.replyClass = platform::ModelRegistry::shared().find(*entry->returnClass);
    }
  }

  const bool tokenFlag = headerFlag(entry->requestHeaders, "token");
  Json fields = parameters.is_object() ? parameters : Json::object();
  // Router entries post to baseURL alone, because requestPath travels inside the signed fields as
  // the method name. Escaping happens before any query is added, so the separately escaped query
  // is not touched again.
  std::string address = escapeAddress(entry->isJavaAPI ? entry->baseURL : entry->baseURL + entry->requestPath);
  // Only plain entries get "v", which overwrites any caller value of that name.
  if (!entry->isJavaAPI) fields["v"] = DeviceHelper::getAppVersion();

  net::HttpRequest request(*method, std::string());
  if (*method == net::HttpMethod::Post) {
    // Only router POSTs are signed here, with the token flag deciding whether sessionKey is added.
    // Each value becomes text through request_signature::valueText.
    if (entry->isJavaAPI) fields = configParams(fields, entry->requestPath, tokenFlag);
    net::FormBody form;
    for (const auto& [key, value] : fields.items()) form.add(key, request_signature::valueText(value));
    request.body = std::move(form);
  } else if (!fields.empty()) {
    // Keys and values are escaped one by one and joined with '&'. The query is attached with '?',
    // or with '&' when the address already has a query. Example: {"a":"x y"} on ".../list" gives
    // ".../list?a=x%20y". With no fields, no '?' is added.
    std::string query;
    for (const auto& [key, value] : fields.items()) {
      if (!query.empty()) query += '&';
      query += escapeComponent(key) + "=" + escapeComponent(request_signature::valueText(value));
    }
    address += (address.find('?') == std::string::npos ? "?" : "&") + query;
  }
  request.url = std::move(address);
  // An empty field would only tell the server that a token was expected; a call made without a stored token
  // sends none.
  if (const std::string token = authToken(); tokenFlag && !token.empty()) request.headers.set("Authorization", token);
  // From requestHeaders only the token and ClientId flags and the content-type declaration are
  // read; no other key becomes a request header.
  if (headerFlag(entry->requestHeaders, "ClientId")) {
    request.headers.set("ClientId", platform::Settings::shared().value("API_APP_KEY"));
  }
  request.replyReader = readerFor(entry->requestHeaders);
  prepared.request = std::move(request);
  return prepared;
}

namespace {

ResultModel failureResult(const net::HttpError& error, std::string_view requestType) {
  ResultModel result;
  result.code = static_cast<int32_t>(error.code);
  result.message = error.description;
  result.requestType = std::string(requestType);
  return result;
}

// A router reply that is neither the call's record nor a refusal: a failure, as the router transport reads it.
ResultModel unreadableRouterReply(std::string_view requestType) {
  ResultModel result;
  result.code = static_cast<int32_t>(WebService::kReadFaultCode);
  result.message = net::HttpError::make(net::http_error::kCannotParseResponse).description;
  result.requestType = std::string(requestType);
  return result;
}

// errorCount, parsed as an integer, becomes the code, so a count of "0" means success. The first
// error's description fills both message and msg; with no errors, both keep their previous values.
void fillFromEnvelope(ResultModel& result, const JavaBasicRespondModel& envelope) {
  result.code = platform::number_text::intValue(envelope.errorCount.value_or(""));
  if (!envelope.errInfoList.empty()) result.message = result.msg = envelope.errInfoList.front().errorDes;
}

// A router entry's reply: the call's record (with the envelope's code and message), or a refusal in the bare
// envelope, which comes without the record's fields. None when it is neither: a bare envelope that reports no
// error but lacks what the call asked for is no success.
std::optional<ResultModel> routerResult(std::string_view text, const platform::ModelClass* returnClass,
                                        std::string_view requestType) {
  ResultModel result;
  result.requestType = std::string(requestType);
  // The reply is first mapped as the call's own record. When the class derives from
  // JavaBasicRespondModel, its envelope part supplies the code and message; a record of any other
  // class leaves the code as ResultModel starts it.
  if (std::shared_ptr<platform::JsonModel> record = returnClass ? returnClass->mapText(text) : nullptr) {
    if (const auto* envelope = dynamic_cast<const JavaBasicRespondModel*>(record.get())) {
      fillFromEnvelope(result, *envelope);
    }
    result.response = ReplyObject(std::move(record));
    return result;
  }
  // Otherwise the text is tried as the bare envelope. Text that is not even the envelope gives
  // none, which callers turn into the read fault.
  auto bare = JavaBasicRespondModel::fromText(text);
  if (!bare) return std::nullopt;
  fillFromEnvelope(result, *bare);
  // An entry that names no reply class asks for nothing beyond the envelope.
  if (result.code != 0 || !returnClass) return result;
  // This is reached when a named class failed to map and errorCount is "0". Example: errorCount
  // "3" returns code 3 with the first error's text, but "0" with a named class returns none.
  return std::nullopt;
}

}  // namespace

ResultModel HttpServiceWrapper::getResultWithString(std::string_view text, const platform::ModelClass* returnClass,
                                                    std::string_view requestType, bool isJavaAPI) {
  if (isJavaAPI) return routerResult(text, returnClass, requestType).value_or(unreadableRouterReply(requestType));
  ResultModel result;
  result.requestType = std::string(requestType);
  auto envelope = DoNetRespondModel::fromText(text);
  // A text that is not the envelope gives a result with only requestType set and no response.
  if (!envelope) return result;
  if (envelope->Code) {
    const double code = *envelope->Code;
    // Codes outside int32 become -1, and the server's 200 becomes 0, the value callers test for.
    // Examples: 200.0 gives 0, 404.0 gives 404, 3e9 gives -1, and 2.7 gives 2 by truncation.
    result.code = code > 2147483647.0 || code < -2147483648.0 ? -1 : static_cast<int32_t>(code);
    if (result.code == 200) result.code = 0;
  }
  result.message = result.msg = envelope->Message.value_or("");
  if (envelope->Data) {
    const Json& data = *envelope->Data;
    // An object maps to the reply class when there is one; if the mapping fails or there is no
    // class, there is no response. Strings, numbers and arrays are kept as raw JSON, while null
    // and booleans are dropped.
    if (data.is_object()) {
      if (returnClass) {
        if (auto record = returnClass->map(data)) result.response = ReplyObject(std::move(record));
      }
    } else if (data.is_string() || data.is_number() || data.is_array()) {
      result.response = ReplyObject(platform::JsonAny(data));
    }
  }
  return result;
}

void HttpServiceWrapper::send(ConfiguredRequest prepared, Reported report) {
  // The generic flag means JavaBasicRespondModel for router entries and no class for plain ones.
  // Otherwise the registry's class is used, which may be null. The type, class and kind are
  // captured by value because prepared is moved into the client.
  const platform::ModelClass* cls =
      prepared.genericReplyClass ? &JavaBasicRespondModel::classInfo() : prepared.replyClass;
  if (prepared.genericReplyClass && !prepared.isJavaAPI) cls = nullptr;
  client_->send(std::move(prepared.request), [type = prepared.requestType, cls, java = prepared.isJavaAPI,
                                              report = std::move(report)](net::HttpResult outcome) {
    if (!outcome) {
      report(false, failureResult(outcome.error(), type));
      return;
    }
    // For router replies, transferred is false when neither the record nor the bare envelope could
    // be read. Plain replies always count as transferred, whatever their code.
    if (java) {
      auto read = routerResult(outcome.reply().body, cls, type);
      report(read.has_value(), read ? std::move(*read) : unreadableRouterReply(type));
      return;
    }
    report(true, getResultWithString(outcome.reply().body, cls, type, java));
  });
}

void HttpServiceWrapper::sendBlockRequest(const Json& parameters, std::string_view requestType, Completion completion,
                                          net::HttpPriority priority) {
  auto prepared = prepareRequest(requestType, parameters);
  if (!prepared) return;
  prepared->request.priority = priority;
  // The transferred flag is dropped and success is decided by code 0 alone, so a refusal that
  // arrived intact still reports false.
  send(std::move(*prepared), [completion = std::move(completion)](bool, const ResultModel& result) {
    if (completion) completion(result.code == 0, result);
  });
}

void HttpServiceWrapper::sendAsyncRequest(const Json& parameters, std::string_view requestType) {
  auto prepared = prepareRequest(requestType, parameters);
  if (!prepared) return;
  // The delegate is locked only when the reply arrives. A delegate that is gone by then, or that
  // implements neither interface for the outcome, hears nothing.
  send(std::move(*prepared), [this](bool transferred, const ResultModel& result) {
    auto receiver = delegate.lock();
    if (!receiver) return;
    // A reply goes to requestSucceed whatever its code; only a failed transfer or an unreadable router reply
    // goes to requestFailed.
    if (!transferred) {
      if (auto* failed = dynamic_cast<HttpServiceWrapperFailedDelegate*>(receiver.get())) failed->requestFailed(result);
    } else if (auto* succeeded = dynamic_cast<HttpServiceWrapperSucceedDelegate*>(receiver.get())) {
      succeeded->requestSucceed(result);
    }
  });
}

void HttpServiceWrapper::uploadFile(const std::string& fieldName, const std::string& filePath, const Json& parameters,
                                    std::string_view requestType, Completion completion) {
  auto entry = entryFor(requestType);
  auto contents = platform::fs::readFile(filePath);
  if (!entry || !contents) {
    // No address, or nothing to send: told at once rather than sent empty.
    ResultModel result;
    // A missing entry gives kInvalidRequest, and an unreadable file for an existing entry gives
    // kFileUnreadable. The completion is posted to the main queue, so it never runs inside this
    // call.
    result.code = static_cast<int32_t>(entry ? net::http_error::kFileUnreadable : net::http_error::kInvalidRequest);
    result.message = entry ? "The file could not be read." : "The request has no address.";
    result.requestType = std::string(requestType);
    if (completion) {
      platform::dispatch::main().async([completion = std::move(completion), result] { completion(false, result); });
    }
    return;
  }
  // An upload is always a POST, whatever the entry's method.
  entry->methodType = "POST";
  auto formed = formRequest(requestType, &*entry, parameters);
  // If formRequest still forms nothing, the upload returns without calling the completion.
  if (!formed) return;
  ConfiguredRequest prepared = std::move(*formed);
  net::MultipartBody multipart;
  // The forced POST makes formRequest leave a FormBody, which std::get relies on. Its fields,
  // including "v" or the signed router fields, become plain multipart fields.
  for (const auto& [key, value] : std::get<net::FormBody>(prepared.request.body).fields) multipart.addField(key, value);
  net::MultipartBody::File file;
  file.fieldName = fieldName;
  file.fileName = std::filesystem::path(filePath).filename().string();
  const bool image = filePath.ends_with("png") || filePath.ends_with("jpg");
  file.contentType = image ? "image/jpeg" : "audio/3gp";
  file.contents = std::move(*contents);
  multipart.addFile(std::move(file));
  prepared.request.body = std::move(multipart);
  prepared.request.headers.remove("Content-Type");
  prepared.request.replyReader = std::make_shared<const net::RawReplyReader>();
  send(std::move(prepared), [completion = std::move(completion)](bool, const ResultModel& result) {
    if (completion) completion(result.code == 0, result);
  });
}

HttpServiceWrapper::DownloadId HttpServiceWrapper::downloadFile(const std::string& localPath,
                                                                const std::string& remotePath, Completion completion,
                                                                size_t maxBytes) {
  // Copied into both the early refusal and the transfer callback; a null completion is skipped.
  auto finish = [completion](bool success, ResultModel result) {
    if (completion) completion(success, result);
  };
  // Only these lower-case prefixes pass. The refusal is posted to the main queue, and the returned
  // id is 0.
  if (!remotePath.starts_with("http://") && !remotePath.starts_with("https://")) {
    platform::dispatch::main().async([finish, remotePath] {
      finish(false, failureResult(net::HttpError::make(net::http_error::kInvalidRequest), ""));
    });
    return 0;
  }
  // A file of its own in Caches for each download, so two downloads of one kind never write into each other.
  const std::string extension = std::filesystem::path(localPath).extension().string();
  // Example: localPath "a/clip.mp3" gives bare "mp3" and a temporary named
  // "download-mp3-<uuid>-File.mp3". With no extension the name becomes "download--<uuid>-File.".
  const std::string bare = extension.empty() ? "" : extension.substr(1);
  const auto temporary =
      platform::fs::cachesDirectory() / ("download-" + bare + "-" + platform::makeUUIDString() + "-File." + bare);
  net::HttpRequest request(net::HttpMethod::Get, remotePath);
  // The timeout is read from downloadTimeout when the download starts, so a change affects only
  // later downloads.
  request.timeout = downloadTimeout;
  request.maxReplyBytes = maxBytes;
  // The address comes from a peer's message: the service's hosts and the public internet only.
  request.publicAddressesOnly = true;
  request.allowedOrigins = net::peer_address_policy::serviceOrigins();
  request.headers.set("Cache-Control", "no-cache");
  return client_->download(std::move(request), temporary, [finish, temporary, localPath](net::HttpResult outcome) {
    if (!outcome) {
      platform::fs::removeItem(temporary);
      finish(false, failureResult(outcome.error(), ""));
      return;
    }
    // The old file at localPath is removed so the move has a free destination. A failed move then
    // ends with neither file, reported as kCannotWriteFile.
    platform::fs::removeItem(localPath);
    if (!platform::fs::moveItem(temporary, localPath)) {
      platform::fs::removeItem(temporary);
      finish(false, failureResult(net::HttpError::make(net::http_error::kCannotWriteFile), ""));
      return;
    }
    ResultModel result;
    result.response = ReplyObject(platform::JsonAny(Json(localPath)));
    finish(true, result);
  });
}

void HttpServiceWrapper::cancelDownload(DownloadId download) {
  // The id 0, given to a refused address, is never passed to the client.
  if (download != 0) client_->cancel(download);
}

std::optional<std::string> HttpServiceWrapper::base64String(const ui::Image* image) {
  if (!image) return std::nullopt;
  // An image that cannot be encoded as JPEG also gives none.
  auto jpeg = ui::jpegRepresentation(*image, 0.5);
  if (!jpeg) return std::nullopt;
  return platform::base64::encode(*jpeg);
}
