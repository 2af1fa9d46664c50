// The router method of a conversation's latest messages, which the business tab's strip asks of the merchant's
// room without a login. A room is read by anyone, as the room itself is; any other conversation (a single chat,
// the notices the server's sender tells a user) only with a login of one of its members, and anyone else gets
// what a conversation nobody knows gives: no messages.
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptConversations.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kChatLogMethod = "tarka.velmo.chat.log.get";

// The latest `limit` messages the messaging service holds of a conversation, oldest first: what its chat shows. A
// message whose envelope names another sender than the one the service knows is left out, as the chat leaves it.
Json heldLog(const platform::im::ImConversationRecord& conversation, size_t limit) {
  std::vector<Json> newestFirst;
  for (auto message = conversation.messages.rbegin();
       message != conversation.messages.rend() && newestFirst.size() < limit; ++message) {
    const DBMessageModel said = ChatMessageEnvelope::messageWithEnvelope(message->content);
    if (message->clientId.empty() || said.senderId != message->clientId) continue;
    newestFirst.push_back({{"msgId", said.msgId.value_or(message->messageId)},
                           {"from", message->clientId},
                           {"data", message->content},
                           {"timestamp", std::to_string(message->sendTimestamp)}});
  }
  return Json(std::vector<Json>(newestFirst.rbegin(), newestFirst.rend()));
}

// The latest messages of the world's first history of a room, for a server without the service (or a room it does
// not hold); none for an id the world has no history of.
Json worldLog(const Json& world, const std::string& room, size_t limit) {
  Json entries = Json::array();
  const Json& logs = world["chatLogs"];
  const auto said = logs.find(room);
  if (said == logs.end() || !said->is_array()) return entries;
  const size_t from = said->size() > limit ? said->size() - limit : 0;
  for (size_t i = from; i < said->size(); ++i) {
    const Json& m = (*said)[i];
    entries.push_back({{"msgId", m.value("id", "")},
                       {"from", m.value("from", "")},
                       {"data", DemoData::roomMessageEnvelope(m, room)},
                       {"timestamp", std::to_string(DemoData::historyStamp(m).milliseconds)}});
  }
  return entries;
}

}  // namespace

std::optional<Json> answerChatLog(ServerState& state, const httplib::Request& request, const std::string& method,
                                  const Json& fields) {
  if (method != kChatLogMethod) return std::nullopt;
  const std::string id = fieldText(fields, "convId");
  if (id.empty()) return routerFailure("PARAM_MISSING", "缺少参数convId");
  const long asked = std::strtol(fieldText(fields, "limitNum").c_str(), nullptr, 10);
  if (asked <= 0) return routerFailure("PARAM_INVALID", "limitNum必须为正数");
  // No more than a room keeps from one run to the next.
  const size_t limit = std::min(static_cast<size_t>(asked), kMaxKeptRoomMessages);
  // Held until the reply is made: the log is read under it, as the world is.
  const Asker asker = askingUser(state, request);
  std::optional<Json> log;
  if (state.messaging) {
    state.messaging->readConversation(id, [&](const platform::im::ImConversationRecord* held) {
      if (!held) return;
      const bool member =
          asker.userId && std::find(held->members.begin(), held->members.end(), *asker.userId) != held->members.end();
      log = isRoom(held->attributes) || member ? heldLog(*held, limit) : Json::array();
    });
  }
  return routerSuccess({{"chatLogList", log ? std::move(*log) : worldLog(state.world, id, limit)}});
}

}  // namespace devserver
