#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/im/ImCallbacks.h"
#include "platform/im/ImMessage.h"
#include "platform/json/JsonFwd.h"

namespace platform::im {

// A conversation of the messaging service as one client sees it. The readers answer what the service holds
// now; the operations act for that client and complete on its Process's main loop. Shared by whoever holds it;
// readers any thread, operations main thread.
class ImConversation {
 public:
  virtual ~ImConversation() = default;

  virtual std::string conversationId() const = 0;
  // Empty for a conversation made without a name.
  virtual std::string name() const = 0;
  // Client ids, in the order they became members.
  virtual std::vector<std::string> members() const = 0;
  // A JSON object (empty when there are none).
  virtual Json attributes() const = 0;
  // Whether this client has muted the conversation.
  virtual bool muted() const = 0;

  // Becomes a member; being one already succeeds and changes nothing.
  virtual void join(ImBooleanCallback callback) = 0;
  // Stops being a member; not being one succeeds and changes nothing.
  virtual void quit(ImBooleanCallback callback) = 0;
  virtual void mute(ImBooleanCallback callback) = 0;
  virtual void unmute(ImBooleanCallback callback) = 0;
  // `changes` is an object: "name" (text) renames, "attrs" (an object) replaces the attributes; other keys are
  // left alone. Members only.
  virtual void update(const Json& changes, ImBooleanCallback callback) = 0;
  // Sends to the other members. Members only.
  virtual void sendMessage(const ImMessage& message, ImBooleanCallback callback) = 0;
  // Up to `limit` messages sent before the message `messageId`, or, when that is empty or unknown, before the
  // time `timestamp` (milliseconds; 0 for the newest); oldest first. Members only.
  virtual void queryMessagesBeforeId(const std::string& messageId, int64_t timestamp, int limit,
                                     ImMessagesCallback callback) = 0;
};

}  // namespace platform::im
