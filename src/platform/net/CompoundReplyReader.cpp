#include "platform/net/CompoundReplyReader.h"

#include "platform/net/RawReplyReader.h"

namespace platform::net {

CompoundReplyReader::CompoundReplyReader(std::vector<std::shared_ptr<const HttpReplyReader>> readers) {
  for (auto& reader : readers) {
    if (reader) readers_.push_back(std::move(reader));
  }
}

std::optional<HttpError> CompoundReplyReader::read(HttpReply& reply) const {
  if (readers_.empty()) return RawReplyReader().read(reply);
  std::optional<HttpError> first;
  for (const auto& reader : readers_) {
    // Each reader sees the reply as received, not as an earlier reader left it.
    HttpReply attempt = reply;
    auto refusal = reader->read(attempt);
    if (!refusal) {
      reply = std::move(attempt);
      return std::nullopt;
    }
    if (!first) first = std::move(refusal);
  }
  return first;
}

}  // namespace platform::net
