/*
 * Declares the in-process conversation handle: a value of shared state, client key and
 * conversation id that reads from the service each time and forwards every operation to it.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/im/ImConversation.h"
#include "platform/im/InProcessImState.h"

namespace platform::im {

// A conversation of the in-process service as one of its clients sees it.
class InProcessImConversation final : public ImConversation {
 public:
  InProcessImConversation(std::shared_ptr<InProcessImState> state, InProcessImState::ClientKey client,
                          std::string conversationId);

  // Fixed at construction and answered without the state's lock, even after the conversation was
  // taken back.
  std::string conversationId() const override { return conversationId_; }
  std::string name() const override;
  std::vector<std::string> members() const override;
  Json attributes() const override;
  bool muted() const override;

  void join(ImBooleanCallback callback) override;
  void quit(ImBooleanCallback callback) override;
  void mute(ImBooleanCallback callback) override;
  void unmute(ImBooleanCallback callback) override;
  void update(const Json& changes, ImBooleanCallback callback) override;
  void sendMessage(const ImMessage& message, ImBooleanCallback callback) override;
  void queryMessagesBeforeId(const std::string& messageId, int64_t timestamp, int limit,
                             ImMessagesCallback callback) override;

 private:
  // Shared with the service, its clients and other handles, so the state lives as long as any
  // handle does.
  std::shared_ptr<InProcessImState> state_;
  // The client this handle acts for; its operations are dropped without an answer once that client
  // is removed.
  InProcessImState::ClientKey client_;
  std::string conversationId_;
};

}  // namespace platform::im
