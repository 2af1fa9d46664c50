/*
 * Builds, sends and reads the app's two kinds of HTTP calls. Router calls merge the caller's
 * fields with the common router fields, the session key and a signature, and post them as a form
 * or multipart body to a router address taken from settings. App-server calls post JSON or form
 * fields to a URL the caller gives, optionally with a bearer token. Both kinds first refuse
 * without network, then hand the request to CKHttpClient through sendAndRead. That completion
 * routes transfer errors, unreadable replies and read results to the caller's callbacks. Router
 * replies are mapped through envelope records; app-server replies are checked for an "error" or
 * "status" member before they are mapped.
 */
#include "core/network/WebService.h"

#include <memory>

#include "Utils/DateFormatterUtils.h"
#include "core/network/CKHttpClient.h"
#include "core/network/DoNetRespondModel.h"
#include "core/network/JavaBasicRespondModel.h"
#include "core/network/Md5Encryptor.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestSignature.h"
#include "core/network/RouterFields.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/json/ModelRegistry.h"
#include "platform/net/FormBody.h"
#include "platform/net/JsonBody.h"
#include "platform/net/JsonReplyReader.h"
#include "platform/net/MultipartBody.h"
#include "platform/net/RawReplyReader.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/Settings.h"
#include "platform/text/NumberText.h"

using platform::Json;
namespace net = platform::net;

namespace {

// sendAndRead passes 0 as the status and fills in the real one only after a transfer error or a
// successful read.
HttpOperation operationOf(const net::HttpRequest& request, int status) {
  return HttpOperation{std::string(net::httpMethodName(request.method)), request.url, status};
}

// Every field as text, in the order it was set.
net::FormBody formOf(const Json& fields) {
  net::FormBody form;
  // Each value goes through request_signature::valueText, so non-text JSON values reach the form
  // as text.
  for (const auto& [key, value] : fields.items()) form.add(key, request_signature::valueText(value));
  return form;
}

// The router base from settings with kRouterPath appended; a base "B" gives
// "B/forward/api/rest/router".
std::string routerAddress() { return platform::Settings::shared().value("ROUTER_BASE_URL") + WebService::kRouterPath; }

const std::shared_ptr<const net::HttpReplyReader>& rawReader() {
  // Built once and shared by every request that wants the reply body as unread text.
  static const std::shared_ptr<const net::HttpReplyReader> reader = std::make_shared<const net::RawReplyReader>();
  return reader;
}

// The app server's JSON replies come with any of these types.
const std::shared_ptr<const net::HttpReplyReader>& appServerJsonReader() {
  // Built once; text/html and text/plain are accepted as well, because the app server labels JSON
  // replies with any of these types.
  static const std::shared_ptr<const net::HttpReplyReader> reader = std::make_shared<const net::JsonReplyReader>(
      std::vector<std::string>{"application/json", "text/json", "text/javascript", "text/html", "text/plain"});
  return reader;
}

// The envelope's count and first error of a router record, whichever envelope class it is.
struct RouterEnvelope {
  std::optional<std::string> errorCount;
  // Points into the record it was taken from, so it must not be used after that record is
  // destroyed.
  const std::vector<ErrDetailInfo>* errors = nullptr;
};

// The three envelope classes are tried in turn. Any other record class gives none, and its result
// then keeps the default code and message.
std::optional<RouterEnvelope> envelopeOf(const platform::JsonModel& record) {
  if (auto* basic = dynamic_cast<const JavaBasicRespondModel*>(&record)) {
    return RouterEnvelope{basic->errorCount, &basic->errInfoList};
  }
  if (auto* orders = dynamic_cast<const JavaRespondModel*>(&record)) {
    return RouterEnvelope{orders->errorCount, &orders->errInfoList};
  }
  if (auto* messages = dynamic_cast<const JavaResponedMessageModel*>(&record)) {
    return RouterEnvelope{messages->errorCount, &messages->errInfoList};
  }
  return std::nullopt;
}

void fillFromEnvelope(ResultModel& result, const RouterEnvelope& envelope) {
  // The code is the errorCount text read as an integer; for example, "3" gives 3.
  result.code = platform::number_text::intValue(envelope.errorCount.value_or(""));
  // Only the first error's errorDes becomes the message; an empty list leaves the message unset.
  if (envelope.errors && !envelope.errors->empty()) result.message = envelope.errors->front().errorDes;
}

using ReplyReader = std::function<std::optional<ResultModel>(const std::string& body, WebError* error)>;

// Sends one request; on the main thread, a transfer failure goes to `failure` with the operation, and a reply
// is read by `read`, whose refusal goes to `failure` without one.
void sendAndRead(net::HttpRequest request, ReplyReader read, WebService::Success success, WebService::Failure failure) {
  // The completion needs only the method and address of what it sent, not another copy of its body.
  auto completion = [sent = operationOf(request, 0), read = std::move(read), success = std::move(success),
                     failure = std::move(failure)](net::HttpResult outcome) mutable {
    // A transfer error reports the operation with the error's HTTP status, so the caller can see
    // what was sent.
    if (!outcome) {
      sent.status = outcome.error().httpStatus;
      if (failure) failure(&sent, outcome.error());
      return;
    }
    // The reader sets this only when it refuses the body.
    WebError error;
    auto result = read(outcome.reply().body, &error);
    if (!result) {
      // A refused read is not a transfer error, so the failure gets a null operation.
      if (failure) failure(nullptr, error);
      return;
    }
    // The status is recorded only once the body has been read successfully.
    sent.status = outcome.reply().status;
    if (success) success(sent, std::move(*result));
  };
  // The request and the completion are both moved into the client; nothing here touches them
  // afterwards.
  CKHttpClient::defaultHttpClient().send(std::move(request), std::move(completion));
}

void sendRouter(net::HttpRequest request, const platform::ModelClass* returnClass, WebService::Success success,
                WebService::Failure failure) {
  sendAndRead(
      std::move(request),
      [returnClass](const std::string& body, WebError* error) {
        // Each router reply goes through the same envelope mapping, including its class
        // substitutions.
        return WebService::getResultWithJosonString(body, returnClass, error);
      },
      std::move(success), std::move(failure));
}

}  // namespace

