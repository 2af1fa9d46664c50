/*
 * The shared state behind the in-process service, all under one mutex. It holds the clients (each
 * with its loop, status, id and held messages), the conversations in a vector indexed by id, the
 * queued failures, the keeper, the settling and the observer. A client request goes through
 * perform: the work is posted to the client's loop, runs there under the lock and fills an
 * Outcome, and then finish, outside the lock, settles the change, posts delegate tasks, tells the
 * observer and runs the completion. Owner calls take the same steps on the calling thread. Each
 * change is put to the keeper before it is made and, when settling is set, recorded with an undo
 * so that a disk refusal can take it back.
 */
#include "platform/im/InProcessImState.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

#include "platform/im/ImClientDelegate.h"
#include "platform/im/ImConversationQuery.h"
#include "platform/im/InProcessImClient.h"
#include "platform/im/InProcessImConversation.h"
#include "platform/im/InProcessImService.h"
#include "platform/runtime/Clock.h"

namespace platform::im {

namespace {

// How much of a conversation's history a client that joins it receives.
constexpr size_t kMessagesOnJoin = InProcessImService::kMessagesOnJoin;

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The members a new conversation starts with: each id once, in order, none empty.
std::vector<std::string> uniqueIds(const std::vector<std::string>& ids) {
  std::vector<std::string> unique;
  for (const auto& id : ids) {
    // Empty ids are dropped and later repeats skipped, so {"a", "", "b", "a"} gives {"a", "b"}.
    if (!id.empty() && !contains(unique, id)) unique.push_back(id);
  }
  return unique;
}

// Each failing overload packs a callback and an error into a task that reports failure with that
// callback's empty result; a null callback is skipped, so a caller that passed none hears nothing.
std::function<void()> failing(ImBooleanCallback callback, ImError error) {
  return [callback = std::move(callback), error = std::move(error)] {
    if (callback) callback(false, error);
  };
}

std::function<void()> failing(ImConversationCallback callback, ImError error) {
  return [callback = std::move(callback), error = std::move(error)] {
    if (callback) callback(nullptr, error);
  };
}

std::function<void()> failing(ImConversationsCallback callback, ImError error) {
  return [callback = std::move(callback), error = std::move(error)] {
    if (callback) callback({}, error);
  };
}

std::function<void()> failing(ImMessagesCallback callback, ImError error) {
  return [callback = std::move(callback), error = std::move(error)] {
    if (callback) callback({}, error);
  };
}

// What a caller hears when the disk refused the change it was told of nothing yet.
std::function<void(const ImError&)> refusing(ImBooleanCallback callback) {
  return [callback = std::move(callback)](const ImError& error) {
    if (callback) callback(false, error);
  };
}

// Reports true with no error; a null callback is skipped, as in the failing wrappers.
std::function<void()> succeeding(ImBooleanCallback callback) {
  return [callback = std::move(callback)] {
    if (callback) callback(true, std::nullopt);
  };
}

// The value a query key names on a conversation; none when the conversation has no such value.
std::optional<Json> queriedValue(const ImConversationRecord& conversation, const std::string& key) {
  static constexpr std::string_view kAttributePrefix = "attr.";
  // Keys are compared exactly; any other key, or an attr. key naming an attribute the conversation
  // lacks, gives none, which fails the condition.
  if (key == "objectId") return Json(conversation.conversationId);
  if (key == "name") return Json(conversation.name);
  // The member list as a JSON array of strings, in member order, which ContainsAll tests search.
  if (key == "m") return Json(conversation.members);
  if (key.starts_with(kAttributePrefix)) {
    // For "attr.color" the attribute looked up is "color".
    const std::string attribute = key.substr(kAttributePrefix.size());
    auto found = conversation.attributes.find(attribute);
    if (found != conversation.attributes.end()) return *found;
  }
  return std::nullopt;
}

// Every condition must hold, so a query with none matches every conversation, and a missing value
// fails at once.
bool matches(const ImConversationRecord& conversation, const ImConversationQuery& query) {
  for (const auto& condition : query.conditions()) {
    const auto value = queriedValue(conversation, condition.key);
    if (!value) return false;
    if (condition.test == ImConversationQuery::Test::EqualTo) {
      // EqualTo uses Json equality on the whole value.
      if (*value != condition.value) return false;
      continue;
    }
    // ContainsAll needs an array. Each wanted element is looked for by Json equality, so order and
    // extra elements do not matter, and an empty wanted list passes any array.
    if (!value->is_array()) return false;
    for (const auto& wanted : condition.value) {
      if (std::find(value->begin(), value->end(), wanted) == value->end()) return false;
    }
  }
  return true;
}

// Milliseconds since the epoch of the Clock's wall time, used as a message's send time.
int64_t millisecondsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(currentWallTime().time_since_epoch()).count();
}

// A conversation as a change will leave it, its messages aside: what the keeper is shown before the change is made.
ImConversationRecord withoutMessages(const ImConversationRecord& conversation) {
  ImConversationRecord copy;
  copy.conversationId = conversation.conversationId;
  copy.name = conversation.name;
  copy.creator = conversation.creator;
  copy.members = conversation.members;
  copy.attributes = conversation.attributes;
  copy.mutedBy = conversation.mutedBy;
  // Used both for what the keeper is shown after edits and for the snapshot an undo puts back.
  return copy;
}

// Only Opened counts as connected: messages are posted only to such clients, and requests from any
// other status are refused.
bool isConnected(ImClientStatus status) { return status == ImClientStatus::Opened; }
// Messages for Paused and Resuming clients are held, and their requests fail with kNotConnected.
bool isWaitingForConnection(ImClientStatus status) {
  return status == ImClientStatus::Paused || status == ImClientStatus::Resuming;
}

}  // namespace

InProcessImState::InProcessImState() {
  // Ids of several services in one program differ, as those of separate servers would.
  std::random_device random;
  // Its value as unsigned becomes the first eight hex digits of each id this state makes.
  idPrefix_ = random();
}

