/*
 * A client of the in-process service is a thin front over the shared state. make registers it
 * under a key, every reader and request passes that key to the state, and the destructor
 * unregisters it.
 */
#include "platform/im/InProcessImClient.h"

#include <utility>

#include "platform/runtime/Process.h"

namespace platform::im {

std::shared_ptr<InProcessImClient> InProcessImClient::make(std::shared_ptr<InProcessImState> state) {
  // Built with new because the constructor is private. The state is given a weak pointer, so the
  // caller's shared pointer alone decides how long the client lives.
  std::shared_ptr<InProcessImClient> client(new InProcessImClient(std::move(state)));
  // The loop is the current Process's main loop at the time of make, and it receives every
  // completion and delegate call for this client.
  client->key_ = client->state_->addClient(client, Process::current().mainLoop().handle());
  return client;
}

// Once the record is gone, a request still queued on the loop is dropped without an answer.
InProcessImClient::~InProcessImClient() { state_->removeClient(key_); }

// Empty until the client has been opened.
std::string InProcessImClient::clientId() const { return state_->clientId(key_); }

ImClientStatus InProcessImClient::status() const { return state_->status(key_); }

void InProcessImClient::open(const std::string& clientId, ImBooleanCallback callback) {
  state_->open(key_, clientId, std::move(callback));
}

void InProcessImClient::close(ImBooleanCallback callback) { state_->close(key_, std::move(callback)); }

void InProcessImClient::findConversations(const ImConversationQuery& query, ImConversationsCallback callback) {
  state_->findConversations(key_, query, std::move(callback));
}

void InProcessImClient::createConversation(const std::string& name, const std::vector<std::string>& clientIds,
                                           const Json& attributes, ImConversationCallback callback) {
  state_->createConversation(key_, name, clientIds, attributes, std::move(callback));
}

}  // namespace platform::im
