#include "chatkit/StringMessageInputView.h"

#include <algorithm>
#include <array>

namespace message_input_view {
namespace {

// White space and line feeds as the platform counts them, in UTF-8: the ASCII ones, the next line, the
// no-break space, the en and em spaces up to the hair space, the line and paragraph separators and the
// ideographic space that Chinese text puts between words.
constexpr std::array<std::string_view, 22> kBlanks = {" ",
                                                      "\t",
                                                      "\n",
                                                      "\r",
                                                      "\v",
                                                      "\f",
                                                      "\xC2\x85",
                                                      "\xC2\xA0",
                                                      "\xE2\x80\x80",
                                                      "\xE2\x80\x81",
                                                      "\xE2\x80\x82",
                                                      "\xE2\x80\x83",
                                                      "\xE2\x80\x84",
                                                      "\xE2\x80\x85",
                                                      "\xE2\x80\x86",
                                                      "\xE2\x80\x87",
                                                      "\xE2\x80\x88",
                                                      "\xE2\x80\x89",
                                                      "\xE2\x80\x8A",
                                                      "\xE2\x80\xA8",
                                                      "\xE2\x80\xA9",
                                                      "\xE3\x80\x80"};

}  // namespace

long numberOfLines(std::string_view text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 2; }

std::string stringByTrimingWhitespace(std::string_view text) {
  for (bool trimmed = true; trimmed && !text.empty();) {
    trimmed = false;
    for (std::string_view blank : kBlanks) {
      if (text.starts_with(blank)) {
        text.remove_prefix(blank.size());
        trimmed = true;
      }
      if (text.ends_with(blank)) {
        text.remove_suffix(blank.size());
        trimmed = true;
      }
    }
  }
  return std::string(text);
}

}  // namespace message_input_view
