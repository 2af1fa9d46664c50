// A client delegate for the messaging service's tests: it notes every report as a line of text, and the
// Process it ran in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/im/ImClientDelegate.h"
#include "platform/im/ImMessage.h"

namespace platform {
class Process;
}

namespace velmo_test {

class ImTestDelegate : public platform::im::ImClientDelegate {
 public:
  void imClientPaused(platform::im::ImClient& client) override;
  void imClientResuming(platform::im::ImClient& client) override;
  void imClientResumed(platform::im::ImClient& client) override;
  void didReceiveCommonMessage(const std::shared_ptr<platform::im::ImConversation>& conversation,
                               const platform::im::ImMessage& message) override;
  void membersAdded(const std::shared_ptr<platform::im::ImConversation>& conversation,
                    const std::vector<std::string>& clientIds, const std::string& byClientId) override;
  void membersRemoved(const std::shared_ptr<platform::im::ImConversation>& conversation,
                      const std::vector<std::string>& clientIds, const std::string& byClientId) override;
  void invitedByClientId(const std::shared_ptr<platform::im::ImConversation>& conversation,
                         const std::string& byClientId) override;
  void kickedByClientId(const std::shared_ptr<platform::im::ImConversation>& conversation,
                        const std::string& byClientId) override;

  // "paused", "resuming", "resumed", "message <conversation> <sender's service id> <content>",
  // "added <conversation> <ids joined by ','> by <id>", "removed ...", "invited <conversation> by <id>",
  // "kicked <conversation> by <id>".
  std::vector<std::string> events;
  std::vector<platform::im::ImMessage> messages;
  std::shared_ptr<platform::im::ImConversation> lastConversation;  // of the last message
  std::vector<platform::Process*> ranIn;
};

}  // namespace velmo_test
