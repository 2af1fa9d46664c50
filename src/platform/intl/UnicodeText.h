// Character classes, trimming, user-perceived characters and caseless comparison, by Unicode's rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::intl {

// The platform's white space: every space separator (general category Zs, the ideographic space U+3000
// included) and the tab. Line breaks are not white space.
bool isWhitespace(char32_t c);

// White space as above, and the line and paragraph breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isWhitespaceOrNewline(char32_t c);

// The text without white space (isWhitespace) at either end. Ill-formed bytes are not white space; they stay
// as they are, like everything between the ends.
std::string trimWhitespace(std::string_view utf8);

// The composed character sequences (extended grapheme clusters) of a text, first to last, as views into it.
// A text ICU cannot take whole (over 2^31 units) counts as one sequence.
std::vector<std::u16string_view> composedCharacterSequences(std::u16string_view text);

// True when the two texts are equal ignoring letter case (full case folding) and the difference between
// composed and decomposed forms of the same characters.
bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform::intl
