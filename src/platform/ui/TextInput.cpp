/*
 * Helpers that work on UTF-8 text in UTF-16 units, as TextRange counts them: each converts to
 * UTF-16, works on the units and converts back, while typeLines feeds text to a TextInput one line
 * at a time.
 */
#include "platform/ui/TextInput.h"

#include <algorithm>

#include "platform/intl/Utf.h"

namespace ui {

size_t textLength(std::string_view text) { return platform::intl::utf16Length(text); }

std::string replacingRange(std::string_view text, TextRange range, std::string_view replacement) {
  std::u16string units = platform::intl::toUtf16(text);
  // The range is clamped to the text: location 10 on 4 units gives at 4 and length 0, which
  // appends.
  const size_t at = std::min(range.location, units.size());
  const size_t length = std::min(range.length, units.size() - at);
  units.replace(at, length, platform::intl::toUtf16(replacement));
  return platform::intl::toUtf8(units);
}

TextRange lastCharacterRange(std::string_view text) {
  std::u16string units = platform::intl::toUtf16(text);
  if (units.empty()) return {0, 0};
  const char16_t last = units.back();
  // A low surrogate after a high one is one character of two units, such as an emoji.
  const bool pair = units.size() >= 2 && last >= 0xDC00 && last <= 0xDFFF && units[units.size() - 2] >= 0xD800 &&
                    units[units.size() - 2] <= 0xDBFF;
  const size_t length = pair ? 2 : 1;
  return {units.size() - length, length};
}

void typeLines(TextInput& input, std::string_view text, const std::function<void(const std::string&)>& append) {
  while (!text.empty() && input.isFirstResponder()) {
    const size_t newline = text.find('\n');
    const std::string piece(text.substr(0, newline));
    if (!piece.empty()) append(piece);
    if (newline == std::string_view::npos) break;
    // The newline never reaches append; it becomes a return key press, and text after the last
    // newline is appended without one.
    input.pressReturnKey();
    text.remove_prefix(newline + 1);
  }
}

}  // namespace ui
