/*
 * Declares the in-process client: the shared state, the key the state knows it by, and the
 * delegate it tells. Every reader and request passes the key to the state. The delegate is stored
 * here and read by the state's delegate tasks when they run on the client's loop.
 */
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/im/ImClient.h"
#include "platform/im/InProcessImState.h"

namespace platform::im {

// A client of the in-process service. Made by InProcessImService::createClient.
class InProcessImClient final : public ImClient, public std::enable_shared_from_this<InProcessImClient> {
 public:
  // Its completions and delegate calls go to the current Process's main loop. Any thread.
  static std::shared_ptr<InProcessImClient> make(std::shared_ptr<InProcessImState> state);
  // Unregisters the key from the state.
  ~InProcessImClient() override;
  InProcessImClient(const InProcessImClient&) = delete;
  InProcessImClient& operator=(const InProcessImClient&) = delete;

  // Not owned. It is stored atomically because delegate tasks read it when they run, so a new
  // delegate applies to calls not yet run.
  void setDelegate(ImClientDelegate* delegate) override { delegate_ = delegate; }
  ImClientDelegate* delegate() const override { return delegate_; }
  std::string clientId() const override;
  ImClientStatus status() const override;
  void open(const std::string& clientId, ImBooleanCallback callback) override;
  void close(ImBooleanCallback callback) override;
  void findConversations(const ImConversationQuery& query, ImConversationsCallback callback) override;
  void createConversation(const std::string& name, const std::vector<std::string>& clientIds, const Json& attributes,
                          ImConversationCallback callback) override;

 private:
  // Private, so a client comes only from make, which registers it.
  explicit InProcessImClient(std::shared_ptr<InProcessImState> state) : state_(std::move(state)) {}

  std::shared_ptr<InProcessImState> state_;
  // Set by make right after construction; every state call uses it.
  InProcessImState::ClientKey key_ = 0;
  std::atomic<ImClientDelegate*> delegate_{nullptr};
};

}  // namespace platform::im
