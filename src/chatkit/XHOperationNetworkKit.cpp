/*
 * Runs each request as an asynchronous operation on a process-wide queue. The operation sends
 * through the shared client, turns the result into a body, an optional head and an optional error,
 * and gives the queue's finisher a block that calls connectionDidFinish. That method updates
 * progress, picks one handler by error and status, and posts it to the main thread. finished_ is
 * set last, after the handlers are posted.
 */
#include "chatkit/XHOperationNetworkKit.h"

#include <algorithm>
#include <charconv>

#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpReply.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/Process.h"

namespace {

// The queue and the one client its operations send through. The client is made with the queue, on whichever
// thread asks first, and ends with the Process on its main thread.
struct XHOperationNetworkKitShared {
  platform::dispatch::OperationQueue queue{"XHOperationNetworkKit",
                                           XHOperationNetworkKit::kDefaultMaxConcurrentOperationCount};
  platform::net::HttpClient client;
};

// One instance per process, built on the first call; queue() and startRequest both reach the same
// queue and client through it.
XHOperationNetworkKitShared& xhOperationShared() {
  return platform::Process::current().singleton<XHOperationNetworkKitShared>();
}

XHURLResponse xhResponseOf(const platform::net::HttpReply& reply) {
  XHURLResponse response;
  response.statusCode = reply.status;
  response.headers = reply.headers;
  response.url = reply.url;
  // The length is kept only when the whole value parses as an unsigned number: "123" gives 123,
  // while "12a", "-5", an empty value or one too large for 64 bits leaves expectedContentLength
  // unset.
  if (auto length = reply.headers.get("Content-Length")) {
    uint64_t value = 0;
    const auto* end = length->data() + length->size();
    if (auto [ptr, ec] = std::from_chars(length->data(), end, value); ec == std::errc() && ptr == end) {
      response.expectedContentLength = value;
    }
  }
  return response;
}

}  // namespace

std::shared_ptr<XHOperationNetworkKit> XHOperationNetworkKit::initWithRequest(platform::net::HttpRequest request) {
  // The constructor is private, so every operation lives in a shared_ptr, which shared_from_this
  // in startRequest needs.
  return std::shared_ptr<XHOperationNetworkKit>(new XHOperationNetworkKit(std::move(request)));
}

std::shared_ptr<XHOperationNetworkKit> XHOperationNetworkKit::initWithRequest(platform::net::HttpRequest request,
                                                                              JSONSuccessHandler jsonSuccessHandler,
                                                                              FailureHandler failureHandler) {
  auto operation = initWithRequest(std::move(request));
  operation->jsonSuccessHandler_ = std::move(jsonSuccessHandler);
  operation->failureHandler_ = std::move(failureHandler);
  return operation;
}

std::shared_ptr<XHOperationNetworkKit> XHOperationNetworkKit::initWithRequest(platform::net::HttpRequest request,
                                                                              SuccessHandler successHandler,
                                                                              FailureHandler failureHandler) {
  // The overloads differ only in which success handler they fill; the failure handler is set in
  // both.
  auto operation = initWithRequest(std::move(request));
  operation->successHandler_ = std::move(successHandler);
  operation->failureHandler_ = std::move(failureHandler);
  return operation;
}

platform::dispatch::OperationQueue& XHOperationNetworkKit::queue() { return xhOperationShared().queue; }

void XHOperationNetworkKit::startRequest() {
  // The queued block and the client callback both hold self, so the operation stays alive until
  // its reply is handled even when the caller drops its pointer.
  auto self = shared_from_this();
  auto& shared = xhOperationShared();
  shared.queue.addAsynchronousOperation([self, &shared](platform::dispatch::OperationQueue::Finisher finisher) {
    shared.client.send(self->request_, [self, finisher](platform::net::HttpResult result) {
      std::string body;
      std::optional<XHURLResponse> response;
      std::optional<platform::net::HttpError> error;
      if (result.ok()) {
        body = std::move(result.reply().body);
        response = xhResponseOf(result.reply());
      } else if (result.error().reply && result.error().httpStatus != 0) {
        // The server answered with a status that is no success: its page and head, but no transfer error.
        body = result.error().reply->body;
        response = xhResponseOf(*result.error().reply);
      } else {
        // A transfer failure, or a failure reply with status 0: the error is passed on, with the
        // body and head of any partial reply.
        error = result.error();
        if (result.error().reply) {
          body = result.error().reply->body;
          response = xhResponseOf(*result.error().reply);
        }
      }
      finisher.finish([self, body = std::move(body), response = std::move(response), error = std::move(error)] {
        self->connectionDidFinish(body, response, error);
      });
    });
  });
}

void XHOperationNetworkKit::connectionDidFinish(std::string body, std::optional<XHURLResponse> response,
                                                std::optional<platform::net::HttpError> error) {
  // Progress needs a head; a transfer failure without a reply reports no progress.
  if (progressHandler_ && response) {
    // Only a 200 reply resets total_, to its Content-Length or 0 when none was announced;
    // currentSize_ keeps adding across calls.
    if (response->statusCode == 200) total_ = response->expectedContentLength.value_or(0);
    currentSize_ += body.size();
    const uint64_t total = total_;
    // An unknown length counts as nothing expected, so any data reads as complete rather than dividing by zero.
    const float fraction = total == 0 ? 1.0f : static_cast<float>(currentSize_) / static_cast<float>(total);
    // 400 of 1000 bytes gives 0.4; 1500 of 1000 would give 1.5 and is clamped to 1.0.
    const double clamped = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
    platform::dispatch::main().async([handler = progressHandler_, total, clamped] { handler(total, clamped); });
  }
  auto self = shared_from_this();
  // A 404 that came with a reply has no error but fails the range check, so it goes to the failure
  // handler.
  const bool success = !error && response && response->statusCode >= 200 && response->statusCode <= 299;
  // The raw success handler wins; the JSON handler is used only when there is no raw one, and with
  // neither nothing is posted.
  if (success && successHandler_) {
    platform::dispatch::main().async([self, body = std::move(body), response = *response] {
      self->successHandler_(body, response);
    });
  } else if (success) {
    if (jsonSuccessHandler_) {
      platform::JsonAny json;
      // A body that does not parse leaves json default-constructed, and the handler still runs.
      if (auto parsed = platform::parseJson(body)) json = std::move(*parsed);
      platform::dispatch::main().async([self, json = std::move(json)] { self->jsonSuccessHandler_(json); });
    }
  } else if (failureHandler_) {
    platform::dispatch::main().async([self, body = std::move(body), response = std::move(response),
                                      error = std::move(error)] { self->failureHandler_(body, response, error); });
  }
  finished_ = true;
}
