// A value as SQLite keeps it in a column or takes it as a bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace platform::storage {

// NULL, a 64-bit integer, a double or a UTF-8 text. Blobs are not used by the app's stores.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

}  // namespace platform::storage
