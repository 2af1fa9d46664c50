// Two text operations of the input bar (the category MessageInputView on the platform's text).
#pragma once

#include <string>
#include <string_view>

namespace message_input_view {

// The pieces the text splits into at each line feed, plus one: a text without a line feed counts 2. The bar
// takes the larger of this and the text view's own count, so a text of short lines still grows its view.
long numberOfLines(std::string_view text);
// The text without white space and line feeds at either end.
std::string stringByTrimingWhitespace(std::string_view text);

}  // namespace message_input_view
