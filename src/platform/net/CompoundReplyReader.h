#pragma once

#include <memory>
#include <vector>

#include "platform/net/HttpReplyReader.h"

namespace platform::net {

// Tries its readers in order and takes the first that accepts the reply. When none does, the reply is
// refused with the first reader's reason, the one of the preferred reading; with no readers at all, with
// the raw reader's.
class CompoundReplyReader final : public HttpReplyReader {
 public:
  explicit CompoundReplyReader(std::vector<std::shared_ptr<const HttpReplyReader>> readers);

  std::optional<HttpError> read(HttpReply& reply) const override;

 private:
  std::vector<std::shared_ptr<const HttpReplyReader>> readers_;
};

}  // namespace platform::net
