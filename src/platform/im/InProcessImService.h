#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/im/ImConversationRecord.h"
#include "platform/im/ImError.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImService.h"
#include "platform/json/Json.h"

namespace platform::im {

class InProcessImState;

// A working messaging service inside the program. Several Processes may share one (a test of two devices, the
// app program's demo rooms): each client hears from it on its own Process's main loop, and a Process that ends
// leaves the others running. Its owner can make conversations, drop connections and inject failures, and keep
// the conversations past the program (read them all, put them back in the next run). Any thread.
//
// A client that joins a conversation receives its newest kMessagesOnJoin messages, oldest first, as received
// messages after the join's own answer: a room service hands a joining member the room's recent history.
class InProcessImService final : public ImService {
 public:
  static constexpr size_t kMessagesOnJoin = 10;

  static std::shared_ptr<InProcessImService> create();
  ~InProcessImService() override;

  std::shared_ptr<ImClient> createClient() override;

  // Conversations made on the service's side (groups and hot-chat rooms): returns the new id. Members that are
  // online are told they were invited by `creator` (which may be empty). Empty, and nothing made, when the keeper
  // refuses it (its error in `refusal` when one is given).
  std::string createConversation(const std::string& name, const std::vector<std::string>& members,
                                 const Json& attributes, const std::string& creator = {}, ImError* refusal = nullptr);
  // The same under an id of the owner's choosing (a room the owner's other services already name); false, and
  // nothing made, when the id is empty, a conversation has it or the keeper refuses it.
  bool createConversationWithId(const std::string& conversationId, const std::string& name,
                                const std::vector<std::string>& members, const Json& attributes,
                                const std::string& creator = {});
  // False when there is no such conversation or the keeper refuses the change. Added members hear they were
  // invited, removed ones that they were kicked, the other members of the change.
  bool addMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                  const std::string& byClientId);
  bool removeMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                     const std::string& byClientId);
  // Copies of what the service holds.
  std::optional<ImConversationRecord> conversation(const std::string& conversationId) const;
  std::vector<std::string> conversationIds() const;
  // Reads what the service holds without copying it, under its lock: `read` gets null when there is no such
  // conversation, and must not call back into the service.
  void readConversation(const std::string& conversationId,
                        const std::function<void(const ImConversationRecord*)>& read) const;
  // The same for every conversation, oldest first.
  void readConversations(const std::function<void(const ImConversationRecord&)>& read) const;

  // Keeping the service past the program.
  // Conversations an earlier run held, put back as they were (ids, names, creators, members, attributes, muting
  // and messages) with nothing announced, before clients use them; one whose id the service has, or that has
  // none, is left out. New ids are never those of conversations or messages put back. How many were put back.
  size_t restoreConversations(std::vector<ImConversationRecord> kept);
  // Hears of every change to the conversations (one made, members joining or leaving, a name or attributes, a
  // muting, a message sent or delivered), after it is made, on the thread that made it and outside the service's
  // lock, with the message when one was sent (null otherwise). It may read the service but should be brief; one
  // at a time (an empty function stops it).
  void setChangeObserver(std::function<void(const ImMessage* sent)> observer);
  // Asked about every change to the conversations before it is made (a conversation made, members joining or
  // leaving, a name or attributes, a muting, a message sent or delivered by the owner), under the service's lock,
  // on the thread making it, so that the owner can keep each change before anyone hears of it: `conversation` as
  // it will stand (its messages aside) and, for a message, the message with its id and time. An error refuses the
  // change: it is not made, and the client's completion (or the owner's call) reports the error. What is told
  // without keeping (tellWithoutKeeping) is not asked about. It must not call back into the service.
  using Keeper =
      std::function<std::optional<ImError>(const ImConversationRecord& conversation, const ImMessage* message)>;
  // Sets the keeper (an empty one stops it); `holding` is first handed every conversation the service holds,
  // oldest first, under the same lock, so that no change comes between what it was handed and the first the keeper
  // is asked about. Once the call returns, the keeper it replaced is asked nothing more.
  //
  // `settling`, when given, holds a change back until what the keeper kept of it is on the disk. Its `mark` is
  // asked under the lock once a change the keeper let through is made: where the keeping stands. `settle` is then
  // called with that mark on the thread that made the change, outside the lock, before anyone hears of the change
  // (its members, the client's completion, the observer), and returns once all kept through the mark is on the
  // disk, so that changes made at once may share one flush; it may be called a moment after the keeper was
  // replaced, so it holds what it needs itself. When it returns false the disk refused it: `takeBack`, asked under
  // the lock (while the keeper is still the one set), lets go of what the keeper holds of the refused changes and
  // returns their marks; the service takes each such change back, newest first, and refuses it with `refusal`, as
  // if the keeper had. Until then a change held back is neither read back (messages queried or read) nor told.
  // Each refused stretch of marks, (first, second].
  using Refused = std::vector<std::pair<uint64_t, uint64_t>>;
  struct Settling {
    std::function<uint64_t()> mark;
    std::function<bool(uint64_t mark)> settle;
    std::function<Refused()> takeBack;
    ImError refusal;
  };
  void setKeeper(Keeper keeper, const std::function<void(const ImConversationRecord&)>& holding = {},
                 Settling settling = {});

  // Test controls.
  // The clients open under `clientId` lose their connection (status paused) until it is restored; opening
  // under that id fails meanwhile. Messages for them wait and follow the resumption.
  void dropConnection(const std::string& clientId);
  // The paused clients reconnect: resuming, then opened.
  void restoreConnection(const std::string& clientId);
  // The next operation of a client open under `clientId` (of any client when it is empty) fails with `error`.
  void failNextOperation(ImError error, const std::string& clientId = {});
  // A message sent in the conversation as `fromClientId`, whether or not such a client is open: every online
  // member hears it. None when there is no such conversation, or when the keeper refuses it (its error in
  // `refusal` when one is given).
  std::optional<ImMessage> deliverMessage(const std::string& conversationId, const std::string& fromClientId,
                                          const std::string& content, ImError* refusal = nullptr);
  // A message told to the conversation's members as `fromClientId` and kept nowhere: the members open now hear it
  // (those whose connection is down when it comes back), and nothing else ever does: no history, no member who
  // joins later, no keeper. For what only its members' phones may read once (a notice carrying a secret). False
  // when there is no such conversation.
  bool tellWithoutKeeping(const std::string& conversationId, const std::string& fromClientId,
                          const std::string& content);

 private:
  InProcessImService();
  std::shared_ptr<InProcessImState> state_;
};

}  // namespace platform::im