// Registers a client under a fresh key and holds it only weakly, so the record does not keep it
// alive; its completions and delegate calls are posted to the loop given here.
InProcessImState::ClientKey InProcessImState::addClient(std::weak_ptr<InProcessImClient> client, LoopHandle loop) {
  std::lock_guard lock(mutex_);
  // Keys come from an increasing counter and are not reused, so a task posted for a removed client
  // finds no record.
  const ClientKey key = nextClientKey_++;
  ClientRecord record;
  record.client = std::move(client);
  record.loop = std::move(loop);
  clients_.emplace(key, std::move(record));
  return key;
}

void InProcessImState::removeClient(ClientKey key) {
  // Declared before the lock guard, so it is destroyed after the lock is released: the record's
  // loop handle, weak client and held messages are let go of outside the lock.
  ClientRecord removed;  // released outside the lock
  std::lock_guard lock(mutex_);
  auto it = clients_.find(key);
  // A key already removed is ignored.
  if (it == clients_.end()) return;
  removed = std::move(it->second);
  clients_.erase(it);
}

// Empty for an unknown key; otherwise the id last opened under, which close leaves in place.
std::string InProcessImState::clientId(ClientKey key) const {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(key);
  return it == clients_.end() ? std::string() : it->second.clientId;
}

// An unknown key reads as Closed.
ImClientStatus InProcessImState::status(ClientKey key) const {
  std::lock_guard lock(mutex_);
  auto it = clients_.find(key);
  return it == clients_.end() ? ImClientStatus::Closed : it->second.status;
}

// Runs a client's request on its loop. The loop is looked up under the lock; the posted task keeps
// the state alive through shared_from_this, relocks, finds the record again and runs the work
// under the lock.
void InProcessImState::perform(ClientKey key, Work work) {
  LoopHandle loop;
  {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(key);
    // A client already removed gets no task, so its callback is never called.
    if (it == clients_.end()) return;
    loop = it->second.loop;
  }
  loop.post([self = shared_from_this(), key, work = std::move(work)] {
    Outcome outcome;
    {
      std::lock_guard lock(self->mutex_);
      auto it = self->clients_.find(key);
      // The client may have been removed between posting and running; then the work is dropped and
      // no completion runs.
      if (it == self->clients_.end()) return;
      work(it->second, outcome);
    }
    // finish runs after the lock is released, because settling, delegate posts, the observer and
    // the completion may wait or call back into the state.
    self->finish(outcome);
  });
}

