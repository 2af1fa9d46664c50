#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo_test {

// Name-value pairs in the order they travelled (query and form fields, headers, signed fields).
using Fields = std::vector<std::pair<std::string, std::string>>;

// The first value under `name`, compared exactly.
std::optional<std::string> fieldValue(const Fields& fields, std::string_view name);

// The first value under `name`, ignoring ASCII letter case (header names).
std::optional<std::string> fieldValueIgnoringCase(const Fields& fields, std::string_view name);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Decodes %XX escapes; `plusIsSpace` for form and query texts. A malformed escape is kept as it was.
std::string percentDecode(std::string_view text, bool plusIsSpace);

// Splits "a=1&b=2" into decoded pairs, keeping their order and repeats; a name without "=" gets the empty value.
Fields decodeFormText(std::string_view text);

}  // namespace velmo_test