// The domain and the description both carry the no-network text, so the failure can be shown as it
// is.
WebError WebService::noNetworkError() {
  WebError error;
  error.domain = kNoNetworkText;
  error.code = kNoNetworkCode;
  error.description = kNoNetworkText;
  return error;
}

// The reason serves as both domain and description; callers tell these faults apart by
// kReadFaultCode.
WebError WebService::readFaultError(std::string reason) {
  WebError error;
  error.domain = std::move(reason);
  error.code = kReadFaultCode;
  error.description = error.domain;
  return error;
}

std::string WebService::hexWithParameterStr(std::string_view text) { return Md5Encryptor::md5(text); }

std::string WebService::md5WithParameters(const Json& parameters) {
  // The signing secret is read from settings on every call.
  return request_signature::sign(parameters, platform::Settings::shared().value("ROUTER_SIGNING_SECRET"));
}

Json WebService::configurationParametersWith(const Json& body, const std::string& action) {
  // A non-object body is dropped and replaced by an empty object; the caller's own fields only
  // survive when body is an object.
  Json fields = body.is_object() ? body : Json::object();
  router_fields::addCommonFields(
      fields, action,
      date_formatter_utils::formattedDate(date_formatter_utils::kDefaultPattern, platform::currentWallTime()));
  // The session key is added only when a login token is stored; calls made before login go without
  // it.
  if (auto token = AppDataService::instance().token()) fields["sessionKey"] = *token;
  // The signature is computed last, over every field set above; a field added after this line
  // would not be covered by it.
  fields["sign"] = md5WithParameters(fields);
  return fields;
}

