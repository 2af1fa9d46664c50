#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonFwd.h"

namespace platform::net {

// A body of one JSON value, serialised when the body is made, so that the value itself never crosses to the
// transfer thread.
class JsonBody {
 public:
  static constexpr std::string_view kContentType = "application/json";

  explicit JsonBody(const Json& value);
  // A missing value sends no body and no Content-Type, as the phone's JSON encoder does for no parameters.
  explicit JsonBody(const JsonAny& value);
  // Text that already is JSON, sent byte for byte.
  static JsonBody fromText(std::string text);

  // None when there is no body to send.
  const std::optional<std::string>& text() const { return text_; }

 private:
  JsonBody() = default;
  std::optional<std::string> text_;
};

}  // namespace platform::net
