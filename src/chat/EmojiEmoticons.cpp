#include "chat/EmojiEmoticons.h"

#include <array>

#include "chat/Emoji.h"

namespace {

constexpr std::array kNamed = {
#define VELMO_EMOTICON(name, code) EmojiEmoticons::Named{#name, code},
#include "chat/EmotionTables.inc"
#undef VELMO_EMOTICON
};

constexpr std::array kEmojiList = {
#define VELMO_EMOJI(code) code,
#include "chat/EmotionTables.inc"
#undef VELMO_EMOJI
};
static_assert(kNamed.size() == 76 && kEmojiList.size() == 35);

// Every row of the emoticons block lies in the range emojiWithCode writes, so none of them is ever empty.
std::string character(int32_t code) { return Emoji::emojiWithCode(code).value_or(std::string()); }

}  // namespace

#define VELMO_EMOTICON(name, code) \
  std::string EmojiEmoticons::name() { return character(code); }
#include "chat/EmotionTables.inc"
#undef VELMO_EMOTICON

std::vector<std::string> EmojiEmoticons::allEmoticons() {
  std::vector<std::string> list;
  list.reserve(kEmojiList.size());
  for (int32_t code : kEmojiList) list.push_back(character(code));
  return list;
}

std::span<const EmojiEmoticons::Named> EmojiEmoticons::namedEmoticons() { return kNamed; }
