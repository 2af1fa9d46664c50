/*
 * Records each messaging client callback as one line of text in events, and the Process current at
 * that moment in ranIn. Every callback appends exactly one entry to both, so their indices line up
 * and a test can check both what was reported and where it ran. The message callback also keeps
 * the message and its conversation.
 */
#include "support/ImTestDelegate.h"

#include "platform/im/ImConversation.h"
#include "platform/runtime/Process.h"

namespace velmo_test {

namespace {

// Joins ids with commas and no spaces: {u1,u2} gives 'u1,u2', and an empty list gives ''.
std::string joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
  return text;
}

}  // namespace

void ImTestDelegate::imClientPaused(platform::im::ImClient&) {
  events.push_back("paused");
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::imClientResuming(platform::im::ImClient&) {
  events.push_back("resuming");
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::imClientResumed(platform::im::ImClient&) {
  events.push_back("resumed");
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::didReceiveCommonMessage(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                             const platform::im::ImMessage& message) {
  // For conversation c1 and sender u7 the line reads 'message c1 u7 hello'; content that holds
  // spaces goes into the line as it is.
  events.push_back("message " + conversation->conversationId() + " " + message.clientId + " " + message.content);
  messages.push_back(message);
  // Replaced on each message, so it holds only the conversation of the latest one.
  lastConversation = conversation;
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::membersAdded(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                  const std::vector<std::string>& clientIds, const std::string& byClientId) {
  // For conversation c1, with ids {u1,u2} added by u3, the line is 'added c1 u1,u2 by u3'.
  events.push_back("added " + conversation->conversationId() + " " + joined(clientIds) + " by " + byClientId);
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::membersRemoved(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                    const std::vector<std::string>& clientIds, const std::string& byClientId) {
  events.push_back("removed " + conversation->conversationId() + " " + joined(clientIds) + " by " + byClientId);
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::invitedByClientId(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                       const std::string& byClientId) {
  events.push_back("invited " + conversation->conversationId() + " by " + byClientId);
  ranIn.push_back(&platform::Process::current());
}

void ImTestDelegate::kickedByClientId(const std::shared_ptr<platform::im::ImConversation>& conversation,
                                      const std::string& byClientId) {
  events.push_back("kicked " + conversation->conversationId() + " by " + byClientId);
  ranIn.push_back(&platform::Process::current());
}

}  // namespace velmo_test