// Completes a change outside the lock: it settles the change if held back, then posts the delegate
// tasks, tells the observer and runs the completion, in that order. It returns the settling's
// refusal when the disk refused the change.
std::optional<ImError> InProcessImState::finish(Outcome& outcome) {
  if (outcome.unsettled) {
    // What the keeper kept is on the disk before anyone hears of the change; outside the lock, so that changes
    // made meanwhile share the flush.
    const bool settled = outcome.settling->settle(outcome.unsettled->mark);
    std::lock_guard lock(mutex_);
    // refused may already be set by another change's takeBack covering this mark, and then it is
    // not asked again. With a replaced settling, mark 7 becomes the stretch (6, 7], which covers
    // that mark alone.
    if (!settled && !outcome.unsettled->refused) {
      // A keeper replaced meanwhile is asked nothing more: this change alone is taken back.
      takeBackLocked(outcome.settling == settling_
                         ? settling_->takeBack()
                         : InProcessImService::Refused{{outcome.unsettled->mark - 1, outcome.unsettled->mark}});
    }
    // Settled or refused, the change is no longer held back, so readers see its messages unless it
    // was undone.
    std::erase(unsettled_, outcome.unsettled);
    if (outcome.unsettled->refused) {
      // A refused change is told to nobody: its delegate posts are dropped, the observer is
      // skipped, and the refused callback, if set, replaces the completion.
      outcome.posts.clear();
      if (outcome.refused) outcome.refused(outcome.settling->refusal);
      return outcome.settling->refusal;
    }
  }
  std::shared_ptr<const Observer> observer;
  // The observer is copied under the lock and called outside it, only for changes; a request that
  // changed nothing leaves it untold.
  if (outcome.changed) {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  // Delegate tasks are posted before the completion is called. When finish runs on the client's
  // own loop, the completion therefore runs in this task, ahead of the posted announcements and
  // messages.
  for (auto& [loop, task] : outcome.posts) loop.post(std::move(task));
  outcome.posts.clear();
  if (observer) (*observer)(outcome.sent ? &*outcome.sent : nullptr);
  if (outcome.completion) outcome.completion();
  return std::nullopt;
}

// When settling is set, records the change just made as unsettled: its mark, the undo that takes
// it back and, for a message, which one, so readers can hide the message until it settles. Without
// settling it does nothing and the change stands at once.
void InProcessImState::holdBackLocked(Outcome& outcome, std::function<void()> undo, const ImMessage* message) {
  if (!settling_) return;
  auto change = std::make_shared<Unsettled>();
  // The mark is asked under the lock right after the keeper let the change through, so marks are
  // taken in the order the changes are made.
  change->mark = settling_->mark();
  change->undo = std::move(undo);
  if (message) {
    change->conversationId = message->conversationId;
    change->messageId = message->messageId;
  }
  unsettled_.push_back(change);
  outcome.unsettled = std::move(change);
  outcome.settling = settling_;
}

void InProcessImState::takeBackLocked(const InProcessImService::Refused& refused) {
  // Newest first, so that each is taken back from the state it was made on.
  for (auto change = unsettled_.rbegin(); change != unsettled_.rend(); ++change) {
    // Changes already undone are skipped, so none is undone twice.
    if ((*change)->refused) continue;
    const uint64_t mark = (*change)->mark;
    // A stretch is open at its start and closed at its end: for (4, 6], marks 5 and 6 are taken
    // back and 4 is not.
    if (std::none_of(refused.begin(), refused.end(),
                     [mark](const auto& stretch) { return mark > stretch.first && mark <= stretch.second; })) {
      continue;
    }
    (*change)->undo();
    (*change)->refused = true;
  }
}

// The undo for a new conversation, run under the lock by takeBackLocked. It removes the
// conversation from the vector and the index and shifts every later index down: with conversations
// at 0, 1 and 2, unmaking the one at 1 leaves the former 2 at 1.
std::function<void()> InProcessImState::unmaking(std::string conversationId) {
  return [this, conversationId = std::move(conversationId)] {
    const auto found = conversationIndex_.find(conversationId);
    // Nothing happens when the conversation is already gone.
    if (found == conversationIndex_.end()) return;
    const size_t at = found->second;
    conversationIndex_.erase(found);
    conversations_.erase(conversations_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [id, index] : conversationIndex_) {
      if (index > at) --index;
    }
  };
}

// The undo for a change of membership, muting, name or attributes: puts back the snapshot's fields
// but not its messages, so messages sent since stay.
std::function<void()> InProcessImState::restoring(ImConversationRecord before) {
  return [this, before = std::move(before)] {
    ImConversationRecord* conversation = findLocked(before.conversationId);
    if (!conversation) return;
    conversation->name = before.name;
    conversation->creator = before.creator;
    conversation->members = before.members;
    conversation->attributes = before.attributes;
    conversation->mutedBy = before.mutedBy;
  };
}

// The undo for a message: removes it from the conversation's history and from every client's held
// messages, so a paused client does not receive it on resuming.
std::function<void()> InProcessImState::unsaying(std::string conversationId, std::string messageId) {
  return [this, conversationId = std::move(conversationId), messageId = std::move(messageId)] {
    const auto said = [&](const ImMessage& message) { return message.messageId == messageId; };
    if (ImConversationRecord* conversation = findLocked(conversationId)) std::erase_if(conversation->messages, said);
    for (auto& [key, record] : clients_) std::erase_if(record.held, said);
  };
}

// Gives a copy without the messages still held back, or none when no unsettled message concerns
// this conversation, in which case the live record is read as it is.
std::optional<ImConversationRecord> InProcessImState::settledCopyLocked(const ImConversationRecord& conversation) const {
  const auto heldBack = [&](const ImMessage& message) {
    return std::any_of(unsettled_.begin(), unsettled_.end(), [&](const auto& change) {
      return change->messageId == message.messageId && change->conversationId == conversation.conversationId;
    });
  };
  // Only changes with a message id count here; held-back membership or attribute changes do not
  // cause a copy.
  const bool any = std::any_of(unsettled_.begin(), unsettled_.end(), [&](const auto& change) {
    return !change->messageId.empty() && change->conversationId == conversation.conversationId;
  });
  if (!any) return std::nullopt;
  ImConversationRecord copy = conversation;
  std::erase_if(copy.messages, heldBack);
  return copy;
}

// Every member-facing request starts with this check: a waiting connection gives kNotConnected,
// any status other than Opened gives kNotOpened, and an open client then takes a matching queued
// failure if there is one.
std::optional<ImError> InProcessImState::refusalLocked(const ClientRecord& record) {
  if (isWaitingForConnection(record.status)) return ImError::make(im_error::kNotConnected);
  if (!isConnected(record.status)) return ImError::make(im_error::kNotOpened);
  return takeFailureLocked(record.clientId);
}

// Failures are taken in the order they were queued. An entry with an empty id matches any client,
// so it goes to whichever client operates next, and each entry fails one operation only.
std::optional<ImError> InProcessImState::takeFailureLocked(const std::string& clientId) {
  auto it = std::find_if(failures_.begin(), failures_.end(),
                         [&](const auto& failure) { return failure.first.empty() || failure.first == clientId; });
  if (it == failures_.end()) return std::nullopt;
  ImError error = std::move(it->second);
  failures_.erase(it);
  return error;
}

// Checks the client, then whether the conversation exists, then membership under Access::Members.
// The pointer returned into conversations_ is valid only while the lock is held and the vector is
// not resized.
InProcessImState::Opened InProcessImState::openLocked(const ClientRecord& record, const std::string& conversationId,
                                                      Access access) {
  if (auto error = refusalLocked(record)) return {nullptr, std::move(error)};
  ImConversationRecord* conversation = findLocked(conversationId);
  if (!conversation) return {nullptr, ImError::make(im_error::kConversationNotFound)};
  if (access == Access::Members && !contains(conversation->members, record.clientId)) {
    return {nullptr, ImError::make(im_error::kNotMember)};
  }
  return {conversation, std::nullopt};
}

// The pointer is valid until conversations_ grows or shrinks.
ImConversationRecord* InProcessImState::findLocked(const std::string& conversationId) {
  auto it = conversationIndex_.find(conversationId);
  return it == conversationIndex_.end() ? nullptr : &conversations_[it->second];
}

// Ids are 24 lowercase hex digits: eight of the prefix, then sixteen of a counter that is
// incremented first, so the first id has counter 1. The buffer holds the 24 characters and the
// terminator.
std::string InProcessImState::nextIdLocked() {
  char text[25];
  std::snprintf(text, sizeof text, "%08x%016llx", static_cast<unsigned>(idPrefix_),
                static_cast<unsigned long long>(++idCounter_));
  return text;
}

void InProcessImState::noteIdLocked(const std::string& id) {
  // Another run's ids have another prefix, unless the random one came out the same: then the counter goes on
  // after theirs, so no new id names a kept conversation or message.
  char prefix[9];
  std::snprintf(prefix, sizeof prefix, "%08x", static_cast<unsigned>(idPrefix_));
  // Only ids of exactly this length and prefix move the counter; any other id is left alone.
  if (id.size() != 24 || !id.starts_with(prefix)) return;
  uint64_t counter = 0;
  for (char c : std::string_view(id).substr(8)) {
    // Only lowercase hex is accepted, as nextIdLocked writes it; any other character ends the
    // parse with the counter unchanged.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return;
    counter = counter * 16 + static_cast<uint64_t>(digit);
  }
  // A kept id whose last sixteen digits read 0x2a raises the counter to 42, so the next id made
  // uses 43.
  idCounter_ = std::max(idCounter_, counter);
}

// Makes a fresh handle on each call, tying the conversation id to one client's key; the handle
// keeps the state alive but holds none of the conversation.
std::shared_ptr<ImConversation> InProcessImState::handle(ClientKey key, const std::string& conversationId) {
  return std::make_shared<InProcessImConversation>(shared_from_this(), key, conversationId);
}

// Wraps a delegate call so it runs on the client's loop only if, at that moment, the client still
// exists and has a delegate. The client is held weakly, so a pending task does not keep it alive.
std::function<void()> InProcessImState::delegateTask(const ClientRecord& record, DelegateCall call) {
  return [client = record.client, call = std::move(call)] {
    auto alive = client.lock();
    if (!alive) return;
    if (ImClientDelegate* delegate = alive->delegate()) call(*delegate, *alive);
  };
}

// Delivers the message as a received message, through a handle made for the receiving client's
// key.
std::function<void()> InProcessImState::messageTask(ClientKey key, const ClientRecord& record,
                                                    const ImMessage& message) {
  return delegateTask(
      record, [conversation = handle(key, message.conversationId), message](ImClientDelegate& delegate, ImClient&) {
        delegate.didReceiveCommonMessage(conversation, message);
      });
}

// Posts the message to each connected member client except the sending key and holds it for
// members waiting for a connection; clients that are closed or not yet open get nothing. Another
// client open under the sender's id still receives it.
void InProcessImState::deliverLocked(const ImConversationRecord& conversation, const ImMessage& message,
                                     std::optional<ClientKey> sender, Outcome& outcome) {
  for (auto& [key, record] : clients_) {
    if (key == sender || !contains(conversation.members, record.clientId)) continue;
    if (isConnected(record.status)) {
      outcome.posts.emplace_back(record.loop, messageTask(key, record, message));
    } else if (isWaitingForConnection(record.status)) {
      record.held.push_back(message);
    }
  }
}

// Runs after the members were added and tells connected members other than the acting client.
// Those already present hear membersAdded, and each added member hears invitedByClientId, unless
// one member joined by itself, in which case the newcomer is told nothing. For a conversation A
// makes with B and C, B and C hear they were invited by A, and A, the actor, is skipped. Paused
// clients are not told later.
void InProcessImState::announceAddedLocked(const ImConversationRecord& conversation,
                                           const std::vector<std::string>& added, const std::string& byClientId,
                                           std::optional<ClientKey> actor, Outcome& outcome) {
  if (added.empty()) return;
  const bool selfJoined = added.size() == 1 && added.front() == byClientId;
  for (auto& [key, record] : clients_) {
    if (key == actor || !isConnected(record.status) || !contains(conversation.members, record.clientId)) continue;
    auto conversationHandle = handle(key, conversation.conversationId);
    if (!contains(added, record.clientId)) {
      outcome.posts.emplace_back(record.loop, delegateTask(record, [conversationHandle, added, byClientId](
                                                                       ImClientDelegate& delegate, ImClient&) {
                                   delegate.membersAdded(conversationHandle, added, byClientId);
                                 }));
    } else if (!selfJoined) {
      outcome.posts.emplace_back(
          record.loop, delegateTask(record, [conversationHandle, byClientId](ImClientDelegate& delegate, ImClient&) {
            delegate.invitedByClientId(conversationHandle, byClientId);
          }));
    }
  }
}

// Runs after the members left. Remaining members hear membersRemoved, and each removed client
// hears kickedByClientId unless one member quit by itself. Only connected clients other than the
// actor are told.
void InProcessImState::announceRemovedLocked(const ImConversationRecord& conversation,
                                             const std::vector<std::string>& removed, const std::string& byClientId,
                                             std::optional<ClientKey> actor, Outcome& outcome) {
  if (removed.empty()) return;
  const bool selfQuit = removed.size() == 1 && removed.front() == byClientId;
  for (auto& [key, record] : clients_) {
    if (key == actor || !isConnected(record.status)) continue;
    auto conversationHandle = handle(key, conversation.conversationId);
    if (contains(conversation.members, record.clientId)) {
      outcome.posts.emplace_back(record.loop, delegateTask(record, [conversationHandle, removed, byClientId](
                                                                       ImClientDelegate& delegate, ImClient&) {
                                   delegate.membersRemoved(conversationHandle, removed, byClientId);
                                 }));
    } else if (contains(removed, record.clientId) && !selfQuit) {
      outcome.posts.emplace_back(
          record.loop, delegateTask(record, [conversationHandle, byClientId](ImClientDelegate& delegate, ImClient&) {
            delegate.kickedByClientId(conversationHandle, byClientId);
          }));
    }
  }
}

// With no keeper, every change is let through.
std::optional<ImError> InProcessImState::keptLocked(const ImConversationRecord& conversation,
                                                    const ImMessage* message) {
  if (!keeper_) return std::nullopt;
  return keeper_(conversation, message);
}

// The id and the service's time are set here, and the sender comes from the caller rather than
// from the content.
ImMessage InProcessImState::newMessageLocked(const std::string& conversationId, const std::string& fromClientId,
                                             const std::string& content) {
  ImMessage made;
  made.content = content;
  made.messageId = nextIdLocked();
  made.clientId = fromClientId;
  made.conversationId = conversationId;
  made.sendTimestamp = millisecondsNow();
  return made;
}

// Makes a conversation under the lock: builds the record, asks the keeper and, only if the keeper
// lets it through, stores it, holds it back and announces the invitations. On refusal it returns
// an empty id and stores nothing.
std::string InProcessImState::addConversationLocked(const std::string& name, const std::vector<std::string>& members,
                                                    const Json& attributes, const std::string& creator,
                                                    std::optional<ClientKey> actor, Outcome& outcome,
                                                    std::optional<ImError>& refusal, std::string conversationId) {
  ImConversationRecord conversation;
  // An empty given id means a new one from the counter.
  conversation.conversationId = conversationId.empty() ? nextIdLocked() : std::move(conversationId);
  conversation.name = name;
  conversation.creator = creator;
  conversation.members = uniqueIds(members);
  // Attributes that are not an object are ignored, and the conversation keeps an empty object.
  if (attributes.is_object()) conversation.attributes = attributes;
  refusal = keptLocked(conversation);
  if (refusal) return {};
  // The index maps the id to the position the record is about to take at the back of the vector.
  conversationIndex_.emplace(conversation.conversationId, conversations_.size());
  conversations_.push_back(std::move(conversation));
  outcome.changed = true;
  // Read back from the vector, because the local record was moved into it.
  const ImConversationRecord& made = conversations_.back();
  holdBackLocked(outcome, unmaking(made.conversationId));
  // Everyone but the creator is invited. With an empty creator every member is invited, and each
  // invitation names an empty id.
  std::vector<std::string> invited;
  for (const auto& member : made.members) {
    if (member != creator) invited.push_back(member);
  }
  announceAddedLocked(made, invited, creator, actor, outcome);
  return made.conversationId;
}

// Client requests

void InProcessImState::open(ClientKey key, const std::string& clientId, ImBooleanCallback callback) {
  // The status and id before the call, so a failed open can put them back.
  ImClientStatus previousStatus;
  std::string previousId;
  {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(key);
    if (it == clients_.end()) return;
    previousStatus = it->second.status;
    previousId = it->second.clientId;
    // Set at once, before the task runs, so status() shows Opening right away.
    it->second.status = ImClientStatus::Opening;
  }
  perform(key, [this, clientId, previousStatus, previousId, callback = std::move(callback)](ClientRecord& record,
                                                                                            Outcome& outcome) {
    std::optional<ImError> error;
    if (clientId.empty()) {
      error = ImError::make(im_error::kInvalidArgument);
    } else if (droppedClientIds_.count(clientId)) {
      error = ImError::make(im_error::kNotConnected);
    } else {
      // A queued failure is taken even though the client is not open yet.
      error = takeFailureLocked(clientId);
    }
    if (error) {
      // Put back only if nothing else changed the status meanwhile, such as a close.
      if (record.status == ImClientStatus::Opening) {
        record.status = previousStatus;
        record.clientId = previousId;
      }
      outcome.completion = failing(callback, *error);
      return;
    }
    // Messages held under a different id are dropped when the id changes.
    if (record.clientId != clientId) record.held.clear();
    record.clientId = clientId;
    record.status = ImClientStatus::Opened;
    outcome.completion = succeeding(callback);
  });
}

void InProcessImState::close(ClientKey key, ImBooleanCallback callback) {
  ImClientStatus previousStatus;
  {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(key);
    if (it == clients_.end()) return;
    previousStatus = it->second.status;
    // A client never opened, or already closed, keeps its status; any other status becomes Closing
    // at once.
    if (previousStatus != ImClientStatus::None && previousStatus != ImClientStatus::Closed) {
      it->second.status = ImClientStatus::Closing;
    }
  }
  perform(key, [this, previousStatus, callback = std::move(callback)](ClientRecord& record, Outcome& outcome) {
    // Closing a client that is not open succeeds and changes nothing.
    if (record.status == ImClientStatus::None || record.status == ImClientStatus::Closed) {
      outcome.completion = succeeding(callback);
      return;
    }
    // A queued failure leaves the client as it was before the call.
    if (auto error = takeFailureLocked(record.clientId)) {
      if (record.status == ImClientStatus::Closing) record.status = previousStatus;
      outcome.completion = failing(callback, *error);
      return;
    }
    record.status = ImClientStatus::Closed;
    // Messages waiting for a lost connection are dropped with the close, but the id stays, so
    // clientId() still returns it.
    record.held.clear();
    outcome.completion = succeeding(callback);
  });
}

void InProcessImState::findConversations(ClientKey key, const ImConversationQuery& query,
                                         ImConversationsCallback callback) {
  // The query is copied into the task, so the caller may change its own after the call.
  perform(key, [this, key, query, callback = std::move(callback)](ClientRecord& record, Outcome& outcome) {
    if (auto error = refusalLocked(record)) {
      outcome.completion = failing(callback, *error);
      return;
    }
    std::vector<std::shared_ptr<ImConversation>> found;
    // Scans every conversation in storage order, whether or not this client is a member, and
    // returns a handle for this client for each match.
    for (const auto& conversation : conversations_) {
      if (matches(conversation, query)) found.push_back(handle(key, conversation.conversationId));
    }
    outcome.completion = [callback, found = std::move(found)]() mutable {
      if (callback) callback(std::move(found), std::nullopt);
    };
  });
}

void InProcessImState::createConversation(ClientKey key, const std::string& name,
                                          const std::vector<std::string>& clientIds, const Json& attributes,
                                          ImConversationCallback callback) {
  perform(key, [this, key, name, clientIds, attributes, callback = std::move(callback)](ClientRecord& record,
                                                                                        Outcome& outcome) {
    if (auto error = refusalLocked(record)) {
      outcome.completion = failing(callback, *error);
      return;
    }
    // Null attributes mean none, and anything other than an object is refused.
    if (!attributes.is_null() && !attributes.is_object()) {
      outcome.completion = failing(callback, ImError::make(im_error::kInvalidArgument));
      return;
    }
    // The creator comes first, then the ids given; uniqueIds later drops repeats, such as the
    // creator listed again, and empty ids.
    std::vector<std::string> members{record.clientId};
    members.insert(members.end(), clientIds.begin(), clientIds.end());
    std::optional<ImError> refusal;
    // The client's own key is the actor, so the creator is not told of its own conversation.
    const std::string id = addConversationLocked(name, members, attributes, record.clientId, key, outcome, refusal);
    if (refusal) {
      outcome.completion = failing(callback, *refusal);
      return;
    }
    outcome.completion = [callback, conversation = handle(key, id)] {
      if (callback) callback(conversation, std::nullopt);
    };
    // If the disk refuses the new conversation, the caller hears a null conversation with the
    // settling's error instead of the completion.
    outcome.refused = [callback](const ImError& error) {
      if (callback) callback(nullptr, error);
    };
  });
}

// Conversations

std::optional<ImConversationRecord> InProcessImState::conversation(const std::string& conversationId) const {
  std::lock_guard lock(mutex_);
  auto it = conversationIndex_.find(conversationId);
  if (it == conversationIndex_.end()) return std::nullopt;
  auto settled = settledCopyLocked(conversations_[it->second]);
  // A copy without held-back messages when some are held, otherwise a copy of the live record.
  return settled ? std::move(*settled) : conversations_[it->second];
}

void InProcessImState::readConversation(const std::string& conversationId,
                                        const std::function<void(const ImConversationRecord*)>& read) const {
  std::lock_guard lock(mutex_);
  auto it = conversationIndex_.find(conversationId);
  if (it == conversationIndex_.end()) return read(nullptr);
  const auto settled = settledCopyLocked(conversations_[it->second]);
  // The pointer handed to read lives only for the call: it is either the live record or a local
  // copy without held-back messages.
  read(settled ? &*settled : &conversations_[it->second]);
}

std::vector<std::string> InProcessImState::conversationIds() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  // Ids in storage order, oldest first.
  for (const auto& conversation : conversations_) ids.push_back(conversation.conversationId);
  return ids;
}

