#pragma once

#include <optional>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform::property_list {

// Reads the binary property-list format ("bplist00") with every offset, length and reference checked, so a
// damaged file reads as none. Strings may hold any character, NUL included.
std::optional<PlistValue> readBinary(std::string_view bytes);

}  // namespace platform::property_list
