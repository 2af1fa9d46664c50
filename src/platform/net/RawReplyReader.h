#pragma once

#include "platform/net/HttpReplyReader.h"

namespace platform::net {

// Accepts any body of any content type, as long as the status lies in 200-299.
class RawReplyReader final : public HttpReplyReader {
 public:
  std::optional<HttpError> read(HttpReply& reply) const override;
};

}  // namespace platform::net