void InProcessImState::changeMembership(ClientKey key, const std::string& conversationId, Membership change,
                                        ImBooleanCallback callback) {
  perform(key,
          [this, key, conversationId, change, callback = std::move(callback)](ClientRecord& record, Outcome& outcome) {
            // Anyone may join, so membership is not checked here; only the client's status and the
            // conversation's existence are.
            auto [conversation, error] = openLocked(record, conversationId, Access::Anyone);
            if (error) {
              outcome.completion = failing(callback, *error);
              return;
            }
            const std::string& self = record.clientId;
            const bool member = contains(conversation->members, self);
            // Joining as a member, or quitting as a non-member, succeeds at once without asking
            // the keeper or telling anyone.
            if (member == (change == Membership::Join)) {
              outcome.completion = succeeding(callback);
              return;
            }
            ImConversationRecord after = withoutMessages(*conversation);
            if (change == Membership::Join) {
              after.members.push_back(self);
            } else {
              std::erase(after.members, self);
              // Quitting also drops the client's muting, so a later rejoin starts unmuted.
              after.mutedBy.erase(self);
            }
            if (auto refusal = keptLocked(after)) {
              outcome.completion = failing(callback, *refusal);
              return;
            }
            // The snapshot for the undo is taken before the live record is changed below.
            holdBackLocked(outcome, restoring(withoutMessages(*conversation)));
            outcome.refused = refusing(callback);
            if (change == Membership::Join) {
              conversation->members.push_back(self);
              announceAddedLocked(*conversation, {self}, self, key, outcome);
              // The new member hears what was said lately, as a room service hands a joining member the room's
              // recent history, oldest first, after the join's own answer.
              const auto& said = conversation->messages;
              // Takes the newest kMessagesOnJoin messages: with 25 messages and 10 of them wanted,
              // from is 15 and messages 15 to 24 are sent; with 3 messages, all three are sent.
              const size_t from = said.size() - std::min(said.size(), kMessagesOnJoin);
              for (size_t i = from; i < said.size(); ++i) {
                // Posted to the joining client only, among the same posts as the announcements, so
                // a disk refusal drops these too.
                outcome.posts.emplace_back(record.loop, messageTask(key, record, said[i]));
              }
              outcome.changed = true;
            } else {
              std::erase(conversation->members, self);
              conversation->mutedBy.erase(self);
              announceRemovedLocked(*conversation, {self}, self, key, outcome);
              outcome.changed = true;
            }
            outcome.completion = succeeding(callback);
          });
}

