// Letter case of ASCII text, the same in every locale. Names of protocols (schemes, hosts, header fields, media
// types) are compared without case this way: the C library's tolower follows the locale, where a letter may
// change into another. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform::ascii {

// "A" to "Z" as "a" to "z"; every other byte as it is.
char lower(char c);
std::string lower(std::string_view text);

}  // namespace platform::ascii
