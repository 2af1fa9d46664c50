/*
 * Builds the chat's emotion groups and converts emoji between code text and characters, from the
 * rows of EmotionTables.inc. Each getter copies or formats a table into a new list, and each group
 * function wraps one list in a single new XHEmotionManager titled kEmotionName. convertWithText
 * walks the formatted code texts and rewrites the text once per code, in table order.
 */
#include "chat/EmotionUtils.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "chat/Emoji.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/Image.h"

namespace {

constexpr std::array kCustomEmotions = {
#define VELMO_CUSTOM_EMOTION(name) name,
#include "chat/EmotionTables.inc"
#undef VELMO_CUSTOM_EMOTION
};

constexpr std::array kEmotionCodes = {
#define VELMO_EMOTION_CODE(code) code,
#include "chat/EmotionTables.inc"
#undef VELMO_EMOTION_CODE
};

// These counts are the ones the header promises (53 names, 33 codes); a change to the table must
// change both.
static_assert(kCustomEmotions.size() == 53 && kEmotionCodes.size() == 33);

// 32 animated entries cycle through 16 cover pictures, so each picture appears twice.
constexpr long kGifEmotions = 32;
constexpr long kGifPictures = 16;

// A new, empty group titled kEmotionName; callers fill its emotions.
std::shared_ptr<XHEmotionManager> group() {
  auto manager = std::make_shared<XHEmotionManager>();
  manager->emotionName = EmotionUtils::kEmotionName;
  return manager;
}

// The path is kept as given (possibly none); the cover picture is whatever the bundle yields for
// that name.
std::shared_ptr<XHEmotion> emotion(std::optional<std::string> path, std::string_view picture) {
  auto made = std::make_shared<XHEmotion>();
  made->emotionPath = std::move(path);
  made->emotionConverPhoto = ui::Image::named(picture);
  return made;
}

// Every occurrence of `from` in `text` replaced by `to`, left to right, never looking into what was put in.
std::string replaceAll(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  // Searching resumes after each match, so text just appended from `to` is never searched again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  // No match leaves start at 0, and the text comes back unchanged without copying the pieces.
  if (start == 0) return text;
  out.append(text, start, std::string::npos);
  return out;
}

}  // namespace

std::vector<std::string> EmotionUtils::getCustomEmotions() { return {kCustomEmotions.begin(), kCustomEmotions.end()}; }

std::vector<std::shared_ptr<XHEmotionManager>> EmotionUtils::getCustomEmotionManagers() {
  auto manager = group();
  for (const std::string& name : getCustomEmotions()) {
    // Path and picture are the same string, "def_" plus the name, e.g. "def_0000happy".
    manager->emotions.push_back(emotion("def_" + name, "def_" + name));
  }
  return {manager};
}

std::vector<std::string> EmotionUtils::getEmotionCodes() {
  std::vector<std::string> codes;
  for (int32_t code : kEmotionCodes) {
    char text[16];
    std::snprintf(text, sizeof text, "\\u%05x", static_cast<unsigned>(code));
    codes.emplace_back(text);
  }
  return codes;
}

std::vector<std::shared_ptr<XHEmotionManager>> EmotionUtils::getEmotionManagers() {
  auto manager = group();
  for (const std::string& code : getEmotionCodes()) {
    manager->emotions.push_back(emotion(code, std::string_view(code).substr(1)));
  }
  return {manager};
}

std::vector<std::shared_ptr<XHEmotionManager>> EmotionUtils::getGifEmotions() {
  auto manager = group();
  const platform::Bundle& bundle = platform::Bundle::main();
  for (long i = 0; i < kGifEmotions; ++i) {
    std::optional<std::string> path;
    // i % 2 alternates Demo0.gif and Demo1.gif; a missing file leaves the path unset and the
    // emotion is still listed.
    if (auto file = bundle.pathForResource("Demo" + std::to_string(i % 2) + ".gif", "")) path = file->string();
    // The picture index wraps at 16, so i = 17 takes "section0_emotion1".
    manager->emotions.push_back(emotion(std::move(path), "section0_emotion" + std::to_string(i % kGifPictures)));
  }
  return {manager};
}

std::string EmotionUtils::convertWithText(std::string_view text, bool toEmoji) {
  std::string converted(text);
  for (const std::string& code : getEmotionCodes()) {
    // The code point is read back from the code text itself, so the text and the character cannot disagree.
    const auto point = static_cast<int32_t>(std::strtol(code.c_str() + 2, nullptr, 16));
    const auto character = Emoji::emojiWithCode(point);
    // A code that emojiWithCode rejects is left alone in both directions.
    if (!character) continue;
    // Each code rewrites the result of the one before it, so the replacements happen in table
    // order.
    converted = toEmoji ? replaceAll(converted, code, *character) : replaceAll(converted, *character, code);
  }
  return converted;
}
