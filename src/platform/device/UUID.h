// Universally unique identifiers in the text form the phone gives them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A new random (version 4) UUID: 36 characters, upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
// joined by hyphens. Any thread.
std::string makeUUIDString();

// The canonical upper-case form of a UUID text written in either case; none when the text is not a UUID.
std::optional<std::string> canonicalUUIDString(std::string_view text);

}  // namespace platform
