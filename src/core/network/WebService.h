#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/network/ResultModel.h"
#include "platform/json/JsonFwd.h"
#include "platform/json/JsonModel.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"

// What the transports know of a transfer: its method and address, and the status the server answered.
struct HttpOperation {
  std::string method;
  std::string url;
  int status = 0;
};

// The failure value of a call: a domain text, an integer code and a description. Besides the transfer errors
// passed on unchanged, the transports make two: kNoNetworkCode (the domain is the no-network text) and
// kReadFaultCode (the domain is the reason the reply could not be read).
using WebError = platform::net::HttpError;

// The transport of router calls (signed form POSTs to the router API) and of app-server calls (POSTs under
// the app server). Calls come from any thread. A call refused for lack of network fails at once, on the
// calling thread, before anything is built; every other completion runs on the main thread, where the reply
// is read. A reply that cannot be read as the call's envelope is a failure (kReadFaultCode), never a success
// without a reply. A call a person started (a login, a code, a submit button) passes
// HttpPriority::UserInitiated, so that it does not wait behind the app's own refreshes.
class WebService {
 public:
  static constexpr long kNoNetworkCode = -1000;
  static constexpr long kReadFaultCode = -500;
  static constexpr const char* kNoNetworkText = "网络不可用,请检查网络设置";
  static constexpr const char* kRouterPath = "/forward/api/rest/router";

  using Priority = platform::net::HttpPriority;
  using Success = std::function<void(const HttpOperation& operation, ResultModel result)>;
  using RawSuccess = std::function<void(const HttpOperation& operation, std::string replyText)>;
  // `operation` is null when the failure is not a transfer's (no network, a reply that could not be read).
  using Failure = std::function<void(const HttpOperation* operation, const WebError& error)>;

  // Router calls. `body` is an object of the call's own fields; `https` is accepted and not used.
  static void startRequest(const std::string& method, bool https, const platform::Json& body,
                           const platform::ModelClass* returnClass, Success success, Failure failure,
                           Priority priority = Priority::Background);
  static void startRequest(const std::string& method, bool https, const platform::Json& body, RawSuccess success,
                           Failure failure);
  // A multipart router call with one file part (field `fileName`), posted to the router upload address.
  static void startRequestForUpload(const std::string& method, bool https, const platform::Json& body,
                                    const std::string& filePath, const std::string& fileName,
                                    const platform::ModelClass* returnClass, Success success, Failure failure,
                                    Priority priority = Priority::Background);

  // The call's fields with the common router fields and `sign` added.
  static platform::Json configurationParametersWith(const platform::Json& body, const std::string& action);
  static std::string md5WithParameters(const platform::Json& parameters);
  static std::string hexWithParameterStr(std::string_view text);
  // A router reply read as `returnClass` (after the envelope substitutions); none with `error` set when the
  // reply cannot be read.
  static std::optional<ResultModel> getResultWithJosonString(std::string_view text,
                                                             const platform::ModelClass* returnClass, WebError* error);
  static void cancelAllRequest() {}

  // App-server calls. `isRouting` chooses JSON (set) or form encoding; `isAuthorization` sends the stored
  // login token as a bearer token, when there is one.
  static void startRequestUrl(const std::string& url, const platform::Json& parameters,
                              const platform::ModelClass* returnClass, bool isRouting, bool isAuthorization,
                              Success success, Failure failure, Priority priority = Priority::Background);
  // An app-server reply, wrapped as {"body": reply}, read as `returnClass` (which may be null).
  static std::optional<ResultModel> getResultWithString(std::string_view wrappedText,
                                                        const platform::ModelClass* returnClass, WebError* error);
  // The same for the reply's own text, without the wrapping: what the app-server calls read.
  static std::optional<ResultModel> getResultOfReply(std::string_view text, const platform::ModelClass* returnClass,
                                                     WebError* error);

  // The failure values the transports make themselves.
  static WebError noNetworkError();
  static WebError readFaultError(std::string reason);
};
