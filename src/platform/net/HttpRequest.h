#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/FormBody.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpHeaders.h"
#include "platform/net/HttpMethod.h"
#include "platform/net/HttpReplyReader.h"
#include "platform/net/JsonBody.h"
#include "platform/net/MultipartBody.h"
#include "platform/runtime/Clock.h"

namespace platform::net {

// Bytes sent as they are, with no Content-Type of their own (the caller's headers may name one).
struct RawBody {
  std::string bytes;
};

using HttpBody = std::variant<std::monostate, FormBody, JsonBody, MultipartBody, RawBody>;

// Who is waiting for a transfer. Background transfers to a host share HttpClient::kMaxConnectionsPerHost
// connections and queue for them; a transfer a person started (a login, a code, a submit button) has an
// allowance of its own, so that it is never stuck behind refreshes the app runs by itself.
enum class HttpPriority { Background, UserInitiated };

// Everything one transfer needs, carried by value, so that callers on different threads never share
// settings. A request is a plain value: build it on any thread and hand it to HttpClient.
struct HttpRequest {
  static constexpr Duration kDefaultTimeout = std::chrono::seconds(60);
  static constexpr size_t kDefaultMaxReplyBytes = size_t{64} << 20;

  // What goes on the wire once the body is encoded.
  struct Prepared {
    HttpHeaders headers;
    std::optional<std::string> body;  // none: no body at all (not even an empty one)
  };

  HttpRequest() = default;
  HttpRequest(HttpMethod m, std::string u) : method(m), url(std::move(u)) {}

  // The headers with the body's Content-Type and the body's bytes. Content-Type precedence: for a form or
  // JSON body, a Content-Type the caller put in `headers` is sent as it is, and the encoder's own only when
  // there is none; a multipart body always sends its own, since the boundary in it is what makes the body
  // readable. With no body, no Content-Type is added. Fails (kFileUnreadable) when a multipart source file
  // cannot be read. Any thread; may read files.
  std::variant<Prepared, HttpError> prepare() const;

  HttpMethod method = HttpMethod::Get;
  std::string url;  // absolute https, or http to a host that CleartextPolicy.h allows
  HttpHeaders headers;
  HttpBody body;
  // The whole exchange, counted from the moment the request was handed to HttpClient: queued for a
  // connection, connecting, sending, waiting for the server and receiving the reply to its last byte. So a
  // request ends within its timeout of being asked for whatever the server does, one that drips its reply a
  // byte at a time included; a caller that fetches something large gives it a timeout to match. Real time,
  // since it measures a real peer. Zero or less: the default.
  Duration timeout = kDefaultTimeout;
  HttpPriority priority = HttpPriority::Background;
  // None: the raw reader. Ignored by downloads, which accept any body with a 2xx status.
  std::shared_ptr<const HttpReplyReader> replyReader;
  // Certificates to trust for this request instead of the system's (PEM). Certificates are always verified,
  // chain and host name; this only changes what they are verified against.
  std::filesystem::path caFile;
  // A reply body that grows, or is announced (Content-Length) to grow, past this fails with
  // kDataLengthExceedsMaximum, an announced one as soon as its header arrives: held in memory, or written to
  // a download's file, whose temporary file then goes.
  size_t maxReplyBytes = kDefaultMaxReplyBytes;
  // For an address someone outside supplied (a peer's avatar or photo): connect only to public addresses or
  // to the origins ("host:port", as peer_address_policy::originOf makes them) listed here, the service's own
  // (peer_address_policy::serviceOrigins()). Judged before each connection, redirects included, by the
  // address a name resolved to; a refused one fails with kCannotConnectToHost and nothing is sent.
  bool publicAddressesOnly = false;
  std::vector<std::string> allowedOrigins;
  // Whether the app itself asks for this: its own requests to a server of the same program carry the phone's mark
  // there (PhoneMark.h), unless their address is one someone outside supplied (publicAddressesOnly). False for what
  // a page the web view shows asks (the page, what it loads), which is the page's asking, not the app's.
  bool ownRequest = true;
};

}  // namespace platform::net
