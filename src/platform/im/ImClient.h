#pragma once

#include <string>
#include <vector>

#include "platform/im/ImCallbacks.h"
#include "platform/json/JsonFwd.h"

namespace platform::im {

class ImClientDelegate;
class ImConversationQuery;

// The client's state, with the service's numbers.
enum class ImClientStatus : int {
  None = 0,  // not yet opened
  Opening = 1,
  Opened = 2,
  Paused = 3,    // the connection was lost
  Resuming = 4,  // reconnecting
  Closing = 5,
  Closed = 6,
};

// One connection to the messaging service under a client id. Its completions and delegate calls run on the
// main loop of the Process that made it, never inside the call that started them. The readers and open and
// close may be called from any thread, the rest from the main thread. Owned by whoever made it; the service
// forgets it when it ends.
class ImClient {
 public:
  virtual ~ImClient() = default;

  // Not retained: the delegate outlives the client or clears itself first.
  virtual void setDelegate(ImClientDelegate* delegate) = 0;
  virtual ImClientDelegate* delegate() const = 0;

  // The id of the last open; empty before the first.
  virtual std::string clientId() const = 0;
  virtual ImClientStatus status() const = 0;

  // Opens under `clientId` (an open client changes to the new id). Fails while the connection is down.
  virtual void open(const std::string& clientId, ImBooleanCallback callback) = 0;
  // Closing a client that is not open succeeds.
  virtual void close(ImBooleanCallback callback) = 0;

  // The conversations that match, oldest first. Needs an open client.
  virtual void findConversations(const ImConversationQuery& query, ImConversationsCallback callback) = 0;
  // Makes a conversation whose members are this client followed by `clientIds`; `attributes` is an object or
  // null. `name` may be empty. The other members are told they were invited. Needs an open client.
  virtual void createConversation(const std::string& name, const std::vector<std::string>& clientIds,
                                  const Json& attributes, ImConversationCallback callback) = 0;
};

}  // namespace platform::im
