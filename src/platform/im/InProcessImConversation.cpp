/*
 * Implements a conversation handle for one client of the in-process service. It holds the shared
 * state, the client's key and the conversation id, and nothing of the conversation itself. Each
 * reader looks the conversation up under the state's lock, so it shows what the service holds now,
 * minus messages still held back, and gives empty values once the conversation is gone. Each
 * operation passes the key and id to the state, which posts the work to that client's loop and
 * answers there.
 */
#include "platform/im/InProcessImConversation.h"

#include <utility>

namespace platform::im {

InProcessImConversation::InProcessImConversation(std::shared_ptr<InProcessImState> state,
                                                 InProcessImState::ClientKey client, std::string conversationId)
    : state_(std::move(state)), client_(client), conversationId_(std::move(conversationId)) {}

std::string InProcessImConversation::name() const {
  std::string name;
  // The lambda runs under the state's lock and copies what it needs; a missing conversation leaves
  // the name empty.
  state_->readConversation(conversationId_, [&](const ImConversationRecord* record) {
    if (record) name = record->name;
  });
  return name;
}

std::vector<std::string> InProcessImConversation::members() const {
  std::vector<std::string> members;
  state_->readConversation(conversationId_, [&](const ImConversationRecord* record) {
    if (record) members = record->members;
  });
  return members;
}

Json InProcessImConversation::attributes() const {
  // Starts as an empty object, which is what a missing conversation returns.
  Json attributes = Json::object();
  state_->readConversation(conversationId_, [&](const ImConversationRecord* record) {
    if (record) attributes = record->attributes;
  });
  return attributes;
}

bool InProcessImConversation::muted() const {
  // The client's id is read first, under its own lock; it is empty if the client has been removed.
  const std::string self = state_->clientId(client_);
  bool muted = false;
  state_->readConversation(
      conversationId_, [&](const ImConversationRecord* record) { muted = record && record->mutedBy.count(self) != 0; });
  return muted;
}

void InProcessImConversation::join(ImBooleanCallback callback) {
  // Join and quit share one state request, which chooses by the Membership value and succeeds
  // without change when already in that state.
  state_->changeMembership(client_, conversationId_, InProcessImState::Membership::Join, std::move(callback));
}

void InProcessImConversation::quit(ImBooleanCallback callback) {
  state_->changeMembership(client_, conversationId_, InProcessImState::Membership::Quit, std::move(callback));
}

void InProcessImConversation::mute(ImBooleanCallback callback) {
  state_->changeMuting(client_, conversationId_, InProcessImState::Muting::Mute, std::move(callback));
}

void InProcessImConversation::unmute(ImBooleanCallback callback) {
  state_->changeMuting(client_, conversationId_, InProcessImState::Muting::Unmute, std::move(callback));
}

void InProcessImConversation::update(const Json& changes, ImBooleanCallback callback) {
  state_->update(client_, conversationId_, changes, std::move(callback));
}

void InProcessImConversation::sendMessage(const ImMessage& message, ImBooleanCallback callback) {
  state_->send(client_, conversationId_, message, std::move(callback));
}

void InProcessImConversation::queryMessagesBeforeId(const std::string& messageId, int64_t timestamp, int limit,
                                                    ImMessagesCallback callback) {
  state_->queryMessages(client_, conversationId_, messageId, timestamp, limit, std::move(callback));
}

}  // namespace platform::im
