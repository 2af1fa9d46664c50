/*
 * The in-process service is a front for one InProcessImState. It creates that state, hands it to
 * each client it makes, and passes every owner call straight to it. Clients and owner therefore
 * see and change one set of conversations under one lock.
 */
#include "platform/im/InProcessImService.h"

#include <utility>

#include "platform/im/InProcessImClient.h"
#include "platform/im/InProcessImState.h"

namespace platform::im {

std::shared_ptr<InProcessImService> InProcessImService::create() {
  // Built with new because the constructor is private, so callers get it only as a shared pointer.
  return std::shared_ptr<InProcessImService>(new InProcessImService());
}

// The state is shared, so it outlives the service while any client or conversation handle holds
// it.
InProcessImService::InProcessImService() : state_(std::make_shared<InProcessImState>()) {}

InProcessImService::~InProcessImService() = default;

// Each client shares the state and answers on the main loop of the Process that calls this.
std::shared_ptr<ImClient> InProcessImService::createClient() { return InProcessImClient::make(state_); }

std::string InProcessImService::createConversation(const std::string& name, const std::vector<std::string>& members,
                                                   const Json& attributes, const std::string& creator,
                                                   ImError* refusal) {
  // Returns an empty id on refusal; refusal is filled only when a pointer is given.
  return state_->addConversation(name, members, attributes, creator, refusal);
}

bool InProcessImService::createConversationWithId(const std::string& conversationId, const std::string& name,
                                                  const std::vector<std::string>& members, const Json& attributes,
                                                  const std::string& creator) {
  // An error from the keeper or the disk is not reported here, only false.
  return state_->addConversationWithId(conversationId, name, members, attributes, creator);
}

bool InProcessImService::addMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                                    const std::string& byClientId) {
  return state_->addMembers(conversationId, clientIds, byClientId);
}

bool InProcessImService::removeMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                                       const std::string& byClientId) {
  return state_->removeMembers(conversationId, clientIds, byClientId);
}

std::optional<ImConversationRecord> InProcessImService::conversation(const std::string& conversationId) const {
  return state_->conversation(conversationId);
}

std::vector<std::string> InProcessImService::conversationIds() const { return state_->conversationIds(); }

void InProcessImService::readConversation(const std::string& conversationId,
                                          const std::function<void(const ImConversationRecord*)>& read) const {
  state_->readConversation(conversationId, read);
}

void InProcessImService::readConversations(const std::function<void(const ImConversationRecord&)>& read) const {
  state_->readConversations(read);
}

// Records are put back without asking the keeper and without telling anyone.
size_t InProcessImService::restoreConversations(std::vector<ImConversationRecord> kept) {
  return state_->restoreConversations(std::move(kept));
}

void InProcessImService::setChangeObserver(std::function<void(const ImMessage* sent)> observer) {
  state_->setChangeObserver(std::move(observer));
}

void InProcessImService::setKeeper(Keeper keeper, const std::function<void(const ImConversationRecord&)>& holding,
                                   Settling settling) {
  // holding runs under the state's lock, before the keeper and settling are swapped.
  state_->setKeeper(std::move(keeper), holding, std::move(settling));
}

// The id is remembered even when no client is open under it.
void InProcessImService::dropConnection(const std::string& clientId) { state_->dropConnection(clientId); }

void InProcessImService::restoreConnection(const std::string& clientId) { state_->restoreConnection(clientId); }

void InProcessImService::failNextOperation(ImError error, const std::string& clientId) {
  state_->failNextOperation(std::move(error), clientId);
}

std::optional<ImMessage> InProcessImService::deliverMessage(const std::string& conversationId,
                                                            const std::string& fromClientId, const std::string& content,
                                                            ImError* refusal) {
  return state_->deliverMessage(conversationId, fromClientId, content, refusal);
}

bool InProcessImService::tellWithoutKeeping(const std::string& conversationId, const std::string& fromClientId,
                                            const std::string& content) {
  return state_->tellWithoutKeeping(conversationId, fromClientId, content);
}

}  // namespace platform::im
