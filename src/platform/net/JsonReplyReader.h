#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/net/HttpReplyReader.h"

namespace platform::net {

// Accepts a reply whose status lies in 200-299, whose Content-Type names one of the acceptable media types
// (compared without letter case and parameters) and whose body is one JSON value, which it puts in the
// reply's `json`. A status failure wins over a content-type failure, which wins over a parse failure. An
// empty body (or only white space), as a 204 has, is accepted with no value whatever its content type.
class JsonReplyReader final : public HttpReplyReader {
 public:
  // "application/json", "text/json", "text/javascript".
  JsonReplyReader();
  explicit JsonReplyReader(std::vector<std::string> acceptableContentTypes);
  JsonReplyReader(std::initializer_list<std::string> acceptableContentTypes)
      : JsonReplyReader(std::vector<std::string>(acceptableContentTypes)) {}

  std::optional<HttpError> read(HttpReply& reply) const override;
  const std::vector<std::string>& acceptableContentTypes() const { return types_; }

 private:
  std::vector<std::string> types_;  // lower case
};

}  // namespace platform::net
