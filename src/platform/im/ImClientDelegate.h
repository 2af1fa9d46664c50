#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/im/ImMessage.h"

namespace platform::im {

class ImClient;
class ImConversation;

// What a client reports, on the main loop of the Process that owns it. Every method may be left out.
class ImClientDelegate {
 public:
  virtual ~ImClientDelegate() = default;

  // The connection was lost; the client's status is paused.
  virtual void imClientPaused(ImClient& /*client*/) {}
  // The connection is back and the client reconnects; its status is resuming.
  virtual void imClientResuming(ImClient& /*client*/) {}
  // The client is open again. Messages that came meanwhile follow.
  virtual void imClientResumed(ImClient& /*client*/) {}

  virtual void didReceiveCommonMessage(const std::shared_ptr<ImConversation>& /*conversation*/,
                                       const ImMessage& /*message*/) {}
  // Others joined, or were added by `byClientId`.
  virtual void membersAdded(const std::shared_ptr<ImConversation>& /*conversation*/,
                            const std::vector<std::string>& /*clientIds*/, const std::string& /*byClientId*/) {}
  // Others quit, or were removed by `byClientId`.
  virtual void membersRemoved(const std::shared_ptr<ImConversation>& /*conversation*/,
                              const std::vector<std::string>& /*clientIds*/, const std::string& /*byClientId*/) {}
  // This client was made a member by `byClientId`: when a conversation is made with it, or it is added.
  virtual void invitedByClientId(const std::shared_ptr<ImConversation>& /*conversation*/,
                                 const std::string& /*byClientId*/) {}
  // This client was removed from the conversation by `byClientId`.
  virtual void kickedByClientId(const std::shared_ptr<ImConversation>& /*conversation*/,
                                const std::string& /*byClientId*/) {}
};

}  // namespace platform::im
