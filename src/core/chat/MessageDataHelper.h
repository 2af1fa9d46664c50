#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/DBMessageModel.h"
#include "platform/im/ImMessage.h"
#include "platform/runtime/Clock.h"
#include "platform/storage/StorageError.h"
#include "platform/storage/StoredObject.h"

namespace platform {
class Process;
namespace im {
class ImConversation;
}
}  // namespace platform

// The chat store: the `Message` and `Conversation` entities of "VelmoChatModel.sqlite".
//
// Everything stored belongs to the user logged in when it was stored, and every look-up is limited to the
// current user's id (with nobody logged in, to what was stored without an owner), so the next account on the
// device sees none of it.
//
// A message id is only the sender's clock, so a stored message is keyed by conversation, sender and id. The
// operations that name a message by its id alone act among the current user's messages on the one of the
// given conversation when the caller names one, and otherwise on the newest with that id (latest `sendTime`,
// then latest stored).
//
// Friend messages ("action/friend") are stored with conversation type 2, which the history delete leaves out
// and the friend-request count counts; they are read once the friend-request inbox showed them
// (updateFriendRequestReadStatus).
//
// Main thread, but for findMessagesByConvId and the remote history. Stored objects returned belong to the
// store's main context (callers may change them and save it); saves are asynchronous unless said otherwise,
// and callbacks and notifications come on the main loop after the save.
class MessageDataHelper {
 public:
  using Record = platform::storage::ObjectPtr;
  // YES when the save reported no error (a save with nothing to write too), else NO and the error.
  using Callback = std::function<void(bool succeeded, const std::optional<platform::storage::StorageError>& error)>;

  static MessageDataHelper& instance();

  // ---- Messages ----

  // Upserts the record: a pending friend request (friend state "0") over the conversation's pending request,
  // any other message over the same conversation, sender and id. Friend messages get conversation type 2 and,
  // when their body is empty, the default text of their state. False when the store cannot take it at all (it
  // could not be opened, or has no place for messages): nothing is kept, and the callback is told so as well.
  bool saveMessage(const DBMessageModel& message, Callback callback = nullptr);
  // The record's message, whose save failed (the first, or one after it), takes the failed state and sent flag
  // NO, at once for the chat that shows it, and in the store as soon as a save gets through; this one is tried
  // at once. Should none, the next launch finds it still sending and fails it then (failUnfinishedSends).
  void markMessageNotKept(const DBMessageModel& message);
  // The id of a new message sent at `date`: the date's message id ("yyyyMMddHHmmssSSSSSS"), or, when that is not
  // past the newest id the home has given (kept in the store, whatever was deleted since; on a store from before
  // that was kept, the newest of the current user's own messages), the next number after it. A run on a clock
  // that starts at the same moment each time (the manual one) so never names a message as an earlier run's,
  // which the store would replace and the service would hold twice.
  std::string newMessageId(platform::WallTime date);
  // Copies the send state and sent flag onto the record's stored message (its conversation's, else the newest
  // with its id), then posts "kMessageStatusRefreshNotification". When that save fails, the message is failed
  // instead (markMessageNotKept), and the notification tells its chat so: a state the store does not hold is
  // never shown. Nothing for an unknown message.
  void updateMessageSendStatus(const DBMessageModel& message);
  // The person's own messages the store holds as sending, which no send of this run carries, are failed, as a
  // send ended by a killed or failed run. Called once, as the store is first used in a run.
  void failUnfinishedSends();
  // Marks the conversation's messages read, then posts "kConversationRefreshNotification". Nothing when it
  // has none.
  void updateMessageReadStatus(const std::optional<std::string>& convId);
  // Marks the friend messages read when the friend-request inbox shows them and clears the "新的朋友" row's
  // count, then posts "kConversationRefreshNotification". Nothing when none is unread.
  void updateFriendRequestReadStatus();

  // With a sender named too, exactly the message the store keys by conversation, sender and id.
  Record getMessageByMsgId(const std::optional<std::string>& msgId,
                           const std::optional<std::string>& convId = std::nullopt,
                           const std::optional<std::string>& senderId = std::nullopt);
  // Oldest first. Any thread: off the main thread it reads through that thread's own context, and the
  // messages are copies that may be handed to the main thread to be shown.
  std::vector<Record> findMessagesByConvId(const std::optional<std::string>& convId);
  // How far a list that shows a conversation from its newest message has read back: the oldest time it has
  // and the messages of that time it has (a page may end inside a second that holds several messages).
  struct HistoryCursor {
    bool started = false;
    bool exhausted = false;  // the oldest message has been read
    std::optional<std::string> oldestTime;
    std::vector<int64_t> readAtOldestTime;
  };
  // The next `pageSize` messages of the conversation older than the cursor, newest first (findMessagesByConvId's
  // order backwards), and the cursor moved past them; none once it is exhausted. Each page is a few indexed
  // reads whatever the history's length. Any thread, as findMessagesByConvId.
  std::vector<Record> findOlderMessagesByConvId(const std::optional<std::string>& convId, HistoryCursor& cursor,
                                                size_t pageSize);
  // Whether a stored message of the conversation other than the one keyed by `msgId` and `senderId` names
  // `voicePath` as its voice file. The store looks; no message of the history is loaded.
  bool isVoicePathUsedByAnother(const std::optional<std::string>& convId, const std::string& voicePath,
                                const std::string& msgId, const std::string& senderId);
  // The current user's messages of that type, newest first.
  std::vector<Record> findMessagesByConversationType(const std::string& msgType);
  // Saves what callers changed on stored messages of the main context; the callback as for saveMessage.
  void saveChanges(Callback callback);
  // Saves and waits. Nothing for an unknown message.
  void deleteMessageByMsgId(const std::optional<std::string>& msgId,
                            const std::optional<std::string>& convId = std::nullopt);
  // Exactly the message the store keys by conversation, sender and id, and no other that carries the id; a
  // missing or empty sender names the one stored without a sender. Saves and waits; nothing when there is none.
  void deleteMessageByKey(const std::optional<std::string>& convId, const std::optional<std::string>& senderId,
                          const std::optional<std::string>& msgId);
  // That stored message (one a finder returned), whatever others share its key. Saves and waits.
  void deleteMessage(const Record& message);
  // Deletes the conversation's messages but its friend messages; no callback when there were none.
  void deleteAllMessageFromConversation(const std::optional<std::string>& convId, Callback callback = nullptr);
  // Counted with the main context's unsaved changes.
  int64_t getUnreadCountByConvId(const std::optional<std::string>& convId);
  int64_t getUnreadCountForFriendRquest();

