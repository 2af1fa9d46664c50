#pragma once

#include <optional>

#include "platform/net/HttpError.h"
#include "platform/net/HttpReply.h"

namespace platform::net {

// Decides whether a reply is accepted and reads what it needs from it (a parsed value). Readers are
// immutable once made and are shared by the requests that name them; read() runs on the transfer thread.
class HttpReplyReader {
 public:
  virtual ~HttpReplyReader() = default;
  // None when the reply is accepted (it may be filled in); otherwise why not. Must not throw.
  virtual std::optional<HttpError> read(HttpReply& reply) const = 0;

  static bool isAcceptableStatus(int status) { return status >= 200 && status <= 299; }
};

}  // namespace platform::net
