#include "chat/Emoji.h"

#include "chat/EmojiEmoticons.h"

std::optional<std::string> Emoji::emojiWithCode(int32_t code) {
  const auto c = static_cast<uint32_t>(code);
  const auto second = static_cast<unsigned char>(0x80 + ((c >> 12) & 0x3F));
  // After the lead byte F0 only 90 to BF may follow: anything lower would be an overlong form of a shorter
  // character, which no UTF-8 reader accepts.
  if (second < 0x90) return std::nullopt;
  std::string text;
  text += static_cast<char>(0xF0);
  text += static_cast<char>(second);
  text += static_cast<char>(0x80 + ((c >> 6) & 0x3F));
  text += static_cast<char>(0x80 + (c & 0x3F));
  return text;
}

std::vector<std::string> Emoji::allEmoji() { return EmojiEmoticons::allEmoticons(); }
