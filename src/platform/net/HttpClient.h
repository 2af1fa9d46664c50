#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpMethod.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResult.h"

namespace platform::net {

namespace detail {
class HttpEngine;
struct ClientToken;
}  // namespace detail

// Sends HTTP requests with libcurl without ever waiting on the network in the caller (a request may go out on
// the caller's thread when no other thread is driving transfers) and reports each outcome on the main thread of
// the Process that made the client, never inside send(). Every request carries all of its own settings (see
// HttpRequest), so one client serves callers on any number of threads. The transfers of all clients of a
// Process share one transfer thread and its connections: a connection to a host is kept and reused, at most
// kMaxConnectionsPerHost at once per host for background transfers and as many again for those a person
// started (HttpRequest::priority), and further transfers to that host wait their turn, their timeout running.
//
// A request to a former origin of the service goes to the service's origin now (FormerOrigins.h), and is judged
// and logged there. Certificates are always verified, chain and host name. Cleartext http goes only where
// CleartextPolicy.h allows, redirects included; anything else fails with http_error::kSecureConnectionRequired before a
// connection is made. Each request that goes out is written to the Process's console as its method and its
// address masked (redactedAddress in AddressQuery.h); nothing else of it is.
//
// A completion runs on the main thread, exactly once, and never inside the call that started its transfer,
// unless its client or the Process ends first: then it is not called at all. A cancelled transfer completes
// with http_error::kCancelled.
class HttpClient {
 public:
  using Completion = std::function<void(HttpResult result)>;
  // Names one transfer of this client, for cancel(TransferId); never 0.
  using TransferId = uint64_t;

  static constexpr int kMaxConnectionsPerHost = 4;

  // Needs a running Process; the client belongs to it and does nothing once that Process has ended.
  HttpClient();
  // Cancels this client's transfers without calling their completions. A completion already running on the
  // main thread is not waited for, so destroy the client on the main thread (which its owner usually is).
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Any thread. The request's reply reader decides what is accepted (the raw reader when it names none).
  TransferId send(HttpRequest request, Completion completion);

  // Any thread. Streams the body into a temporary file beside `destination` and, on a 2xx status, renames it
  // over `destination` (replacing a file there). On any failure, an unacceptable status included, the
  // temporary file is removed and `destination` is left as it was. The reply's body is empty; for an
  // unacceptable status, the error's reply holds the error page. The folder of `destination` must exist. The
  // file is bound by the request's maxReplyBytes and the whole transfer by its timeout, as any reply is.
  TransferId download(HttpRequest request, std::filesystem::path destination, Completion completion);
  TransferId download(std::string url, std::filesystem::path destination, Completion completion);

  // Any thread. Cancels every queued or running transfer of this client whose URL path equals `path` (both
  // percent-decoded; "" and "/" are the same) and, when `method` is given, whose method equals it. Transfers
  // started after the call are not affected.
  void cancel(std::optional<HttpMethod> method, std::string_view path);
  // Any thread. Cancels every queued or running transfer of this client.
  void cancelAll();
  // Any thread. Cancels that transfer of this client when it is queued or running; nothing once it is over.
  void cancel(TransferId transfer);

  // The transfers of the current Process, of all its clients, that were handed in and are not over yet: their
  // completion has not run (or been dropped). For a driver on the manual clock, which must know when the replies
  // it lets in have all come. Any thread.
  static size_t transfersInFlight();

 private:
  TransferId submit(HttpRequest request, std::optional<std::filesystem::path> destination, Completion completion);

  std::shared_ptr<detail::HttpEngine> engine_;
  std::shared_ptr<detail::ClientToken> token_;
  std::shared_ptr<std::atomic<size_t>> inFlight_;  // the Process's count, which may outlive this client
};

}  // namespace platform::net