void InProcessImState::changeMuting(ClientKey key, const std::string& conversationId, Muting change,
                                    ImBooleanCallback callback) {
  perform(key, [this, conversationId, change, callback = std::move(callback)](ClientRecord& record, Outcome& outcome) {
    auto [conversation, error] = openLocked(record, conversationId, Access::Members);
    if (error) {
      outcome.completion = failing(callback, *error);
      return;
    }
    // Muting already in the wanted state succeeds with no keeper question and no change.
    const bool muted = conversation->mutedBy.count(record.clientId) != 0;
    if (muted != (change == Muting::Mute)) {
      ImConversationRecord after = withoutMessages(*conversation);
      if (change == Muting::Mute) {
        after.mutedBy.insert(record.clientId);
      } else {
        after.mutedBy.erase(record.clientId);
      }
      if (auto refusal = keptLocked(after)) {
        outcome.completion = failing(callback, *refusal);
        return;
      }
      holdBackLocked(outcome, restoring(withoutMessages(*conversation)));
      outcome.refused = refusing(callback);
      // Only the muting set is taken from after; name, members and attributes stay as they are.
      conversation->mutedBy = std::move(after.mutedBy);
      outcome.changed = true;
    }
    outcome.completion = succeeding(callback);
  });
}

void InProcessImState::update(ClientKey key, const std::string& conversationId, const Json& changes,
                              ImBooleanCallback callback) {
  perform(key, [this, conversationId, changes, callback = std::move(callback)](ClientRecord& record, Outcome& outcome) {
    auto [conversation, error] = openLocked(record, conversationId, Access::Members);
    if (error) {
      outcome.completion = failing(callback, *error);
      return;
    }
    // find is called only on an object, since changes may be any JSON.
    const auto name = changes.is_object() ? changes.find("name") : changes.end();
    const auto attributes = changes.is_object() ? changes.find("attrs") : changes.end();
    const bool validName = name == changes.end() || name->is_string();
    const bool validAttributes = attributes == changes.end() || attributes->is_object();
    // Any wrong shape refuses the whole update, so nothing is changed.
    if (!changes.is_object() || !validName || !validAttributes) {
      outcome.completion = failing(callback, ImError::make(im_error::kInvalidArgument));
      return;
    }
    // An object with neither key still asks the keeper and counts as a change, though nothing
    // differs.
    ImConversationRecord after = withoutMessages(*conversation);
    if (name != changes.end()) after.name = name->get<std::string>();
    // The attributes are replaced whole, not merged.
    if (attributes != changes.end()) after.attributes = *attributes;
    if (auto refusal = keptLocked(after)) {
      outcome.completion = failing(callback, *refusal);
      return;
    }
    holdBackLocked(outcome, restoring(withoutMessages(*conversation)));
    outcome.refused = refusing(callback);
    conversation->name = std::move(after.name);
    conversation->attributes = std::move(after.attributes);
    outcome.changed = true;
    outcome.completion = succeeding(callback);
  });
}

