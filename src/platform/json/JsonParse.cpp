#include "platform/json/JsonParse.h"

#include "platform/json/Json.h"
#include "platform/json/JsonTreeBuilder.h"

namespace platform {

std::optional<Json> parseJson(std::string_view text, std::string* why) {
  // The parser takes a NUL byte for the end of the text and would accept whatever came before it; valid JSON
  // never holds one.
  if (text.find('\0') != std::string_view::npos) {
    if (why) *why = "a NUL byte in JSON text";
    return std::nullopt;
  }
  Json value;
  json_reading::TreeBuilder builder(value);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    if (why) *why = builder.tooDeep() ? "JSON nests too deeply" : "not valid JSON";
    return std::nullopt;
  }
  return value;
}

std::string dumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace platform
