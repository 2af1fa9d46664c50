// Conversions between numbers and their texts, with the forgiving semantics the app's texts expect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::number_text {

// The integer value of a text: leading blanks, an optional sign and decimal digits; anything after them is
// ignored, a text without digits counts as 0, and values beyond the 32-bit range are clamped to it.
int32_t intValue(std::string_view text) noexcept;

// As intValue, over the 64-bit range.
int64_t longLongValue(std::string_view text) noexcept;

// The shortest decimal text of a number: integral values without a fraction ("12", "-3"), others in the
// shortest form that reads back the same ("0.1", "116.397128", "1e+300").
std::string decimalText(double value);

// A whole text read as a number (surrounding blanks allowed); none when anything else is in it.
std::optional<double> parseDouble(std::string_view text) noexcept;
std::optional<int64_t> parseInteger(std::string_view text) noexcept;

}  // namespace platform::number_text
