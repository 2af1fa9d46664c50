/*
 * Lowers only the bytes A to Z, leaving every other byte, UTF-8 included, as it is.
 */
#include "platform/text/AsciiCase.h"

namespace platform::ascii {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

}  // namespace platform::ascii
