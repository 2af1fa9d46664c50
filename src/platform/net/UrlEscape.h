#pragma once

#include <string>
#include <string_view>

namespace platform::net {

// ASCII letters, digits and the given punctuation stay; every other byte (UTF-8 text included) becomes %XX
// with upper-case hex. Any thread.
std::string percentEscape(std::string_view text, std::string_view keptPunctuation);

// Characters kept by the escapings of addresses.
inline constexpr std::string_view kUnreservedPunctuation = "-._~";
inline constexpr std::string_view kReservedPunctuation = ":/?#[]@!$&'()*+,;=";

}  // namespace platform::net
