/*
 * Cuts a name by user-perceived characters rather than bytes.
 */
#include "merchants/ShortName.h"

#include <vector>

#include "platform/intl/UnicodeText.h"
#include "platform/intl/Utf.h"

namespace short_name {

std::string shortened(std::string_view name, size_t maxCharacters) {
  const std::u16string units = platform::intl::toUtf16(name);
  const std::vector<std::u16string_view> characters = platform::intl::composedCharacterSequences(units);
  // Counting runs over grapheme sequences of the UTF-16 form, not over bytes of the input.
  if (characters.size() <= maxCharacters) return std::string(name);
  // The cut falls where the last kept character ends, in UTF-16 units: for "a😀b" and 2, the
  // sequences are "a", "😀", "b", so end = 1 + 2 = 3.
  const size_t end = maxCharacters == 0 ? 0
                                        : static_cast<size_t>(characters[maxCharacters - 1].data() +
                                                              characters[maxCharacters - 1].size() - units.data());
  // With maxCharacters 0, a non-empty name becomes just "...".
  return platform::intl::toUtf8(std::u16string_view(units).substr(0, end)) + "...";
}

}  // namespace short_name
