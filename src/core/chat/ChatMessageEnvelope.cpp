#include "core/chat/ChatMessageEnvelope.h"

#include <utility>

#include "Utils/DateUtils.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/EnvelopeElements.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Clock.h"
#include "platform/text/HtmlEscape.h"

using platform::Json;

namespace {

constexpr const char* kNodeMessage = "message";
constexpr const char* kNodeId = "id";
constexpr const char* kNodeFrom = "from";
constexpr const char* kNodeTo = "to";
constexpr const char* kNodeType = "type";
constexpr const char* kNodeLogo = "logo";
constexpr const char* kNodeName = "name";
constexpr const char* kNodeTime = "time";
constexpr const char* kNodeIdentity = "identity";
constexpr const char* kNodeFriendStatus = "friendstatus";
constexpr const char* kNodeBody = "body";

// Members of the JSON body of photo and voice messages.
constexpr const char* kBodyFileUrl = "fileUrl";
constexpr const char* kBodyFileName = "fileName";
constexpr const char* kBodyTime = "time";

// A name, a nickname or an id holding "<" or "&" would otherwise end the envelope at that element for every
// reader. Readers decode these five, so peers see the text as it was typed.
std::string escaped(std::string_view text) { return platform::html::escapeXml(text); }

std::string element(std::string_view node, std::string_view content) {
  std::string out;
  out.reserve(content.size() + 2 * node.size() + 5);
  out.append("<").append(node).append(">").append(content).append("</").append(node).append(">");
  return out;
}

bool isType(const DBMessageModel& message, const char* type) { return message.msgType == type; }

// The JSON body of a photo or voice message; every member a string, as every peer writes and expects them.
Json fileBody(const std::optional<std::string>& url, const std::optional<std::string>& fileName,
              const std::optional<std::string>& time) {
  Json body = Json::object();
  body[kBodyFileUrl] = url.value_or("");
  body[kBodyFileName] = fileName.value_or("");
  body[kBodyTime] = time.value_or("");
  return body;
}

// A member of a photo or voice body; only a text counts.
std::optional<std::string> bodyText(const std::optional<Json>& body, const char* key) {
  if (!body || !body->is_object()) return std::nullopt;
  const auto found = body->find(key);
  if (found == body->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

EnvelopeElements readElements(std::string_view envelope) {
  return EnvelopeElements::read(envelope, {.maxLength = ChatMessageEnvelope::kMaxEnvelopeLength,
                                           .maxDepth = ChatMessageEnvelope::kMaxEnvelopeDepth});
}

std::string now() { return date_utils::stringFromDate(platform::currentWallTime()); }

}  // namespace

std::string ChatMessageEnvelope::getXmlStringByNode(std::string_view node, const std::optional<std::string>& value) {
  return element(node, value ? escaped(*value) : std::string());
}

std::optional<std::string> ChatMessageEnvelope::getCDATA(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // "]]>" would end the section early; it is cut between its brackets and the rest goes on in a new section,
  // which every reader joins back into one text.
  std::string out = "<![CDATA[";
  size_t from = 0;
  for (size_t found; (found = text->find("]]>", from)) != std::string::npos; from = found + 2) {
    out.append(*text, from, found + 2 - from).append("]]><![CDATA[");
  }
  out.append(*text, from).append("]]>");
  return out;
}

template <class JsonValue>
requires std::same_as<JsonValue, Json> std::optional<std::string> ChatMessageEnvelope::getCDATA(
    const JsonValue& value) {
  if (!value.is_object()) return std::nullopt;
  return getCDATA(std::optional<std::string>(platform::dumpJson(value)));
}
template std::optional<std::string> ChatMessageEnvelope::getCDATA<Json>(const Json& value);

std::string ChatMessageEnvelope::getFinalMessage(const DBMessageModel& message) {
  std::string content;
  content += getXmlStringByNode(kNodeId, message.msgId);
  content += getXmlStringByNode(kNodeFrom, message.senderId);
  content += getXmlStringByNode(kNodeTo, message.convId);
  content += getXmlStringByNode(kNodeType, message.msgType);
  content += getXmlStringByNode(kNodeLogo, message.senderLogo);
  content += getXmlStringByNode(kNodeName, message.senderName);
  content += getXmlStringByNode(kNodeTime, message.sendTime);
  content += getXmlStringByNode(kNodeIdentity, message.identity);
  content += getXmlStringByNode(kNodeFriendStatus, message.friendStatus);

  // Only the types the app sends carry a body; an unset text gives an empty body element.
  bool hasBody = true;
  std::optional<std::string> body;
  if (isType(message, kMessageTypeText) || isType(message, kMessageTypeCard) || isType(message, kMessageTypeFriend)) {
    body = getCDATA(message.msgBody);
  } else if (isType(message, kMessageTypeVoice)) {
    body = getCDATA(fileBody(message.voiceUrl, message.fileName, message.voiceDuration));
  } else if (isType(message, kMessageTypeImage)) {
    body = getCDATA(fileBody(message.imageUrl, message.fileName, std::string()));
  } else {
    hasBody = false;
  }
  if (hasBody) content += element(kNodeBody, body.value_or(""));
  return element(kNodeMessage, content);
}

namespace {

// The fields every envelope carries, whatever its type.
DBMessageModel headerOf(const EnvelopeElements& elements) {
  DBMessageModel message;
  message.senderId = elements.text(kNodeFrom);
  message.convId = elements.text(kNodeTo);
  message.msgId = elements.text(kNodeId);
  message.msgType = elements.text(kNodeType);
  message.senderLogo = elements.text(kNodeLogo);
  message.senderName = elements.text(kNodeName);
  message.sendTime = elements.text(kNodeTime);
  message.identity = elements.text(kNodeIdentity);
  message.friendStatus = elements.text(kNodeFriendStatus);
  return message;
}

}  // namespace

DBMessageModel ChatMessageEnvelope::messageWithEnvelope(std::string_view envelope) {
  const EnvelopeElements elements = readElements(envelope);
  DBMessageModel message = headerOf(elements);
  if (!message.sendTime) message.sendTime = now();

  const std::optional<std::string> body = elements.text(kNodeBody);
  if (isType(message, kMessageTypeCard)) {
    message.msgBody = kMessagePreviewCard;
  } else if (isType(message, kMessageTypeImage)) {
    const std::optional<Json> json = body ? platform::parseJson(*body) : std::nullopt;
    message.imageUrl = bodyText(json, kBodyFileUrl);
    message.fileName = bodyText(json, kBodyFileName);
  } else if (isType(message, kMessageTypeVoice)) {
    const std::optional<Json> json = body ? platform::parseJson(*body) : std::nullopt;
    message.voiceUrl = bodyText(json, kBodyFileUrl);
    message.fileName = bodyText(json, kBodyFileName);
    message.voiceDuration = bodyText(json, kBodyTime);
    message.voiceStatus = kVoiceStatusUnplayed;
  } else {
    message.msgBody = body;
  }
  return message;
}

DBMessageModel ChatMessageEnvelope::chatLogMessageWithEnvelope(std::string_view envelope) {
  const EnvelopeElements elements = readElements(envelope);
  DBMessageModel message = headerOf(elements);
  // A chat-log entry is shown as just said, whatever time it carries.
  message.sendTime = now();
  if (isType(message, kMessageTypeCard)) {
    message.msgBody = kMessagePreviewCard;
  } else if (isType(message, kMessageTypeImage)) {
    message.msgBody = kMessagePreviewImage;
  } else if (isType(message, kMessageTypeVoice)) {
    message.msgBody = kMessagePreviewVoice;
  } else {
    message.msgBody = elements.text(kNodeBody);
  }
  return message;
}
