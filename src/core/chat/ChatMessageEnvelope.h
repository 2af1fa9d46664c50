// The XML envelope that every chat message travels in, as the content of the messaging service's plain text
// message and as the `data` of each entry of a hot-chat room's chat log. Any thread; everything returned is the
// caller's.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "core/chat/DBMessageModel.h"
#include "platform/json/JsonFwd.h"

class ChatMessageEnvelope {
 public:
  // Envelopes longer than this are read only up to it, as if they broke off there. No sender comes near it.
  static constexpr size_t kMaxEnvelopeLength = 1024 * 1024;
  // Reading stops at the first element nested deeper than this below the root; an envelope's own elements lie
  // one level below it.
  static constexpr int kMaxEnvelopeDepth = 32;

  // "<node>value</node>", the value escaped; an unset or empty value gives the empty element.
  static std::string getXmlStringByNode(std::string_view node, const std::optional<std::string>& value);

  // A CDATA section around the text, split wherever the text holds "]]>" so that it arrives whole; none for
  // an unset text.
  static std::optional<std::string> getCDATA(const std::optional<std::string>& text);
  // A CDATA section around the compact JSON text of an object; none for any other value. A template only so
  // that it takes JSON values alone: texts go to the overload above without ambiguity.
  template <class JsonValue>
  requires std::same_as<JsonValue, platform::Json>
  static std::optional<std::string> getCDATA(const JsonValue& value);

  // The whole envelope of a record: "<message>" around "id", "from", "to", "type", "logo", "name", "time",
  // "identity" and "friendstatus" in that order, then "body" for the types that carry one. One line, no
  // declaration. A photo or voice record lacking its URL, file name or duration writes those members empty.
  static std::string getFinalMessage(const DBMessageModel& message);

  // A received envelope read into a new record: the sender's fields, and the body by type (a card's text is
  // replaced by "[名片]", a photo's or voice message's JSON gives its URL, file name and duration, a voice
  // message starts unplayed). An envelope that is not well formed gives what was complete before the fault; an
  // unset or empty time becomes the current local time. Always a record.
  static DBMessageModel messageWithEnvelope(std::string_view envelope);

  // The merchant screen's reading of one chat-log entry: the sender's fields and the body, with "[名片]",
  // "[图片]" or "[语音]" in place of a card's, photo's or voice message's; the time is always now.
  static DBMessageModel chatLogMessageWithEnvelope(std::string_view envelope);
};
