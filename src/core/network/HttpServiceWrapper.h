#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/network/ResultModel.h"
#include "platform/json/JsonFwd.h"
#include "platform/json/JsonModel.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/plist/PlistValue.h"

namespace platform {
class Process;
}
namespace ui {
class Image;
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

class HttpServiceWrapperDelegate {
 public:
  virtual ~HttpServiceWrapperDelegate() = default;
};
// The delegate's reports, each sent only to a delegate that takes it.
class HttpServiceWrapperSucceedDelegate : public virtual HttpServiceWrapperDelegate {
 public:
  virtual void requestSucceed(const ResultModel& result) = 0;
};
class HttpServiceWrapperFailedDelegate : public virtual HttpServiceWrapperDelegate {
 public:
  virtual void requestFailed(const ResultModel& result) = 0;
};

// The client of configured requests: server calls named by a request type whose address, method, kind, reply
// class and headers come from the bundle table "RequestConfig". Any thread.
class HttpServiceWrapper {
 public:
  // (success, result): success exactly when the result's code is 0. Runs on the main thread.
  using Completion = std::function<void(bool success, const ResultModel& result)>;
  static constexpr platform::Duration kDownloadTimeout = std::chrono::seconds(20);

  static HttpServiceWrapper& instance();

  // Sends one request. An unknown type, or a method other than GET, POST or DELETE, sends nothing and never
  // completes. A request a person started and waits on (a login, a code, a submit button) passes
  // UserInitiated, so that it is not queued behind the app's own refreshes. Any thread.
  void sendBlockRequest(const platform::Json& parameters, std::string_view requestType, Completion completion,
                        platform::net::HttpPriority priority = platform::net::HttpPriority::Background);
  // The same, reported to the delegate.
  void sendAsyncRequest(const platform::Json& parameters, std::string_view requestType);
  std::weak_ptr<HttpServiceWrapperDelegate> delegate;

  // Uploads one file as a multipart POST with the request's parameters. A file that cannot be read, or a type
  // without an entry, fails through the completion.
  void uploadFile(const std::string& fieldName, const std::string& filePath, const platform::Json& parameters,
                  std::string_view requestType, Completion completion);
  // Names one download, for cancelDownload; 0 names none.
  using DownloadId = uint64_t;
  static constexpr size_t kDefaultMaxDownloadBytes = platform::net::HttpRequest::kDefaultMaxReplyBytes;

  // Fetches an http or https address into `localPath` (through a file of its own in Caches); the result's
  // response is the local path. Any other address, a transfer failure or a failed move fails; so does a file
  // past `maxBytes` (announced or as it arrives) or a transfer not over within `downloadTimeout`, whatever
  // the server sends meanwhile. The address comes from a peer's message, so it is fetched only from the
  // service's hosts and public addresses (PeerAddressPolicy.h). The id is 0 for an address refused at once.
  DownloadId downloadFile(const std::string& localPath, const std::string& remotePath, Completion completion,
                          size_t maxBytes = kDefaultMaxDownloadBytes);
  // Ends a download still under way: its completion reports the cancellation
  // (platform::net::http_error::kCancelled) and nothing is left in Caches or at its local path. Any thread.
  void cancelDownload(DownloadId download);
  platform::Duration downloadTimeout = kDownloadTimeout;

  // The Base64 text of the image's JPEG form at quality 0.5; none for no image. Any thread.
  static std::optional<std::string> base64String(const ui::Image* image);

  // A reply text read as the entry's envelope. A plain entry's reply that does not map gives code 0 and no
  // response. A router entry's reply is its record, or a refusal in the bare envelope; anything else (a bare
  // envelope that reports no error but lacks the call's required fields included) is unreadable:
  // WebService::kReadFaultCode, no response, and the transfer reported as failed.
  static ResultModel getResultWithString(std::string_view text, const platform::ModelClass* returnClass,
                                         std::string_view requestType, bool isJavaAPI);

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
  // (transferred, result): false when the transfer failed, the result then holding the system's error, or when
  // a router reply could not be read.
  using Reported = std::function<void(bool transferred, const ResultModel& result)>;
  void send(ConfiguredRequest prepared, Reported report);
  std::optional<ConfiguredRequest> formRequest(std::string_view requestType, const RequestEntry* entry,
                                               const platform::Json& parameters) const;

  platform::PlistValue methodDict_ = platform::PlistValue::dictionary();
  std::unique_ptr<platform::net::HttpClient> client_;
};
