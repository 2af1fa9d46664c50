#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"
#include "platform/json/JsonModel.h"
#include "platform/net/HttpRequest.h"
#include "platform/plist/PlistValue.h"

namespace platform {
class Process;
}

// One entry of the request table, as read for a send.
struct RequestEntry {
  std::string baseURL;                     // with "$(NAME)" replaced by the setting NAME, so hosts stay settings
  std::string requestPath;                 // plain entry: appended to baseURL; router entry: the remote method name
  std::string methodType;                  // upper case
  bool isJavaAPI = false;                  // a signed router entry with the router envelope
  std::optional<std::string> returnClass;  // absent: no reply class; empty: the generic base record
  platform::PlistValue requestHeaders = platform::PlistValue::dictionary();
};

// A configured request ready to send: the HTTP request, and how its reply is read.
struct ConfiguredRequest {
  std::string requestType;
  platform::net::HttpRequest request;
  bool isJavaAPI = false;
  const platform::ModelClass* replyClass = nullptr;  // none when the entry names no class, or none of that name
  bool genericReplyClass = false;                    // the entry names the generic base record
};

// The client of configured requests: server calls named by a request type whose address, method, kind, reply
// class and headers come from the bundle table "RequestConfig". Any thread.
class HttpServiceWrapper {
 public:
  static HttpServiceWrapper& instance();

  const platform::PlistValue& methodDict() const { return methodDict_; }
  void setMethodDict(platform::PlistValue table);

  // The entry of a request type; none for an unknown type.
  std::optional<RequestEntry> entryFor(std::string_view requestType) const;

  // The caller's parameters with the router fields of configured requests (no time stamp; `sessionKey` only
  // when `needAuth`) and `sign` added, signed with the request signing secret.
  platform::Json configParams(const platform::Json& parameters, const std::string& method, bool needAuth) const;
  std::string md5WithParameters(const platform::Json& parameters) const;
  std::string hexWithParameterStr(std::string_view text) const;
  // The login token, or the empty text when none is stored.
  std::string authToken() const;

  // The request an entry makes of the parameters. None for an unknown type or a method other than GET, POST
  // or DELETE: such a request is never sent. GET and DELETE carry their parameters in the query, each key and
  // value escaped on its own.
  std::optional<ConfiguredRequest> prepareRequest(std::string_view requestType, const platform::Json& parameters) const;

 private:
  friend class platform::Process;
  HttpServiceWrapper();
  platform::PlistValue methodDict_ = platform::PlistValue::dictionary();
};
