// The messaging service's conversations kept in the server's data directory ("messaging.json"), beside the rest of
// the kept world: each conversation's id, name, creator, members, attributes and muting, and the rooms' newest
// messages, so that the next run's single chats keep their ids (a chat stored on the phone opens again) and the
// rooms say what they said. The file is written by a thread of its own after the service changes, the changes that
// come while it writes going into the next write, and once more when the server stops. The server's own addresses in
// the messages are kept without its port, so they follow the server to the port of the next run.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/chat/ChatConstants.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "platform/im/ImConversationRecord.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"

namespace devserver {

using platform::Json;
using platform::im::ImConversationRecord;
using platform::im::ImMessage;

namespace {

constexpr const char* kMessagingFile = "messaging.json";
// What a kept file holds at most, and what is left out past it. Ids and members are kept before any message, so
// that a conversation keeps its id whatever its rooms said; the whole stays well inside kMaxKeptFileBytes.
constexpr size_t kMaxKeptConversations = 1000;
constexpr size_t kMaxKeptMembers = 2000;
constexpr size_t kMaxKeptRoomMessages = 50;
constexpr size_t kMaxKeptMessageBytes = 16 * 1024;
constexpr size_t kMaxKeptNameBytes = 512;
constexpr size_t kMaxKeptAttributeBytes = 4096;
constexpr size_t kKeptMessagingBudget = size_t{3} << 20;
static_assert(kKeptMessagingBudget < kMaxKeptFileBytes);
// Attributes nest no deeper than this, so the file (an object, its list, an entry, then the attributes) stays well
// inside the nesting its reader takes.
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
  return plainMessagingId(id) && keptText(name, kMaxKeptNameBytes) && (creator.empty() || plainMessagingId(creator)) &&
         members.size() <= kMaxKeptMembers && std::all_of(members.begin(), members.end(), plainMessagingId) &&
         attributes.is_object() && nestsWithin(attributes, kMaxKeptAttributeNesting) &&
         platform::dumpJson(attributes).size() <= kMaxKeptAttributeBytes;
}

bool keptMessageFields(const std::string& id, const std::string& from, const std::string& content, int64_t timestamp) {
  return plainMessagingId(id) && plainMessagingId(from) && keptText(content, kMaxKeptMessageBytes) && timestamp >= 0;
}

// The server's own addresses in a message's envelope as the file keeps them: the sender's avatar ("<logo>") and
// the photo or voice message's file ("fileUrl" of the body) the server handed out are written with "{base}" for
// the server's address, as the demo world writes its own, and read back at the address the server has then. So a
// next run on another port names its own pictures and files; a peer's other text is kept as it came.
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

std::string keptAddresses(std::string_view content, std::string_view base) {
  return base.empty() ? std::string(content) : replacedAfterFields(content, base, kBase);
}

std::string servedAddresses(std::string_view content, std::string_view base) {
  return base.empty() ? std::string(content) : replacedAfterFields(content, kBase, base);
}

// A room, as the app tells one from a single chat: a non-zero "type".
bool isRoom(const Json& attributes) {
  const auto type = attributes.find(kConversationAttributeType);
  return type != attributes.end() && type->is_number() && type->get<double>() != 0;
}

// What the service holds, as the file keeps it, within the bounds above; `base` the server's address.
Json keptConversations(const platform::im::InProcessImService& messaging, std::string_view base) {
  std::vector<Json> entries;
  std::unordered_map<std::string, size_t> roomAt;
  size_t total = 0;
  bool full = false;
  messaging.readConversations([&](const ImConversationRecord& conversation) {
    if (full) return;
    // What peers named it passes through the service unchecked: checked and written as the file will hold it.
    std::string name = keptForm(conversation.name);
    if (!keptConversationFields(conversation.conversationId, name, conversation.creator, conversation.members,
                                conversation.attributes)) {
      return;
    }
    Json entry = {{"id", conversation.conversationId},
                  {"name", std::move(name)},
                  {"creator", conversation.creator},
                  {"members", conversation.members},
                  {"attributes", conversation.attributes},
                  {"mutedBy", conversation.mutedBy},
                  {"messages", Json::array()}};
    const size_t size = platform::dumpJson(entry).size() + 1;
    if (entries.size() >= kMaxKeptConversations || total + size > kKeptMessagingBudget) {
      full = true;
      return;
    }
    total += size;
    if (isRoom(conversation.attributes)) roomAt.emplace(conversation.conversationId, entries.size());
    entries.push_back(std::move(entry));
  });
  // Then the rooms' newest messages, as far as the file's budget goes.
  messaging.readConversations([&](const ImConversationRecord& conversation) {
    const auto at = roomAt.find(conversation.conversationId);
    if (at == roomAt.end()) return;
    std::vector<Json> newestFirst;
    for (auto message = conversation.messages.rbegin();
         message != conversation.messages.rend() && newestFirst.size() < kMaxKeptRoomMessages; ++message) {
      std::string content = keptAddresses(keptForm(message->content), base);
      if (!keptMessageFields(message->messageId, message->clientId, content, message->sendTimestamp)) continue;
      Json kept = {{"id", message->messageId},
                   {"from", message->clientId},
                   {"content", std::move(content)},
                   {"timestamp", message->sendTimestamp}};
      const size_t size = platform::dumpJson(kept).size() + 1;
      if (total + size > kKeptMessagingBudget) break;
      total += size;
      newestFirst.push_back(std::move(kept));
    }
    entries[at->second]["messages"] = Json(std::vector<Json>(newestFirst.rbegin(), newestFirst.rend()));
  });
  return Json{{"conversations", std::move(entries)}};
}

// The conversation of a kept entry, its messages at the server's address `base`; none when the entry is not one the
// server wrote.
std::optional<ImConversationRecord> keptConversation(const Json& entry, std::string_view base) {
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
  const auto messages = entry.find("messages");
  if (messages == entry.end() || !messages->is_array()) return conversation;
  // The newest ones, when a file holds more than the server keeps.
  const size_t from = messages->size() - std::min(messages->size(), kMaxKeptRoomMessages);
  std::unordered_set<std::string> seen;
  for (size_t i = from; i < messages->size(); ++i) {
    const Json& kept = (*messages)[i];
    ImMessage message;
    message.messageId = fieldText(kept, "id");
    message.clientId = fieldText(kept, "from");
    message.content = fieldText(kept, "content");
    message.conversationId = conversation.conversationId;
    const auto timestamp = kept.find("timestamp");
    if (timestamp == kept.end() || !timestamp->is_number_integer()) continue;
    message.sendTimestamp = timestamp->get<int64_t>();
    if (!keptMessageFields(message.messageId, message.clientId, message.content, message.sendTimestamp) ||
        !seen.insert(message.messageId).second) {
      continue;
    }
    message.content = servedAddresses(message.content, base);
    conversation.messages.push_back(std::move(message));
  }
  return conversation;
}

}  // namespace

