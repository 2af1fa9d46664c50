// The characters of the Unicode emoticons block (U+1F600 to U+1F64F without U+1F641 to U+1F644), one method
// each named after the character's Unicode name, and the chat's list of 35 emoji. The rows are in
// EmotionTables.inc. No state. Any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

class EmojiEmoticons {
 public:
  // grinningFace() is "😀" (U+1F600), and so on through personWithFoldedHands() (U+1F64F).
#define VELMO_EMOTICON(name, code) static std::string name();
#include "chat/EmotionTables.inc"
#undef VELMO_EMOTICON

  // A new list of the emoji list's characters, in order.
  static std::vector<std::string> allEmoticons();

  // The named characters in code-point order, for code that needs them all (a picker, a check of the names).
  struct Named {
    std::string_view name;
    char32_t codePoint;
  };
  static std::span<const Named> namedEmoticons();
};