std::optional<ResultModel> WebService::getResultWithJosonString(std::string_view text,
                                                                const platform::ModelClass* returnClass,
                                                                WebError* error) {
  const platform::ModelClass* cls = returnClass;
  // These two reply classes are read through their own envelope classes, chosen by class name:
  // GetOrderListModel as JavaRespondModel, and PushDiscountListModel as JavaResponedMessageModel.
  if (returnClass && returnClass->name() == "GetOrderListModel") cls = &JavaRespondModel::classInfo();
  if (returnClass && returnClass->name() == "PushDiscountListModel") cls = &JavaResponedMessageModel::classInfo();
  // With no class given, the reply is read as the bare envelope.
  if (!cls) cls = &JavaBasicRespondModel::classInfo();

  std::string why;
  // `why` receives the mapper's reason when the text cannot be mapped, and it ends up in the read
  // fault.
  std::shared_ptr<platform::JsonModel> record = cls->mapText(text, &why);
  ResultModel result;
  if (record) {
    // The envelope's code and message are copied next to the record itself.
    if (auto envelope = envelopeOf(*record)) fillFromEnvelope(result, *envelope);
    result.response = ReplyObject(std::move(record));
    return result;
  }
  // A server refusal arrives in the bare envelope, without the fields of the call's reply: keep its code and
  // message rather than lose them.
  if (auto bare = JavaBasicRespondModel::fromText(text)) {
    const RouterEnvelope envelope{bare->errorCount, &bare->errInfoList};
    fillFromEnvelope(result, envelope);
    if (result.code != 0) return result;
  }
  // Anything else, including a bare envelope whose code is 0, is a read fault carrying the
  // mapper's reason.
  if (error) *error = readFaultError("router reply unreadable: " + why);
  return std::nullopt;
}

namespace {

// The refusal for lack of network, on the calling thread; true when the call must stop.
bool refusedWithoutNetwork(const WebService::Failure& failure) {
  // Every network state other than kNone lets the call go ahead. The refusal runs synchronously on
  // the calling thread.
  if (NetworkStatus::current() != NetworkStatus::kNone) return false;
  if (failure) failure(nullptr, WebService::noNetworkError());
  return true;
}

net::HttpRequest routerFormRequest(const Json& body, const std::string& method) {
  net::HttpRequest request(net::HttpMethod::Post, routerAddress());
  // The fields are signed first and then flattened into form entries in the order they were set.
  request.body = formOf(WebService::configurationParametersWith(body, method));
  request.headers.set("Content-Type", std::string(net::FormBody::kContentType));
  // The raw reader keeps the reply as text, which the envelope mapping parses itself.
  request.replyReader = rawReader();
  return request;
}

}  // namespace

void WebService::startRequest(const std::string& method, bool /*https*/, const Json& body,
                              const platform::ModelClass* returnClass, Success success, Failure failure,
                              Priority priority) {
  if (refusedWithoutNetwork(failure)) return;
  net::HttpRequest request = routerFormRequest(body, method);
  request.priority = priority;
  // A null class is replaced by the bare envelope class here, so sendRouter always receives a
  // class.
  sendRouter(std::move(request), returnClass ? returnClass : &JavaBasicRespondModel::classInfo(), std::move(success),
             std::move(failure));
}

void WebService::startRequest(const std::string& method, bool /*https*/, const Json& body, RawSuccess success,
                              Failure failure) {
  if (refusedWithoutNetwork(failure)) return;
  // The reply text travels unread, as a plain value of the result.
  sendAndRead(
      routerFormRequest(body, method),
      [](const std::string& text, WebError*) {
        ResultModel result;
        result.response = ReplyObject(platform::JsonAny(Json(text)));
        return std::optional<ResultModel>(std::move(result));
      },
      [success = std::move(success)](const HttpOperation& operation, ResultModel result) {
        if (success) success(operation, result.response.value()->get<std::string>());
      },
      std::move(failure));
}