void InProcessImState::send(ClientKey key, const std::string& conversationId, const ImMessage& message,
                            ImBooleanCallback callback) {
  perform(key,
          [this, key, conversationId, message, callback = std::move(callback)](ClientRecord& record, Outcome& outcome) {
            auto [conversation, error] = openLocked(record, conversationId, Access::Members);
            if (error) {
              outcome.completion = failing(callback, *error);
              return;
            }
            // Only the content comes from the caller's message; the id, sender, conversation and
            // time are set here.
            ImMessage sent = newMessageLocked(conversationId, record.clientId, message.content);
            // The keeper sees the conversation before the message is appended, together with the
            // message itself.
            if (auto refusal = keptLocked(*conversation, &sent)) {
              outcome.completion = failing(callback, *refusal);
              return;
            }
            conversation->messages.push_back(sent);
            holdBackLocked(outcome, unsaying(conversationId, sent.messageId), &sent);
            // Only the sending key is skipped, so other members, and other clients under the
            // sender's id, hear it.
            deliverLocked(*conversation, sent, key, outcome);
            outcome.changed = true;
            outcome.sent = std::move(sent);
            outcome.completion = succeeding(callback);
            outcome.refused = refusing(callback);
          });
}

void InProcessImState::queryMessages(ClientKey key, const std::string& conversationId, const std::string& beforeId,
                                     int64_t beforeTimestamp, int limit, ImMessagesCallback callback) {
  perform(key, [this, conversationId, beforeId, beforeTimestamp, limit, callback = std::move(callback)](
                   ClientRecord& record, Outcome& outcome) {
    auto [conversation, error] = openLocked(record, conversationId, Access::Members);
    if (error) {
      outcome.completion = failing(callback, *error);
      return;
    }
    // Held-back messages are left out of the result until they settle.
    const auto settled = settledCopyLocked(*conversation);
    const auto& messages = settled ? settled->messages : conversation->messages;
    auto end = std::find_if(messages.begin(), messages.end(),
                            [&](const ImMessage& message) { return message.messageId == beforeId; });
    // An empty or unknown id falls back to the timestamp: 0 or less means up to the newest
    // message, and any other value means up to the first message sent at or after it.
    if (beforeId.empty() || end == messages.end()) {
      end = beforeTimestamp <= 0 ? messages.end()
                                 : std::find_if(messages.begin(), messages.end(), [&](const ImMessage& message) {
                                     return message.sendTimestamp >= beforeTimestamp;
                                   });
    }
    const auto wanted = static_cast<std::ptrdiff_t>(std::max(limit, 0));
    // With 30 messages, end at index 20 and limit 10, the result is messages 10 to 19; a negative
    // limit counts as 0 and gives none.
    const auto begin = end - std::min(wanted, end - messages.begin());
    outcome.completion = [callback, found = std::vector<ImMessage>(begin, end)]() mutable {
      if (callback) callback(std::move(found), std::nullopt);
    };
  });
}

