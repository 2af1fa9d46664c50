// One form request of the kit, sent from a shared operation queue: the operation holds a place on the queue
// until its reply has come and been handed over, and every handler runs on the main thread. A reply with a
// status from 200 to 299 goes to the raw success handler when there is one, otherwise its body is parsed as
// JSON on the queue (a body that is no JSON gives an empty value) for the JSON success handler; any other
// status goes to the failure handler with the body and the reply's head and no error; a transfer that fails
// goes to it with whatever came and the error. The platform's client hands a reply's body over whole, so the
// progress handler hears once per reply, with the fraction of the announced length that came.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/json/JsonAny.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpHeaders.h"
#include "platform/net/HttpRequest.h"

namespace platform::dispatch {
class OperationQueue;
}

// The head of a reply.
struct XHURLResponse {
  int statusCode = 0;
  platform::net::HttpHeaders headers;
  std::string url;
  // The Content-Length the server announced; none when it announced none.
  std::optional<uint64_t> expectedContentLength;
};

class XHOperationNetworkKit : public std::enable_shared_from_this<XHOperationNetworkKit> {
 public:
  using JSONSuccessHandler = std::function<void(const platform::JsonAny& json)>;
  using SuccessHandler = std::function<void(const std::string& data, const XHURLResponse& response)>;
  using FailureHandler = std::function<void(const std::string& data, const std::optional<XHURLResponse>& response,
                                            const std::optional<platform::net::HttpError>& error)>;
  using ProgressHandler = std::function<void(uint64_t total, double fraction)>;

  // The queue's limit on operations under way at once.
  static constexpr size_t kDefaultMaxConcurrentOperationCount = 4;

  static std::shared_ptr<XHOperationNetworkKit> initWithRequest(platform::net::HttpRequest request);
  static std::shared_ptr<XHOperationNetworkKit> initWithRequest(platform::net::HttpRequest request,
                                                                JSONSuccessHandler jsonSuccessHandler,
                                                                FailureHandler failureHandler);
  static std::shared_ptr<XHOperationNetworkKit> initWithRequest(platform::net::HttpRequest request,
                                                                SuccessHandler successHandler,
                                                                FailureHandler failureHandler);

  // Set before startRequest.
  void setJSONSuccessHandler(JSONSuccessHandler handler) { jsonSuccessHandler_ = std::move(handler); }
  void setSuccessHandler(SuccessHandler handler) { successHandler_ = std::move(handler); }
  void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }
  void setProgressHandler(ProgressHandler handler) { progressHandler_ = std::move(handler); }

  // The Process's queue of these operations, made on first use. Any thread.
  static platform::dispatch::OperationQueue& queue();
  // Adds the operation to the queue, which keeps it alive until it has finished. Main thread.
  void startRequest();

  const platform::net::HttpRequest& request() const { return request_; }
  // Once the reply, or the failure, has been handed to the handlers' thread. Any thread.
  bool isFinished() const { return finished_; }
  uint64_t total() const { return total_; }
  uint64_t currentSize() const { return currentSize_; }

 private:
  explicit XHOperationNetworkKit(platform::net::HttpRequest request) : request_(std::move(request)) {}
  void connectionDidFinish(std::string body, std::optional<XHURLResponse> response,
                           std::optional<platform::net::HttpError> error);

  platform::net::HttpRequest request_;
  JSONSuccessHandler jsonSuccessHandler_;
  SuccessHandler successHandler_;
  FailureHandler failureHandler_;
  ProgressHandler progressHandler_;
  std::atomic<uint64_t> total_{0};
  std::atomic<uint64_t> currentSize_{0};
  std::atomic<bool> finished_{false};
};
