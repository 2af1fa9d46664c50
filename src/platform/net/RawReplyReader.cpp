/*
 * Accepts a reply on its status alone, leaving body and json as they were received.
 */
#include "platform/net/RawReplyReader.h"

namespace platform::net {

std::optional<HttpError> RawReplyReader::read(HttpReply& reply) const {
  // Example: 204 passes; 304 and 404 fail with unacceptableStatus.
  if (!isAcceptableStatus(reply.status)) return HttpError::unacceptableStatus(reply.status);
  return std::nullopt;
}

}  // namespace platform::net
