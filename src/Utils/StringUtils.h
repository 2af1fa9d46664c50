// Small text operations shared by screens and services. Texts are UTF-8; where a rule counts characters it
// counts UTF-16 units, as the platform's texts do. Any thread.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"
#include "platform/runtime/Clock.h"
#include "platform/text/AttributedString.h"

namespace string_utils {

// The text without white space at either end: every space separator (the ideographic space included) and
// tabs. Line breaks stay.
std::string trim(std::string_view text);

// The text itself, or the empty text when it is absent.
std::string replaceEmpty(const std::optional<std::string>& value);

// A JSON value with null turned into the empty text; any other value (a text, a number, ...) unchanged. A
// template only so that it takes JSON values alone: texts go to the overload above without ambiguity.
template <class JsonValue>
requires std::same_as<JsonValue, platform::Json> JsonValue replaceEmpty(const JsonValue& value);

// The date that the whole text gives in "yyyy-MM-dd HH:mm:ss" in the device's locale and time zone; none
// otherwise (a bare day included).
std::optional<platform::WallTime> dateFromString(std::string_view text);

// The date picker's lenient reading: a bare day of 10 characters is read at 00:00:00; a text of 9 characters
// or fewer gives the current moment without being read; anything else is read as "yyyy-MM-dd HH:mm:ss" in the
// device's time zone (calendar year), none when it does not match.
std::optional<platform::WallTime> stringToDate(std::string_view text);

// True when a composed character sequence of the text is an emoji by the app's fixed code ranges.
bool stringContainsEmoji(std::string_view text);

// The text with its first occurrence of `part` in the system font of 14 points and RGB(85,183,0); the rest
// carries no attributes. Without an occurrence (or with an empty part) the whole text is plain. Ranges are
// bytes of the UTF-8 text.
platform::AttributedString attributedMsgText(std::string_view text, std::string_view part);

}  // namespace string_utils
