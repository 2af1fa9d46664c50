#pragma once

#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

namespace platform::property_list {

// Writes the binary property-list format ("bplist00"). Texts keep every character, NUL included. None for a
// None value anywhere, or nesting deeper than kMaxDepth.
std::optional<std::string> writeBinary(const PlistValue& value);

}  // namespace platform::property_list
