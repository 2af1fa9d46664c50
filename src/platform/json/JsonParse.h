#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"

namespace platform {

// Nesting beyond this is refused: no reply of the servers comes near it, and it keeps recursive copies and
// writes of a parsed value well inside the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses one JSON text (any value at the top). None, with a reason in `why`, when the text is not valid
// JSON, is not valid UTF-8, holds a NUL byte or nests deeper than kMaxJsonDepth. Never throws. Any thread.
std::optional<Json> parseJson(std::string_view text, std::string* why = nullptr);

// A compact JSON text of a value, with invalid UTF-8 in its strings replaced rather than thrown over.
std::string dumpJson(const Json& value);

}  // namespace platform
