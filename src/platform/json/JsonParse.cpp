#include "platform/json/JsonParse.h"

#include "platform/json/Json.h"

namespace platform {
namespace {

// Bracket depth outside strings, which the parser itself does not limit.
bool withinDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text, std::string* why) {
  // The parser takes a NUL byte for the end of the text and would accept whatever came before it; valid JSON
  // never holds one.
  if (text.find('\0') != std::string_view::npos) {
    if (why) *why = "a NUL byte in JSON text";
    return std::nullopt;
  }
  if (!withinDepth(text)) {
    if (why) *why = "JSON nests too deeply";
    return std::nullopt;
  }
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    if (why) *why = "not valid JSON";
    return std::nullopt;
  }
  return value;
}

std::string dumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace platform