void WebService::startRequestForUpload(const std::string& method, bool /*https*/, const Json& body,
                                       const std::string& filePath, const std::string& fileName,
                                       const platform::ModelClass* returnClass, Success success, Failure failure,
                                       Priority priority) {
  if (refusedWithoutNetwork(failure)) return;
  net::MultipartBody multipart;
  const Json fields = configurationParametersWith(body, method);
  for (const auto& [key, value] : fields.items()) {
    // Every signed field becomes a text part, in the order it was set, ahead of the file part.
    multipart.addField(key, request_signature::valueText(value));
  }
  // An empty path, or a file that cannot be read, sends the signed fields with no file part at
  // all.
  if (!filePath.empty()) {
    if (auto contents = platform::fs::readFile(filePath)) {
      // The type is chosen by suffix: "a.png" and "b.jpg" are both labelled image/jpg, while
      // "c.jpeg" and any other suffix are labelled audio/speex.
      const bool image = filePath.ends_with("png") || filePath.ends_with("jpg");
      net::MultipartBody::File file;
      // A caller that names no field still sends its file, under the plain name "file".
      file.fieldName = fileName.empty() ? "file" : fileName;
      // Only the last path component is sent; "/x/y/pic.png" is sent as "pic.png".
      file.fileName = std::filesystem::path(filePath).filename().string();
      file.contentType = image ? "image/jpg" : "audio/speex";
      file.contents = std::move(*contents);
      multipart.addFile(std::move(file));
    }
  }
  // Uploads go to their own address from settings, not to routerAddress().
  net::HttpRequest request(net::HttpMethod::Post, platform::Settings::shared().value("ROUTER_UPLOAD_URL"));
  request.body = std::move(multipart);
  request.replyReader = rawReader();
  request.priority = priority;
  sendRouter(std::move(request), returnClass ? returnClass : &JavaBasicRespondModel::classInfo(), std::move(success),
             std::move(failure));
}

namespace {

// The code and message of an app-server reply from its "error" member, or else its "status" member, read from
// `holder` (the reply, or an object of those members). A fault when such a member is not as it must be.
std::optional<std::string> readStatus(const Json& holder, ResultModel& result) {
  // "error" is looked at before "status", and the break means only the first member present is
  // read.
  for (const char* member : {"error", "status"}) {
    auto it = holder.find(member);
    if (it == holder.end()) continue;
    // A member that is present but is not an object makes the reply a fault.
    if (!it->is_object()) return std::string("reply member \"") + member + "\" is not an object";
    if (auto code = it->find("code"); code != it->end()) {
      if (code->is_number()) {
        const double value = code->get<double>();
        // Out-of-range codes are clamped to 32 bits and others truncated: 3e10 gives 2147483647,
        // -3e10 gives INT32_MIN, and 12.7 gives 12.
        result.code = value > 2147483647.0    ? 2147483647
                      : value < -2147483648.0 ? INT32_MIN
                                              : static_cast<int32_t>(value);
      } else if (code->is_string()) {
        // A text code such as "404" is read as its integer.
        result.code = platform::number_text::intValue(code->get_ref<const std::string&>());
      } else if (!code->is_null()) {
        // A bool, array or object code is a fault; a null code leaves the code as it was.
        return std::string("reply ") + member + " code is not a number";
      }
    }
    // A message that is missing or not a string leaves the message unset.
    if (auto message = it->find("message"); message != it->end() && message->is_string()) {
      result.message = message->get<std::string>();
    }
    break;
  }
  return std::nullopt;
}

// An app-server reply's parsed value read as `returnClass` (which may be null).
std::optional<ResultModel> resultOfAppServerValue(Json&& body, const platform::ModelClass* returnClass,
                                                  WebError* error) {
  ResultModel result;
  if (body.is_object()) {
    // An object reply with no class to read it into succeeds with an empty result and no response.
    if (!returnClass) return result;
    // The reply's own code and message first: mapping takes the values it reads out of the reply.
    ResultModel status;
    // The status is read before mapping, because map() takes the body by move.
    const std::optional<std::string> fault = readStatus(body, status);
    std::string why;
    std::shared_ptr<platform::JsonModel> record = returnClass->map(std::move(body), &why);
    if (!record) {
      if (error) *error = WebService::readFaultError(returnClass->name() + ": " + why);
      return std::nullopt;
    }
    // A mapping failure is reported ahead of a status fault when both occur.
    if (fault) {
      if (error) *error = WebService::readFaultError(*fault);
      return std::nullopt;
    }
    status.response = ReplyObject(std::move(record));
    return status;
  }
  // Scalar replies are kept as plain values, whether or not a class was asked for.
  if (body.is_string() || body.is_number() || body.is_boolean()) {
    result.response = ReplyObject(platform::JsonAny(std::move(body)));
    return result;
  }
  if (body.is_array()) {
    // An array is kept only when a class was asked for; otherwise the result has no response.
    if (returnClass) result.response = ReplyObject(platform::JsonAny(std::move(body)));
    return result;
  }
  // Only null reaches this line.
  if (error) *error = WebService::readFaultError("app-server reply is empty");
  return std::nullopt;
}

}  // namespace

