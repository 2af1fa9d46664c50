// What the messaging service's conversations are kept as in the server's data directory ("messaging.json" and its
// journal): one rule for each kept field, the same function where the writer makes an entry and where the reader
// takes one back (KeptFields.h), so that the writer never writes what the next run would leave out. Internal to the
// server.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/DevServerState.h"
#include "platform/im/ImConversationRecord.h"
#include "platform/im/ImMessage.h"
#include "platform/json/Json.h"

namespace devserver {

// What is kept at most: conversations, the members of one, a room's newest messages, a message's, a name's and the
// attributes' bytes, and all of it together, which stays well inside the bound of a kept file. A change past one of
// these is refused, never kept in place of what is.
inline constexpr size_t kMaxKeptConversations = 1000;
inline constexpr size_t kMaxKeptMembers = 2000;
inline constexpr size_t kMaxKeptRoomMessages = 50;
inline constexpr size_t kMaxKeptMessageBytes = 16 * 1024;
inline constexpr size_t kMaxKeptNameBytes = 512;
inline constexpr size_t kMaxKeptAttributeBytes = 4096;
inline constexpr size_t kKeptMessagingBudget = size_t{3} << 20;
static_assert(kKeptMessagingBudget + (size_t{64} << 10) < kMaxKeptFileBytes);

// A room, as the app tells one from a single chat: a non-zero "type". Only a room's messages are kept; a single
// chat's are the phones' to keep.
bool isRoom(const platform::Json& attributes);

// A conversation as it is kept, its messages aside: {"id", "name", "creator", "members", "attributes", "mutedBy"},
// what peers named it in its kept form. None when its reader would not take it back, and for the server's own notice
// conversations, which are made again with the next notice.
std::optional<platform::Json> keptConversationEntry(const platform::im::ImConversationRecord& conversation);
// A room's message as it is kept: {"id", "from", "content", "timestamp"}, the server's own addresses in it (at
// `base`) kept without the server's address. None when its reader would not take it back.
std::optional<platform::Json> keptMessageEntry(const platform::im::ImMessage& message, std::string_view base);

// A kept conversation read back, its messages aside (each member once, the muting only of members); none for an
// entry the writer would not have written.
std::optional<platform::im::ImConversationRecord> conversationOfEntry(const platform::Json& entry);
// A kept message of the conversation `conversationId` read back, with the server's own addresses at `base`; none
// for an entry the writer would not have written.
std::optional<platform::im::ImMessage> messageOfEntry(const platform::Json& entry, const std::string& conversationId,
                                                      std::string_view base);

}  // namespace devserver
