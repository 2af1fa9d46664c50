/*
 * Judges a reply by its status, then its content type, then its JSON syntax, and on success stores
 * the parsed value in reply.json.
 */
#include "platform/net/JsonReplyReader.h"

#include <algorithm>

#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/text/AsciiCase.h"

namespace platform::net {
namespace {

bool blank(const std::string& text) {
  // An empty body counts as blank too, since all_of over no characters is true.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

JsonReplyReader::JsonReplyReader() : JsonReplyReader({"application/json", "text/json", "text/javascript"}) {}

JsonReplyReader::JsonReplyReader(std::vector<std::string> acceptableContentTypes)
    : types_(std::move(acceptableContentTypes)) {
  // Lowered once here because mimeType() returns lower case and the lookup below compares exactly.
  for (auto& type : types_) type = ascii::lower(type);
}

std::optional<HttpError> JsonReplyReader::read(HttpReply& reply) const {
  if (!isAcceptableStatus(reply.status)) return HttpError::unacceptableStatus(reply.status);
  // Checked before the content type, so a 204 with no body passes whatever its Content-Type, and
  // json stays missing.
  if (blank(reply.body)) return std::nullopt;
  const std::string type = reply.mimeType();
  if (std::find(types_.begin(), types_.end(), type) == types_.end()) {
    return HttpError::make(http_error::kUnacceptableContentType,
                           "Request failed: unacceptable content-type: " + (type.empty() ? "none" : type));
  }
  auto value = parseJson(reply.body);
  // reply.json is set only once parsing has succeeded.
  if (!value) return HttpError::make(http_error::kCannotParseResponse);
  reply.json = std::move(*value);
  return std::nullopt;
}

}  // namespace platform::net
