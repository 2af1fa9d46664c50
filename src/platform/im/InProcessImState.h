// The server side of the in-process messaging service, shared by its clients and their conversations. Internal
// to the in-process service.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/im/ImCallbacks.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversationRecord.h"
#include "platform/im/ImError.h"
#include "platform/im/InProcessImService.h"
#include "platform/runtime/RunLoop.h"

namespace platform::im {

class ImClientDelegate;
class ImConversationQuery;
class InProcessImClient;

// Every request of a client runs as a task on that client's main loop: it does its work under the one mutex,
// then posts what other clients are to hear to their own loops, then calls the completion. Nothing of the app
// runs under the mutex. Any thread.
class InProcessImState : public std::enable_shared_from_this<InProcessImState> {
 public:
  using ClientKey = uint64_t;
  enum class Membership { Join, Quit };
  enum class Muting { Mute, Unmute };

  InProcessImState();

  // A client of the Process whose main loop `loop` is.
  ClientKey addClient(std::weak_ptr<InProcessImClient> client, LoopHandle loop);
  // Its waiting requests then end without completing.
  void removeClient(ClientKey key);
  std::string clientId(ClientKey key) const;
  ImClientStatus status(ClientKey key) const;

  void open(ClientKey key, const std::string& clientId, ImBooleanCallback callback);
  void close(ClientKey key, ImBooleanCallback callback);
  void findConversations(ClientKey key, const ImConversationQuery& query, ImConversationsCallback callback);
  void createConversation(ClientKey key, const std::string& name, const std::vector<std::string>& clientIds,
                          const Json& attributes, ImConversationCallback callback);

  std::optional<ImConversationRecord> conversation(const std::string& conversationId) const;
  // Reads one conversation under the lock, without copying it; `read` gets null when there is none. `read`
  // must not call back into the service.
  void readConversation(const std::string& conversationId,
                        const std::function<void(const ImConversationRecord*)>& read) const;
  std::vector<std::string> conversationIds() const;
  void changeMembership(ClientKey key, const std::string& conversationId, Membership change,
                        ImBooleanCallback callback);
  void changeMuting(ClientKey key, const std::string& conversationId, Muting change, ImBooleanCallback callback);
  void update(ClientKey key, const std::string& conversationId, const Json& changes, ImBooleanCallback callback);
  void send(ClientKey key, const std::string& conversationId, const ImMessage& message, ImBooleanCallback callback);
  void queryMessages(ClientKey key, const std::string& conversationId, const std::string& beforeId,
                     int64_t beforeTimestamp, int limit, ImMessagesCallback callback);

