// The signature of router calls and configured requests: the MD5 of the signing secret, every field as key
// followed by the text of its value in a fixed key order, and the secret again.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"

namespace request_signature {

// The key order of the signature: ascending, ignoring letter case and character width, runs of digits by
// their numeric value, and keys equal under those rules by their literal characters, so the order is total.
// Negative, zero or positive like strcmp.
int compareKeys(std::string_view a, std::string_view b);

// The text a field's value is signed as: text as it is, a number as its decimal text, a boolean as "1" or
// "0", anything else as its compact JSON.
std::string valueText(const platform::Json& value);

// Lower-case hex MD5 over the fields of a JSON object (`sign` left out) with the given secret.
std::string sign(const platform::Json& fields, std::string_view secret);

}  // namespace request_signature
