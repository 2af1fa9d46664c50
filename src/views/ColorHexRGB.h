// Colours from the hexadecimal texts of the screens and their resource tables. Any thread.
#pragma once

#include <string_view>

#include "platform/ui/Color.h"

namespace color {

// A hex number scanned from the start of the text (blanks, an optional "0x", digits up to the first other
// character; too large a number reads as the largest 32-bit one): bits 16–23 red, 8–15 green, 0–7 blue,
// opaque. A text that does not start with a hex number gives black, so "#FF0000" is black.
ui::Color colorFromHexRGB(std::string_view text);

// Six hex digits after trimming blanks and line breaks and dropping a leading "0X" or "0x" and then a leading
// "#" (when at least six characters are left to drop them from): opaque, a pair that does not scan counting 0.
// Anything else gives the clear colour.
ui::Color colorWithHexString(std::string_view text);

}  // namespace color
