/*
 * Serialises a JSON value to text when the body is built, or keeps caller text as it is.
 */
#include "platform/net/JsonBody.h"

#include "platform/json/JsonParse.h"

namespace platform::net {

JsonBody::JsonBody(const Json& value) : text_(dumpJson(value)) {}

JsonBody::JsonBody(const JsonAny& value) {
  // A missing value leaves text_ empty, so prepare() sends no body.
  if (value) text_ = dumpJson(*value);
}

JsonBody JsonBody::fromText(std::string text) {
  JsonBody body;
  // Neither parsed nor checked.
  body.text_ = std::move(text);
  return body;
}

}  // namespace platform::net