  // Messages of the conversation sent before `minTime` (a stored time text), the latest `pageSize` of them,
  // oldest first. None on a fetch error.
  std::optional<std::vector<Record>> findLocalMessageByConversation(const platform::im::ImConversation& conversation,
                                                                    const std::string& minTime, size_t pageSize);
  // A page of the conversation's messages, newest first: `pageSize` of them after skipping `pageIndex`.
  std::optional<std::vector<Record>> findLocalMessageByConversation(const platform::im::ImConversation& conversation,
                                                                    size_t pageIndex, size_t pageSize);
  // The current user's messages of that type, in the order they were stored.
  std::vector<Record> findRequestMessageByMsgType(const std::string& msgType);

  // How long, in process time, a remote-history call waits for the messaging service.
  static constexpr std::chrono::seconds kRemoteHistoryTimeout{30};
  // Up to `pageSize` messages of the service older than the conversation's oldest stored one, oldest first.
  // Blocks the calling thread until the service answers; none on an error, after kRemoteHistoryTimeout without
  // an answer, and on the main thread (where the answer, which comes on the main loop, could never arrive).
  // Any thread but the main one.
  std::optional<std::vector<platform::im::ImMessage>> findRemoteMessageByConversation(
      const std::shared_ptr<platform::im::ImConversation>& conversation, int pageSize);
  // A page of 20 read into records, each stored on the main loop, in the order received. Every record belongs
  // to the conversation that delivered it, whatever its envelope says; one whose envelope names another sender
  // than the service does is left out. Any thread but the main one.
  std::vector<DBMessageModel> findRemoteMessageByConversation(
      const std::shared_ptr<platform::im::ImConversation>& conversation);
  // How many of a room's newest messages a member opening it asks the service for, and how many of them a room
  // the store holds nothing of takes, as a member joining hears them.
  static constexpr int kRoomCatchUpMessages = 50;
  static constexpr size_t kRoomHistoryMessages = 10;
  // Of a room's newest messages as the service holds them (oldest first), those the store should take now,
  // oldest first: the ones that came after the newest message the store has had of the room (its row's last
  // message, or its newest stored one), which came while it could not keep them; for a room the store holds
  // nothing of, its history, the newest kRoomHistoryMessages. None the store holds; none whose envelope names
  // another sender than the service does, nor the service's own notices.
  std::vector<DBMessageModel> roomMessagesMissed(const std::string& convId,
                                                 const std::vector<platform::im::ImMessage>& newest);

  // ---- Conversations ----

  // Newest first by last-message time, the pinned one on top.
  std::vector<Record> findAllConversation();
  Record findTopConversation();
  Record findConversationById(const std::optional<std::string>& convId);
  bool isConversationExists(const std::optional<std::string>& convId);
  // Callers make a conversation only after isConversationExists answered NO. A single chat's row is made before
  // its first message is held: with the chat screen's name and logo, and no last message yet.
  void createSingleChatConversation(const DBMessageModel& message, const std::optional<std::string>& name,
                                    const std::optional<std::string>& logo);
  void createGroupChatConversation(const platform::im::ImConversation& room, const std::optional<std::string>& name,
                                   const std::optional<std::string>& logo);
  void saveAddFriendConversation(const DBMessageModel& message);
  // The message's row takes it as its last message. Callers give only a message the store holds (its save
  // reported no error), so that no row, this run or the next, names a message the store never took.
  void saveCommonConversation(const DBMessageModel& message);
  void updateConversationStatus(const std::optional<std::string>& convId);
  // After the conversation's history was cleared, its row as a conversation without messages has it: no last
  // message nor its sender, and the unread count of what is left; the row keeps its place in the list. Save;
  // notification. Nothing for an unknown id.
  void clearConversationLastMessage(const std::optional<std::string>& convId);
  // Saves the mute flag; the callback as for saveMessage. Nothing, and no callback, for an unknown id.
  void updateConversation(const std::optional<std::string>& convId, bool muted, Callback callback = nullptr);
  void deleteAddFriendConversation();
  // The conversation's messages stay.
  void deleteCommonConversation(const std::optional<std::string>& convId);

  // What a conversation row shows of a message: "[名片]", "[图片]" or "[语音]" for those types, else the body.
  static std::optional<std::string> previewOf(const DBMessageModel& message);

 private:
  friend class platform::Process;
  MessageDataHelper();

  // The newest id newMessageId gave or found, and the store's record of it (none when the store cannot keep it).
  std::string lastMessageId_;
  std::string firstIdOfRun_;
  bool lookedAtGivenIds_ = false;
  Record givenMessageId_;
};
