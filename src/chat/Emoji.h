// Emoji characters from their code points. No state. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Emoji {
 public:
  // The UTF-8 text of one character made as a four-byte sequence from the code point's low 18 bits: the code
  // points U+10000 to U+3FFFF come out as themselves, and the bits above bit 17 are dropped (so 0x5F600 gives
  // U+1F600 again). None when those bits make no four-byte character (below U+10000 after the drop), as the
  // bytes would then be no valid UTF-8.
  static std::optional<std::string> emojiWithCode(int32_t code);
  // The emoji list of EmojiEmoticons::allEmoticons, as a new list.
  static std::vector<std::string> allEmoji();
};
