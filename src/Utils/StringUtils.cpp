#include "Utils/StringUtils.h"

#include <string>

#include "Utils/DateFormatterUtils.h"
#include "platform/intl/UnicodeText.h"
#include "platform/intl/Utf.h"
#include "platform/json/Json.h"

namespace string_utils {
namespace {

constexpr std::string_view kStoredTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Whether one composed character sequence, in UTF-16 units, is an emoji: pictographs of the supplementary
// planes from U+1D000 to U+1F77F, keycap sequences, and the single symbols listed.
bool isEmojiSequence(std::u16string_view sequence) {
  const char16_t high = sequence[0];
  if (high >= 0xD800 && high <= 0xDBFF) {
    if (sequence.size() < 2) return false;
    const char32_t low = sequence[1];
    const char32_t codePoint = ((high - 0xD800u) * 0x400u) + (low - 0xDC00u) + 0x10000u;
    return codePoint >= 0x1D000 && codePoint <= 0x1F77F;
  }
  if (sequence.size() > 1) return sequence[1] == 0x20E3;
  return (high >= 0x2100 && high <= 0x27FF) || (high >= 0x2B05 && high <= 0x2B07) ||
         (high >= 0x2934 && high <= 0x2935) || (high >= 0x3297 && high <= 0x3299) || high == 0x00A9 || high == 0x00AE ||
         high == 0x303D || high == 0x3030 || high == 0x2B55 || high == 0x2B1C || high == 0x2B1B || high == 0x2B50;
}

}  // namespace

std::string trim(std::string_view text) { return platform::intl::trimWhitespace(text); }

std::string replaceEmpty(const std::optional<std::string>& value) { return value.value_or(std::string()); }

template <class JsonValue>
requires std::same_as<JsonValue, platform::Json> JsonValue replaceEmpty(const JsonValue& value) {
  return value.is_null() ? JsonValue("") : value;
}
template platform::Json replaceEmpty<platform::Json>(const platform::Json& value);

std::optional<platform::WallTime> dateFromString(std::string_view text) {
  return date_formatter_utils::dateFormatterWithFormat(std::string(kStoredTimeFormat)).dateFromString(text);
}

std::optional<platform::WallTime> stringToDate(std::string_view text) {
  const size_t length = platform::intl::utf16Length(text);
  if (length <= 9) return platform::currentWallTime();
  std::string full(text);
  if (length == 10) full += " 00:00:00";
  // Read in the device's zone, the one the picker's wheels show and its chosen day is written in: a day read in
  // another zone would show on the wheels as the day before or after the one sent back.
  return date_formatter_utils::dateFormatterWithFormat(std::string(kStoredTimeFormat)).dateFromString(full);
}

bool stringContainsEmoji(std::string_view text) {
  const std::u16string units = platform::intl::toUtf16(text);
  bool found = false;
  for (std::u16string_view sequence : platform::intl::composedCharacterSequences(units)) {
    if (isEmojiSequence(sequence)) found = true;
  }
  return found;
}

platform::AttributedString attributedMsgText(std::string_view text, std::string_view part) {
  platform::AttributedString attributed{std::string(text)};
  const size_t location = part.empty() ? std::string_view::npos : text.find(part);
  if (location != std::string_view::npos) {
    platform::AttributedString::Attributes highlight;
    highlight.font = platform::AttributedString::Font::systemFont(14);
    highlight.foregroundColor = platform::AttributedString::Color::rgb(85, 183, 0);
    attributed.addAttributes(highlight, location, part.size());
  }
  return attributed;
}

}  // namespace string_utils
