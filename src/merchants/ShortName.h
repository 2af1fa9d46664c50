// Merchant and store names shortened for a line of fixed width. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace short_name {

// The name unchanged when it has at most `maxCharacters` characters; otherwise its first `maxCharacters`
// followed by "...". Characters are what a person counts (an emoji, a letter with its accents, a flag are one
// each), so a cut never falls inside one: never between the halves of a surrogate pair or inside a UTF-8
// sequence.
std::string shortened(std::string_view name, size_t maxCharacters);

}  // namespace short_name