  // The owner's controls; each takes effect at once, and what clients hear reaches their loops.
  void dropConnection(const std::string& clientId);
  void restoreConnection(const std::string& clientId);
  void failNextOperation(ImError error, std::string clientId);
  // Empty, and `refusal` set when given, when the keeper refuses it.
  std::string addConversation(const std::string& name, const std::vector<std::string>& members, const Json& attributes,
                              const std::string& creator, ImError* refusal);
  // False when the id is empty or already taken.
  bool addConversationWithId(const std::string& conversationId, const std::string& name,
                             const std::vector<std::string>& members, const Json& attributes,
                             const std::string& creator);
  bool addMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                  const std::string& byClientId);
  bool removeMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                     const std::string& byClientId);
  std::optional<ImMessage> deliverMessage(const std::string& conversationId, const std::string& fromClientId,
                                          const std::string& content, ImError* refusal);
  bool tellWithoutKeeping(const std::string& conversationId, const std::string& fromClientId,
                          const std::string& content);
  // Conversations kept from an earlier run, put back under their ids with nothing announced; one whose id is
  // taken, or that has none, is left out. How many were put back.
  size_t restoreConversations(std::vector<ImConversationRecord> kept);
  // Reads every conversation under the lock, oldest first, without copying; `read` must not call back into the
  // service.
  void readConversations(const std::function<void(const ImConversationRecord&)>& read) const;
  // Called after each change to the conversations (made, members, name or attributes, muting, a message), on the
  // thread that made it and outside the lock, with the message when one was sent.
  void setChangeObserver(std::function<void(const ImMessage* sent)> observer);
  // Asked under the lock before each kept change (InProcessImService::setKeeper); `holding` is handed what the
  // service holds first, under the same lock.
  using Keeper = std::function<std::optional<ImError>(const ImConversationRecord&, const ImMessage*)>;
  using Settling = InProcessImService::Settling;
  void setKeeper(Keeper keeper, const std::function<void(const ImConversationRecord&)>& holding, Settling settling);

 private:
  struct ClientRecord {
    std::weak_ptr<InProcessImClient> client;
    LoopHandle loop;
    std::string clientId;
    ImClientStatus status = ImClientStatus::None;
    std::vector<ImMessage> held;  // arrived while the connection was down; delivered when it is back
  };
  // A kept change made but held back until what its keeper kept is on the disk: how to take it back.
  struct Unsettled {
    uint64_t mark = 0;
    std::function<void()> undo;
    std::string conversationId;
    std::string messageId;  // a message's, which nobody reads back meanwhile
    bool refused = false;   // taken back
  };
  // What one piece of work leaves to do once the mutex is released.
  struct Outcome {
    std::vector<std::pair<LoopHandle, std::function<void()>>> posts;
    std::function<void()> completion;
    bool changed = false;           // the conversations changed: the observer hears of it
    std::optional<ImMessage> sent;  // the message sent, when that was the change
    // The change held back, and what its maker hears in place of the completion if the disk refuses it.
    std::shared_ptr<Unsettled> unsettled;
    std::shared_ptr<const Settling> settling;
    std::function<void(const ImError& refusal)> refused;
  };
  using Work = std::function<void(ClientRecord& record, Outcome& outcome)>;
  using DelegateCall = std::function<void(ImClientDelegate& delegate, ImClient& client)>;

  void perform(ClientKey key, Work work);
  // Posts, tells and completes what the work left, once its change is on the disk; the refusal, and nothing told,
  // when the disk refused it and the change was taken back.
  std::optional<ImError> finish(Outcome& outcome);
  // Holds back the kept change just made, `undo` taking it back; nothing without a settling keeper.
  void holdBackLocked(Outcome& outcome, std::function<void()> undo, const ImMessage* message = nullptr);
  // Takes back, newest first, every change held back whose mark is refused.
  void takeBackLocked(const InProcessImService::Refused& refused);
  // Ways to take a change back: a conversation made, one whose own fields changed (`before` as they stood), a
  // message said.
  std::function<void()> unmaking(std::string conversationId);
  std::function<void()> restoring(ImConversationRecord before);
  std::function<void()> unsaying(std::string conversationId, std::string messageId);
  // `conversation` without its messages held back, when it has any.
  std::optional<ImConversationRecord> settledCopyLocked(const ImConversationRecord& conversation) const;

  std::optional<ImError> refusalLocked(const ClientRecord& record);
  std::optional<ImError> takeFailureLocked(const std::string& clientId);
  ImConversationRecord* findLocked(const std::string& conversationId);
  // The conversation a connected client may act on, or the error that refuses the work; joining needs no
  // membership, everything else does.
  enum class Access { Anyone, Members };
  struct Opened {
    ImConversationRecord* conversation;
    std::optional<ImError> error;
  };
  Opened openLocked(const ClientRecord& record, const std::string& conversationId, Access access);
  std::string nextIdLocked();
  // An id of this service's making that came back from an earlier run: the next ones are made after it.
  void noteIdLocked(const std::string& id);
  std::shared_ptr<ImConversation> handle(ClientKey key, const std::string& conversationId);
  static std::function<void()> delegateTask(const ClientRecord& record, DelegateCall call);
  std::function<void()> messageTask(ClientKey key, const ClientRecord& record, const ImMessage& message);
  void deliverLocked(const ImConversationRecord& conversation, const ImMessage& message,
                     std::optional<ClientKey> sender, Outcome& outcome);
  void announceAddedLocked(const ImConversationRecord& conversation, const std::vector<std::string>& added,
                           const std::string& byClientId, std::optional<ClientKey> actor, Outcome& outcome);
  void announceRemovedLocked(const ImConversationRecord& conversation, const std::vector<std::string>& removed,
                             const std::string& byClientId, std::optional<ClientKey> actor, Outcome& outcome);
  // The keeper's refusal of a change, none when there is no keeper or it keeps the change: `conversation` as it
  // will stand, `message` the message sent.
  std::optional<ImError> keptLocked(const ImConversationRecord& conversation, const ImMessage* message = nullptr);
  // Empty, with `refusal` set, when the keeper refuses the conversation; nothing is made then.
  std::string addConversationLocked(const std::string& name, const std::vector<std::string>& members,
                                    const Json& attributes, const std::string& creator, std::optional<ClientKey> actor,
                                    Outcome& outcome, std::optional<ImError>& refusal, std::string conversationId = {});
  // A message from `fromClientId` made by the service now (its id and time), not yet in the conversation.
  ImMessage newMessageLocked(const std::string& conversationId, const std::string& fromClientId,
                             const std::string& content);

  mutable std::mutex mutex_;
  ClientKey nextClientKey_ = 1;
  std::map<ClientKey, ClientRecord> clients_;
  std::vector<ImConversationRecord> conversations_;  // oldest first
  std::map<std::string, size_t> conversationIndex_;
  std::set<std::string> droppedClientIds_;
  std::vector<std::pair<std::string, ImError>> failures_;  // client id (empty: any client), error
  uint32_t idPrefix_ = 0;
  uint64_t idCounter_ = 0;
  using Observer = std::function<void(const ImMessage*)>;
  std::shared_ptr<const Observer> observer_;
  Keeper keeper_;
  std::shared_ptr<const Settling> settling_;
  std::vector<std::shared_ptr<Unsettled>> unsettled_;  // oldest first
};

}  // namespace platform::im
