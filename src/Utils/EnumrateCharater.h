// Walking a text one UTF-16 unit at a time, the way the name-grouping code reads names. Any thread.
#pragma once

#include <functional>
#include <string_view>

namespace enumrate_charater {

// Calls `block` once per UTF-16 unit of `text`, first to last, until the block sets `stop`; a character
// outside the Basic Multilingual Plane comes as its two surrogate halves.
void enumerateCharaterUsingBlock(std::string_view text,
                                 const std::function<void(char16_t character, bool& stop)>& block);

}  // namespace enumrate_charater