std::optional<ResultModel> WebService::getResultWithString(std::string_view wrappedText,
                                                           const platform::ModelClass* returnClass, WebError* error) {
  // The wrapper is parsed first; a missing or unparsable "body" is a read fault.
  auto wrapper = RespondModel::fromText(wrappedText);
  if (!wrapper || !wrapper->body) {
    if (error) *error = readFaultError("app-server reply is not JSON");
    return std::nullopt;
  }
  return resultOfAppServerValue(std::move(*wrapper->body), returnClass, error);
}

std::optional<ResultModel> WebService::getResultOfReply(std::string_view text, const platform::ModelClass* returnClass,
                                                        WebError* error) {
  // An object reply goes straight into its record, with only the members that carry its code kept aside; the
  // parsed value is built when that cannot be done, and decides.
  if (returnClass) {
    std::shared_ptr<platform::JsonModel> record = returnClass->make();
    Json kept;
    // The text is read straight into a fresh record, with only "error" and "status" kept aside in
    // `kept`; if that read fails, the full parse below decides.
    if (returnClass->readText(*record, text, {"error", "status"}, &kept)) {
      ResultModel result;
      // A status fault fails the call even though the record itself was read.
      if (const auto fault = readStatus(kept, result)) {
        if (error) *error = readFaultError(*fault);
        return std::nullopt;
      }
      result.response = ReplyObject(std::move(record));
      return result;
    }
  }
  std::optional<Json> body = platform::parseJson(text);
  // A null reply counts the same as text that is not JSON.
  if (!body || body->is_null()) {
    if (error) *error = readFaultError("app-server reply is not JSON");
    return std::nullopt;
  }
  return resultOfAppServerValue(std::move(*body), returnClass, error);
}

void WebService::startRequestUrl(const std::string& url, const Json& parameters,
                                 const platform::ModelClass* returnClass, bool isRouting, bool isAuthorization,
                                 Success success, Failure failure, Priority priority) {
  if (refusedWithoutNetwork(failure)) return;
  Json fields = Json::object();
  // "v" is set first, so a "v" in the parameters overrides it.
  fields["v"] = DeviceHelper::getAppVersion();
  if (parameters.is_object()) {
    // Parameters that are not an object are ignored, and only "v" is sent.
    for (const auto& [key, value] : parameters.items()) fields[key] = value;
  }
  net::HttpRequest request(net::HttpMethod::Post, url);
  request.priority = priority;
  // JSON bodies are paired with the JSON reader and form bodies with the raw reader;
  // getResultOfReply parses text either way.
  if (isRouting) {
    request.body = net::JsonBody(fields);
    request.replyReader = appServerJsonReader();
  } else {
    request.body = formOf(fields);
    request.headers.set("Content-Type", std::string(net::FormBody::kContentType));
    request.replyReader = rawReader();
  }
  if (isAuthorization) {
    // A bearer header with no token in it says nothing; a call made without a stored token sends none.
    if (auto token = AppDataService::instance().token(); token && !token->empty()) {
      request.headers.set("Authorization", "Bearer " + *token);
    }
  }
  sendAndRead(
      std::move(request),
      [returnClass](const std::string& body, WebError* error) {
        // App-server replies are read without envelope mapping or class substitution.
        return WebService::getResultOfReply(body, returnClass, error);
      },
      std::move(success), std::move(failure));
}
