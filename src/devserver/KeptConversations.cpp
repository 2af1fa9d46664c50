#include "devserver/KeptConversations.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/chat/ChatConstants.h"
#include "devserver/KeptFields.h"
#include "devserver/Notices.h"
#include "platform/json/JsonParse.h"

namespace devserver {

using platform::Json;
using platform::im::ImConversationRecord;
using platform::im::ImMessage;

namespace {

// Attributes nest no deeper than this, so the file (an object, its list, an entry, then the attributes) and a
// journal line (an object, its entry, then the attributes) stay well inside the nesting their reader takes.
constexpr size_t kMaxKeptAttributeNesting = 64;
static_assert(kMaxKeptAttributeNesting + 3 < static_cast<size_t>(platform::kMaxJsonDepth));

// An id of the service (a conversation's, a message's, a client's): what the service and the app make, never a
// path or a line of text.
bool plainMessagingId(const std::string& id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '.';
  });
}

// Whether a value nests no deeper than `levels` (an object of texts and numbers is one), found without recursing,
// and before anything recursive (the JSON writer) goes through it.
bool nestsWithin(const Json& value, size_t levels) {
  std::vector<std::pair<const Json*, size_t>> open = {{&value, 0}};
  while (!open.empty()) {
    const auto [at, depth] = open.back();
    open.pop_back();
    if (!at->is_structured()) continue;
    if (depth == levels) return false;
    for (const auto& inner : *at) open.emplace_back(&inner, depth + 1);
  }
  return true;
}

// What a conversation may be kept with, the same on both sides: the writer leaves out one the reader would refuse,
// the reader one the writer would not have written. The messages are each checked on their own.
bool keptConversationFields(const std::string& id, const std::string& name, const std::string& creator,
                            const std::vector<std::string>& members, const Json& attributes) {
  return plainMessagingId(id) && !isNoticeConversation(id) && keptText(name, kMaxKeptNameBytes) &&
         (creator.empty() || plainMessagingId(creator)) && members.size() <= kMaxKeptMembers &&
         std::all_of(members.begin(), members.end(), plainMessagingId) && attributes.is_object() &&
         nestsWithin(attributes, kMaxKeptAttributeNesting) &&
         platform::dumpJson(attributes).size() <= kMaxKeptAttributeBytes;
}

bool keptMessageFields(const std::string& id, const std::string& from, const std::string& content, int64_t timestamp) {
  return plainMessagingId(id) && plainMessagingId(from) && keptText(content, kMaxKeptMessageBytes) && timestamp >= 0;
}

// The server's own addresses in a message's envelope as the file keeps them: the sender's avatar ("<logo>") and
// the photo or voice message's file ("fileUrl" of the body) the server handed out are written with "{base}" for
// the server's address, as the demo world writes its own, and read back at the address the server has then. So a
// next run on another port names its own pictures and files; a peer's other text is kept as it came. An address is
// the server's only with the "/" after its port: "http://127.0.0.1:4000" is no part of "http://127.0.0.1:40001/".
constexpr std::string_view kBase = "{base}";
constexpr std::string_view kAddressFields[] = {"<logo>", "\"fileUrl\":\""};

std::string replacedAfterFields(std::string_view content, std::string_view from, std::string_view to) {
  std::string out(content);
  for (const std::string_view field : kAddressFields) {
    const std::string was = std::string(field) + std::string(from) + "/";
    const std::string now = std::string(field) + std::string(to) + "/";
    for (size_t at = out.find(was); at != std::string::npos; at = out.find(was, at + now.size())) {
      out.replace(at, was.size(), now);
    }
  }
  return out;
}

}  // namespace

bool isRoom(const Json& attributes) {
  const auto type = attributes.find(kConversationAttributeType);
  return type != attributes.end() && type->is_number() && type->get<double>() != 0;
}

std::optional<Json> keptConversationEntry(const ImConversationRecord& conversation) {
  // What peers named it passes through the service unchecked: checked and written as the file will hold it.
  std::string name = keptForm(conversation.name);
  if (!keptConversationFields(conversation.conversationId, name, conversation.creator, conversation.members,
                              conversation.attributes)) {
    return std::nullopt;
  }
  return Json{{"id", conversation.conversationId},     {"name", std::move(name)},
              {"creator", conversation.creator},       {"members", conversation.members},
              {"attributes", conversation.attributes}, {"mutedBy", conversation.mutedBy}};
}

std::optional<Json> keptMessageEntry(const ImMessage& message, std::string_view base) {
  std::string content = keptForm(message.content);
  if (!base.empty()) content = replacedAfterFields(content, base, kBase);
  if (!keptMessageFields(message.messageId, message.clientId, content, message.sendTimestamp)) return std::nullopt;
  return Json{{"id", message.messageId},
              {"from", message.clientId},
              {"content", std::move(content)},
              {"timestamp", message.sendTimestamp}};
}

std::optional<ImConversationRecord> conversationOfEntry(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  ImConversationRecord conversation;
  conversation.conversationId = fieldText(entry, "id");
  conversation.name = fieldText(entry, "name");
  conversation.creator = fieldText(entry, "creator");
  const auto members = entry.find("members");
  const auto attributes = entry.find("attributes");
  if (members == entry.end() || !members->is_array() || attributes == entry.end()) return std::nullopt;
  std::unordered_set<std::string> memberSet;
  for (const auto& member : *members) {
    if (!member.is_string()) return std::nullopt;
    if (memberSet.insert(member.get<std::string>()).second) conversation.members.push_back(member.get<std::string>());
  }
  if (!keptConversationFields(conversation.conversationId, conversation.name, conversation.creator,
                              conversation.members, *attributes)) {
    return std::nullopt;
  }
  conversation.attributes = *attributes;
  if (const auto muted = entry.find("mutedBy"); muted != entry.end() && muted->is_array()) {
    for (const auto& member : *muted) {
      if (member.is_string() && memberSet.contains(member.get<std::string>())) {
        conversation.mutedBy.insert(member.get<std::string>());
      }
    }
  }
  return conversation;
}

std::optional<ImMessage> messageOfEntry(const Json& entry, const std::string& conversationId, std::string_view base) {
  ImMessage message;
  message.messageId = fieldText(entry, "id");
  message.clientId = fieldText(entry, "from");
  message.content = fieldText(entry, "content");
  message.conversationId = conversationId;
  const auto timestamp = entry.is_object() ? entry.find("timestamp") : entry.end();
  if (timestamp == entry.end() || !timestamp->is_number_integer()) return std::nullopt;
  message.sendTimestamp = timestamp->get<int64_t>();
  if (!keptMessageFields(message.messageId, message.clientId, message.content, message.sendTimestamp)) {
    return std::nullopt;
  }
  if (!base.empty()) message.content = replacedAfterFields(message.content, kBase, base);
  return message;
}

}  // namespace devserver