// The owner's controls

void InProcessImState::dropConnection(const std::string& clientId) {
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    // The id is marked as dropped even when no client is open under it, so later opens under it
    // fail until it is restored.
    droppedClientIds_.insert(clientId);
    for (auto& [key, record] : clients_) {
      if (record.clientId != clientId) continue;
      // Opened and Resuming clients are paused. A Resuming client paused again makes its pending
      // resumption task do nothing.
      if (record.status != ImClientStatus::Opened && record.status != ImClientStatus::Resuming) continue;
      record.status = ImClientStatus::Paused;
      outcome.posts.emplace_back(record.loop, delegateTask(record, [](ImClientDelegate& delegate, ImClient& client) {
                                   delegate.imClientPaused(client);
                                 }));
    }
  }
  // Nothing in the conversations changed, so finish only posts the paused calls.
  finish(outcome);
}

void InProcessImState::restoreConnection(const std::string& clientId) {
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    droppedClientIds_.erase(clientId);
    for (auto& entry : clients_) {
      const ClientKey key = entry.first;
      ClientRecord& record = entry.second;
      // Only paused clients resume; other clients under the id keep their status.
      if (record.clientId != clientId || record.status != ImClientStatus::Paused) continue;
      record.status = ImClientStatus::Resuming;
      outcome.posts.emplace_back(record.loop, delegateTask(record, [](ImClientDelegate& delegate, ImClient& client) {
                                   delegate.imClientResuming(client);
                                 }));
      // The reconnection completes in a later task, so that the resuming state can be seen in between.
      outcome.posts.emplace_back(record.loop, [self = shared_from_this(), key] {
        Outcome resumed;
        {
          std::lock_guard lock(self->mutex_);
          auto it = self->clients_.find(key);
          // A client removed, or dropped again, before this task runs keeps its current status.
          if (it == self->clients_.end() || it->second.status != ImClientStatus::Resuming) return;
          ClientRecord& record = it->second;
          record.status = ImClientStatus::Opened;
          resumed.posts.emplace_back(record.loop,
                                     delegateTask(record, [](ImClientDelegate& delegate, ImClient& client) {
                                       delegate.imClientResumed(client);
                                     }));
          // Held messages follow the resumed call, in the order they were held.
          for (const auto& message : record.held) {
            resumed.posts.emplace_back(record.loop, self->messageTask(key, record, message));
          }
          record.held.clear();
        }
        self->finish(resumed);
      });
    }
  }
  finish(outcome);
}

void InProcessImState::failNextOperation(ImError error, std::string clientId) {
  std::lock_guard lock(mutex_);
  // Entries are queued in order, and each one fails a single operation of a matching client.
  failures_.emplace_back(std::move(clientId), std::move(error));
}

// Creation by the owner, on the calling thread. The conversation is made under the lock with no
// actor, then finish settles it and posts the invitations. A refusal by the keeper or the disk
// returns an empty id, with the error in refusal when one is given.
std::string InProcessImState::addConversation(const std::string& name, const std::vector<std::string>& members,
                                              const Json& attributes, const std::string& creator, ImError* refusal) {
  Outcome outcome;
  std::string id;
  {
    std::lock_guard lock(mutex_);
    std::optional<ImError> refused;
    id = addConversationLocked(name, members, attributes, creator, std::nullopt, outcome, refused);
    if (refused) {
      if (refusal) *refusal = std::move(*refused);
      return {};
    }
  }
  if (auto refused = finish(outcome)) {
    if (refusal) *refusal = std::move(*refused);
    return {};
  }
  return id;
}

bool InProcessImState::addConversationWithId(const std::string& conversationId, const std::string& name,
                                             const std::vector<std::string>& members, const Json& attributes,
                                             const std::string& creator) {
  if (conversationId.empty()) return false;
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    // An id already in use is refused before the keeper is asked.
    if (conversationIndex_.count(conversationId) != 0) return false;
    std::optional<ImError> refused;
    addConversationLocked(name, members, attributes, creator, std::nullopt, outcome, refused, conversationId);
    if (refused) return false;
  }
  return !finish(outcome);
}