struct KeptMessaging::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool dirty = false;
  bool ending = false;
  // Null once the keeper ends: a change heard late does nothing to the server.
  ServerState* state = nullptr;
};

KeptMessaging::KeptMessaging(ServerState& state, std::shared_ptr<platform::im::InProcessImService> messaging)
    : state_(state), base_(state.baseUrl), messaging_(std::move(messaging)), shared_(std::make_shared<Shared>()) {
  if (const auto kept = readKeptFile(state_, kMessagingFile)) {
    const auto list = kept->find("conversations");
    std::vector<ImConversationRecord> conversations;
    std::unordered_set<std::string> ids;
    if (list != kept->end() && list->is_array()) {
      for (const auto& entry : *list) {
        if (conversations.size() >= kMaxKeptConversations) break;
        auto conversation = keptConversation(entry, base_);
        if (conversation && ids.insert(conversation->conversationId).second) {
          conversations.push_back(std::move(*conversation));
        }
      }
    }
    messaging_->restoreConversations(std::move(conversations));
  }
  shared_->state = &state_;
  const bool keeps = !state_.dataDirectory.empty();
  std::weak_ptr<platform::im::InProcessImService> service = messaging_;
  messaging_->setChangeObserver([shared = shared_, service, keeps](const ImMessage* sent) {
    std::lock_guard lock(shared->mutex);
    if (!shared->state) return;
    if (sent) {
      if (auto messaging = service.lock()) noteFriendRequestSent(*shared->state, *messaging, *sent);
    }
    if (!keeps) return;
    shared->dirty = true;
    shared->changed.notify_one();
  });
  if (keeps) writer_ = std::thread([this] { writeWhenChanged(); });
}

KeptMessaging::~KeptMessaging() {
  messaging_->setChangeObserver({});
  {
    std::lock_guard lock(shared_->mutex);
    shared_->state = nullptr;
    shared_->ending = true;
  }
  shared_->changed.notify_one();
  if (writer_.joinable()) writer_.join();
}

void KeptMessaging::writeWhenChanged() {
  std::unique_lock lock(shared_->mutex);
  for (;;) {
    shared_->changed.wait(lock, [this] { return shared_->dirty || shared_->ending; });
    if (!shared_->dirty) return;
    shared_->dirty = false;
    lock.unlock();
    // Every text is in its kept form already (KeptFields.h); the dump replaces rather than throws all the same, on
    // this thread, which nothing catches.
    writeKeptText(state_, kMessagingFile, platform::dumpJson(keptConversations(*messaging_, base_)));
    lock.lock();
  }
}

}  // namespace devserver
