#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::hex {

// Each byte as two lower-case hexadecimal digits, in order. Any thread.
std::string lower(std::string_view bytes);
std::string lower(const unsigned char* bytes, size_t size);

}  // namespace platform::hex
