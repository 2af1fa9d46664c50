// Colours from the hexadecimal texts that screens and resource tables write them as. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Color.h"

class ColorChange {
 public:
  // "#" and hex digits, read the way the C library's unsigned base-16 conversion reads them (blanks, an
  // optional "0x", digits up to the first other character; too large a number reads as the largest), after
  // the first "#" of the caller's text has been replaced, in place, by "0x". Bits 16–23 are red, 8–15 green,
  // 0–7 blue; opaque. The empty text gives the platform's green.
  static ui::Color changeToRGB(std::string& text);

  // Six hex digits with or without "#" (every "#" is dropped): characters 1–2, 3–4 and 5–6 are red, green and
  // blue, each read by a hex scanner (blanks, an optional "0x", then digits); a pair that does not read, or is
  // missing, gives 0. Opaque. The empty text gives the platform's green.
  static ui::Color getColor(std::string_view text);
};
