#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::base64 {

// Standard Base64 with padding and no line breaks. Any thread.
std::string encode(std::string_view bytes);
// None for text that is not padded standard Base64.
std::optional<std::string> decode(std::string_view text);

}  // namespace platform::base64