bool InProcessImState::addMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                                  const std::string& byClientId) {
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    ImConversationRecord* conversation = findLocked(conversationId);
    if (!conversation) return false;
    std::vector<std::string> added;
    // Only ids that are not yet members are added, each once; when none are new, the keeper is not
    // asked and the call returns true.
    for (const auto& id : uniqueIds(clientIds)) {
      if (!contains(conversation->members, id)) added.push_back(id);
    }
    if (!added.empty()) {
      ImConversationRecord after = withoutMessages(*conversation);
      after.members.insert(after.members.end(), added.begin(), added.end());
      // The keeper's error is not reported; the owner sees only false.
      if (keptLocked(after)) return false;
      holdBackLocked(outcome, restoring(withoutMessages(*conversation)));
      conversation->members = std::move(after.members);
    }
    outcome.changed = !added.empty();
    announceAddedLocked(*conversation, added, byClientId, std::nullopt, outcome);
  }
  return !finish(outcome);
}

bool InProcessImState::removeMembers(const std::string& conversationId, const std::vector<std::string>& clientIds,
                                     const std::string& byClientId) {
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    ImConversationRecord* conversation = findLocked(conversationId);
    if (!conversation) return false;
    std::vector<std::string> removed;
    ImConversationRecord after = withoutMessages(*conversation);
    // Only current members are removed, each once, and their muting goes with them; when none are
    // members, the keeper is not asked and the call returns true.
    for (const auto& id : uniqueIds(clientIds)) {
      if (!contains(after.members, id)) continue;
      std::erase(after.members, id);
      after.mutedBy.erase(id);
      removed.push_back(id);
    }
    if (!removed.empty()) {
      if (keptLocked(after)) return false;
      holdBackLocked(outcome, restoring(withoutMessages(*conversation)));
      conversation->members = std::move(after.members);
      conversation->mutedBy = std::move(after.mutedBy);
    }
    outcome.changed = !removed.empty();
    // Announced after the live record lost the members, so the removed clients are told they were
    // kicked.
    announceRemovedLocked(*conversation, removed, byClientId, std::nullopt, outcome);
  }
  return !finish(outcome);
}

std::optional<ImMessage> InProcessImState::deliverMessage(const std::string& conversationId,
                                                          const std::string& fromClientId, const std::string& content,
                                                          ImError* refusal) {
  Outcome outcome;
  ImMessage sent;
  {
    std::lock_guard lock(mutex_);
    ImConversationRecord* conversation = findLocked(conversationId);
    if (!conversation) return std::nullopt;
    sent = newMessageLocked(conversationId, fromClientId, content);
    if (auto refused = keptLocked(*conversation, &sent)) {
      if (refusal) *refusal = std::move(*refused);
      return std::nullopt;
    }
    conversation->messages.push_back(sent);
    holdBackLocked(outcome, unsaying(conversationId, sent.messageId), &sent);
    // No sending key is skipped, so a client open as fromClientId hears the message too.
    deliverLocked(*conversation, sent, std::nullopt, outcome);
    outcome.changed = true;
    outcome.sent = sent;
  }
  if (auto refused = finish(outcome)) {
    if (refusal) *refusal = std::move(*refused);
    return std::nullopt;
  }
  return sent;
}

bool InProcessImState::tellWithoutKeeping(const std::string& conversationId, const std::string& fromClientId,
                                          const std::string& content) {
  Outcome outcome;
  {
    std::lock_guard lock(mutex_);
    const ImConversationRecord* conversation = findLocked(conversationId);
    if (!conversation) return false;
    // Not in the conversation, and no change of it: only the members' clients ever hold it.
    deliverLocked(*conversation, newMessageLocked(conversationId, fromClientId, content), std::nullopt, outcome);
  }
  // Nothing is held back and changed stays false, so finish only posts and the observer hears
  // nothing. A message id is still drawn from the counter.
  finish(outcome);
  return true;
}

size_t InProcessImState::restoreConversations(std::vector<ImConversationRecord> kept) {
  std::lock_guard lock(mutex_);
  size_t restored = 0;
  for (auto& conversation : kept) {
    // Empty ids, and ids already present (a repeat within kept among them), are left out.
    if (conversation.conversationId.empty() || conversationIndex_.count(conversation.conversationId) != 0) continue;
    // Each kept id that carries this run's prefix moves the counter past it.
    noteIdLocked(conversation.conversationId);
    for (auto& message : conversation.messages) {
      noteIdLocked(message.messageId);
      // Messages are tied to the conversation they are put back under.
      message.conversationId = conversation.conversationId;
    }
    // Records go in as they are, with no keeper asked and nobody told.
    conversationIndex_.emplace(conversation.conversationId, conversations_.size());
    conversations_.push_back(std::move(conversation));
    ++restored;
  }
  return restored;
}

void InProcessImState::readConversations(const std::function<void(const ImConversationRecord&)>& read) const {
  std::lock_guard lock(mutex_);
  // The live records, in storage order; read runs under the lock.
  for (const auto& conversation : conversations_) read(conversation);
}

void InProcessImState::setChangeObserver(std::function<void(const ImMessage* sent)> observer) {
  std::lock_guard lock(mutex_);
  // Shared, so that each change takes a reference to it rather than a copy of what it holds.
  observer_ = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
}

// Hands holding every conversation and then swaps the keeper and the settling, all under one lock.
void InProcessImState::setKeeper(Keeper keeper, const std::function<void(const ImConversationRecord&)>& holding,
                                 Settling settling) {
  // Both locals are declared before the lock guard, so the replaced keeper and settling are
  // destroyed after the lock is released.
  Keeper replaced;  // let go of outside the lock
  std::shared_ptr<const Settling> settledBefore;
  std::lock_guard lock(mutex_);
  if (holding) {
    for (const auto& conversation : conversations_) holding(conversation);
  }
  replaced = std::exchange(keeper_, std::move(keeper));
  // Settling is kept only when settle is given. Changes already held back keep their own pointer
  // to the old settling, which finish compares with the current one.
  settledBefore = std::exchange(
      settling_, settling.settle ? std::make_shared<const Settling>(std::move(settling)) : nullptr);
}

}  // namespace platform::im
