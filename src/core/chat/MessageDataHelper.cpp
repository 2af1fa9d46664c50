#include "core/chat/MessageDataHelper.h"

#include <algorithm>
#include <cctype>

#include "Utils/DateUtils.h"
#include "Utils/NotificationNames.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatStoreSupport.h"
#include "core/chat/Conversation.h"
#include "core/chat/Message.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/storage/Database.h"
#include "platform/text/NumberText.h"

using platform::storage::FetchRequest;
using platform::storage::ObjectContext;
using platform::storage::Predicate;
using platform::storage::SortDescriptor;
using platform::storage::SortOrder;
using platform::storage::StorageError;

namespace chat_store {

ObjectContext& context() { return VelmoChatModel::mainContext(); }

std::optional<std::string> currentUserId() {
  auto profile = AppDataService::instance().userInfo();
  return profile ? profile->userId : std::nullopt;
}

void post(const char* notification) { platform::Process::current().notificationCenter().post(notification); }

void saveThen(std::function<void()> then) {
  context().save([then = std::move(then)](bool, const std::optional<StorageError>& error) {
    if (!error) then();
  });
}

void saveAndRefreshConversations() {
  saveThen([] { post(kConversationRefreshNotification); });
}

}  // namespace chat_store

using namespace chat_store;

namespace {

int64_t integerValue(const std::optional<std::string>& text) {
  return text ? platform::number_text::longLongValue(*text) : 0;
}

bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

bool isPendingFriendRequest(const DBMessageModel& message) {
  return !isEmpty(message.friendStatus) && integerValue(message.friendStatus) == 0;
}

Predicate ownMessages() { return Predicate().where(Message::userId, currentUserId()); }

// The stored message that a record overwrites.
Predicate saveKeyOf(const DBMessageModel& message) {
  // A friend request waiting for an answer is one per conversation: a new one replaces it, id and all.
  if (isPendingFriendRequest(message)) {
    return ownMessages().where(Message::convId, message.convId).where(Message::friendStatus, kFriendStatusRequest);
  }
  return ownMessages()
      .where(Message::convId, message.convId)
      .where(Message::senderId, message.senderId)
      .where(Message::msgId, message.msgId);
}

// By id alone: the one in the caller's conversation (and of the caller's sender) when named, else the newest.
MessageDataHelper::Record findById(const std::optional<std::string>& msgId, const std::optional<std::string>& convId,
                                   const std::optional<std::string>& senderId = std::nullopt) {
  Predicate predicate = ownMessages().where(Message::msgId, msgId);
  if (convId) predicate.where(Message::convId, convId);
  if (senderId) predicate.where(Message::senderId, senderId);
  return context().findFirst(Message::entity(), predicate, SortDescriptor(Message::sendTime, SortOrder::Descending));
}

std::optional<std::string> defaultFriendBody(const std::optional<std::string>& friendStatus) {
  switch (integerValue(friendStatus)) {
    case 0:
    case 11:
    case 12:
      return "对方请求添加您为好友";
    case -1:
      return "对方已同意您的好友请求";
    case -2:
      return "对方拒绝添加您为好友";
    default:
      return std::nullopt;
  }
}

constexpr size_t kMessageIdLength = 20;

bool isMessageIdForm(const std::string& id) {
  return id.size() == kMessageIdLength &&
         std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The id as a number, plus one, in as many digits; none past the last such number.
std::optional<std::string> nextMessageId(std::string id) {
  for (size_t i = id.size(); i-- > 0;) {
    if (id[i] != '9') {
      ++id[i];
      return id;
    }
    id[i] = '0';
  }
  return std::nullopt;
}

MessageDataHelper::Callback reportTo(MessageDataHelper::Callback callback) {
  return [callback = std::move(callback)](bool, const std::optional<StorageError>& error) {
    if (callback) callback(!error, error);
  };
}

}  // namespace

MessageDataHelper& MessageDataHelper::instance() { return platform::Process::current().singleton<MessageDataHelper>(); }

MessageDataHelper::MessageDataHelper() {
  // Before any send of the run can begin: sends start on the main thread, as the store's changes are made there.
  if (platform::dispatch::isMainThread()) {
    failUnfinishedSends();
  } else {
    platform::dispatch::main().async([] { MessageDataHelper::instance().failUnfinishedSends(); });
  }
}

void MessageDataHelper::failUnfinishedSends() {
  // A store that has never held a message (a first launch) has nothing to fail: looking would make its table and
  // indexes at launch, four times the look's own cost, where the first message makes them anyway.
  bool holdsMessages = false;
  VelmoChatModel::setupStore().store().runOnConnection([&holdsMessages](platform::storage::Database& db) {
    const auto rows = db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                               {Message::entity().name()});
    holdsMessages = rows && !rows->empty();
  });
  if (!holdsMessages) return;
  // Only the person's own messages are ever stored as sending: a received one carries no send state.
  std::vector<Record> unfinished = context().findAll(
      Message::entity(), Predicate().where(Message::sendStatus, std::optional<std::string>(kMessageSendStatusSending)));
  bool changed = false;
  for (const auto& message : unfinished) {
    if (message->get(Message::senderId) != message->get(Message::userId)) continue;
    // A send of this run, begun before this look (ids given in a run only grow), is still under way.
    if (!firstIdOfRun_.empty() && message->get(Message::msgId).value_or("") >= firstIdOfRun_) continue;
    message->set(Message::sendStatus, std::optional<std::string>(kMessageSendStatusFailed));
    message->set(Message::isSent, std::optional<bool>(false));
    changed = true;
  }
  // Shown failed from memory whether or not this save gets through.
  if (changed) context().save();
}

bool MessageDataHelper::saveMessage(const DBMessageModel& message, Callback callback) {
  Record stored = context().findFirst(Message::entity(), saveKeyOf(message));
  if (!stored) stored = context().create(Message::entity());
  if (!stored) {
    // The store could not be opened: with nothing to write, a save would report success.
    platform::dispatch::main().async([callback = std::move(callback)] {
      if (callback) {
        callback(false, StorageError{platform::storage::kObjectStoreErrorDomain, 1, "the chat store is not open"});
      }
      post(kChatStoreSaveFailedNotification);
    });
    return false;
  }
  Message::assign(*stored, message);
  stored->set(Message::userId, currentUserId());
  if (message.msgType == kMessageTypeFriend) {
    // So the history delete leaves friend messages alone and the "新的朋友" row counts them, whoever sent them.
    stored->set(Message::convType, int64_t{kConversationTypeNewFriends});
    if (isEmpty(stored->get(Message::msgBody))) {
      stored->set(Message::msgBody, defaultFriendBody(stored->get(Message::friendStatus)));
    }
  }
  context().save(reportTo(std::move(callback)));
  return true;
}

void MessageDataHelper::updateMessageSendStatus(const DBMessageModel& message) {
  Record stored = findById(message.msgId, message.convId, message.senderId);
  if (!stored) return;
  stored->set(Message::sendStatus, message.sendStatus);
  stored->set(Message::isSent, message.isSent ? std::optional<bool>(*message.isSent != 0) : std::nullopt);
  // The id tells an open chat which of its rows to draw again (a failed one gets its mark).
  context().save([message](bool, const std::optional<StorageError>& error) {
    if (error) MessageDataHelper::instance().markMessageNotKept(message);
    platform::Process::current().notificationCenter().post(kMessageStatusRefreshNotification,
                                                            message.msgId.value_or(""));
  });
}

void MessageDataHelper::markMessageNotKept(const DBMessageModel& message) {
  Record stored = findById(message.msgId, message.convId, message.senderId);
  if (!stored) return;
  stored->set(Message::sendStatus, std::optional<std::string>(kMessageSendStatusFailed));
  stored->set(Message::isSent, std::optional<bool>(false));
  context().save();
}

std::string MessageDataHelper::newMessageId(platform::WallTime date) {
  std::string id = date_utils::getMessageId(date);
  if (!lookedAtGivenIds_) {
    lookedAtGivenIds_ = true;
    givenMessageId_ = context().findFirst(GivenMessageId::entity());
    if (givenMessageId_) {
      lastMessageId_ = std::max(lastMessageId_, givenMessageId_->get(GivenMessageId::msgId).value_or(""));
    } else {
      // A store from before the mark was kept: the newest of the user's own messages, once.
      const std::optional<std::string> user = currentUserId();
      FetchRequest request(Message::entity());
      request.predicate = ownMessages().where(Message::senderId, user);
      request.sort = SortDescriptor(Message::msgId, SortOrder::Descending);
      request.fetchLimit = 8;
      // An id of another form (another client's) is passed.
      for (const auto& own : context().execute(request).value_or(std::vector<Record>{})) {
        const std::string stored = own->get(Message::msgId).value_or("");
        if (!isMessageIdForm(stored)) continue;
        lastMessageId_ = std::max(lastMessageId_, stored);
        break;
      }
      givenMessageId_ = context().create(GivenMessageId::entity());
    }
  }
  // Ids of one form compare as text as they do as numbers.
  if (isMessageIdForm(id) && isMessageIdForm(lastMessageId_) && id <= lastMessageId_) {
    if (auto next = nextMessageId(lastMessageId_)) id = *next;
  }
  if (isMessageIdForm(id)) {
    lastMessageId_ = id;
    if (firstIdOfRun_.empty()) firstIdOfRun_ = id;
    // Written with the message's own save, which follows.
    if (givenMessageId_) givenMessageId_->set(GivenMessageId::msgId, std::optional<std::string>(id));
  }
  return id;
}

void MessageDataHelper::saveChanges(Callback callback) { context().save(reportTo(std::move(callback))); }

void MessageDataHelper::updateMessageReadStatus(const std::optional<std::string>& convId) {
  // Only the unread ones are read in: a long chat opened again has few, and its whole history would block the
  // main thread each time the chat shows.
  const Predicate conversation = ownMessages().where(Message::convId, convId);
  Predicate unreadOnes = conversation;
  std::vector<Record> unread = context().findAll(Message::entity(), unreadOnes.where(Message::isRead, false));
  if (unread.empty() && context().count(Message::entity(), conversation) == 0) return;
  for (const auto& message : unread) message->set(Message::isRead, true);
  saveAndRefreshConversations();
}

void MessageDataHelper::updateFriendRequestReadStatus() {
  std::vector<Record> unread = context().findAll(
      Message::entity(),
      ownMessages().where(Message::convType, int64_t{kConversationTypeNewFriends}).where(Message::isRead, false));
  if (unread.empty()) return;
  for (const auto& message : unread) message->set(Message::isRead, true);
  Record row = context().findFirst(Conversation::entity(),
                                   Predicate()
                                       .where(Conversation::userId, currentUserId())
                                       .where(Conversation::convType, int64_t{kConversationTypeNewFriends}));
  if (row) row->set(Conversation::unreadCount, int64_t{0});
  saveAndRefreshConversations();
}

MessageDataHelper::Record MessageDataHelper::getMessageByMsgId(const std::optional<std::string>& msgId,
                                                               const std::optional<std::string>& convId,
                                                               const std::optional<std::string>& senderId) {
  return findById(msgId, convId, senderId);
}

std::vector<MessageDataHelper::Record> MessageDataHelper::findMessagesByConvId(
    const std::optional<std::string>& convId) {
  // The chat screen loads a whole history on a background queue.
  ObjectContext& own = VelmoChatModel::setupStore().store().contextForCurrentThread();
  return own.findAll(Message::entity(), ownMessages().where(Message::convId, convId),
                     SortDescriptor(Message::sendTime, SortOrder::Ascending));
}

std::vector<MessageDataHelper::Record> MessageDataHelper::findOlderMessagesByConvId(
    const std::optional<std::string>& convId, HistoryCursor& cursor, size_t pageSize) {
  std::vector<Record> page;
  if (cursor.exhausted || pageSize == 0) return page;
  ObjectContext& own = VelmoChatModel::setupStore().store().contextForCurrentThread();
  const Predicate conversation = ownMessages().where(Message::convId, convId);
  // Newest first, the stored order breaking ties, as the history's own order runs backwards.
  auto take = [&own, &page](const Predicate& predicate, size_t limit, const std::vector<int64_t>& skipping) {
    FetchRequest request(Message::entity());
    request.predicate = predicate;
    request.sort = SortDescriptor(Message::sendTime, SortOrder::Descending);
    request.fetchLimit = limit + skipping.size();
    for (auto& row : own.execute(request).value_or(std::vector<Record>{})) {
      if (limit == 0) break;
      if (std::find(skipping.begin(), skipping.end(), row->objectId()) != skipping.end()) continue;
      page.push_back(std::move(row));
      --limit;
    }
  };
  if (!cursor.started) {
    take(conversation, pageSize, {});
  } else {
    // The rest of the oldest time read so far, then what is older; messages without a time are the oldest of all.
    Predicate sameTime = conversation;
    take(sameTime.where(Message::sendTime, cursor.oldestTime), pageSize, cursor.readAtOldestTime);
    if (cursor.oldestTime && page.size() < pageSize) {
      Predicate older = conversation;
      take(older.whereLess(Message::sendTime, cursor.oldestTime), pageSize - page.size(), {});
    }
    if (cursor.oldestTime && page.size() < pageSize) {
      Predicate untimed = conversation;
      take(untimed.where(Message::sendTime, std::nullopt), pageSize - page.size(), {});
    }
  }
  cursor.started = true;
  for (const auto& row : page) {
    auto time = row->get(Message::sendTime);
    if (time != cursor.oldestTime) {
      cursor.oldestTime = std::move(time);
      cursor.readAtOldestTime.clear();
    }
    cursor.readAtOldestTime.push_back(row->objectId());
  }
  if (page.size() < pageSize) cursor.exhausted = true;
  return page;
}

bool MessageDataHelper::isVoicePathUsedByAnother(const std::optional<std::string>& convId, const std::string& voicePath,
                                                 const std::string& msgId, const std::string& senderId) {
  FetchRequest request(Message::entity());
  request.predicate = ownMessages().where(Message::convId, convId).where(Message::voicePath, voicePath);
  // The store keys a message by conversation, sender and id: besides the one asked about, one more is enough.
  request.fetchLimit = 2;
  for (const auto& row : context().execute(request).value_or(std::vector<Record>{})) {
    if (row->get(Message::msgId) != msgId || row->get(Message::senderId) != senderId) return true;
  }
  return false;
}

std::vector<MessageDataHelper::Record> MessageDataHelper::findMessagesByConversationType(const std::string& msgType) {
  return context().findAll(Message::entity(), ownMessages().where(Message::msgType, msgType),
                           SortDescriptor(Message::sendTime, SortOrder::Descending));
}

void MessageDataHelper::deleteMessageByMsgId(const std::optional<std::string>& msgId,
                                             const std::optional<std::string>& convId) {
  Record stored = findById(msgId, convId);
  if (!stored) return;
  context().deleteObject(stored);
  context().saveAndWait();
}

void MessageDataHelper::deleteMessageByKey(const std::optional<std::string>& convId,
                                           const std::optional<std::string>& senderId,
                                           const std::optional<std::string>& msgId) {
  Predicate key = ownMessages().where(Message::convId, convId).where(Message::msgId, msgId);
  // A list shows a message without a sender as one with an empty sender: either is the one meant.
  const bool unnamed = isEmpty(senderId);
  if (!unnamed) key.where(Message::senderId, senderId);
  for (const auto& stored :
       context().findAll(Message::entity(), key, SortDescriptor(Message::sendTime, SortOrder::Descending))) {
    if (unnamed && !isEmpty(stored->get(Message::senderId))) continue;
    deleteMessage(stored);
    return;
  }
}

void MessageDataHelper::deleteMessage(const Record& message) {
  if (!message) return;
  context().deleteObject(message);
  context().saveAndWait();
}

void MessageDataHelper::deleteAllMessageFromConversation(const std::optional<std::string>& convId, Callback callback) {
  std::vector<Record> messages = context().findAll(
      Message::entity(),
      ownMessages().where(Message::convId, convId).whereNot(Message::convType, int64_t{kConversationTypeNewFriends}));
  if (messages.empty()) return;
  for (const auto& message : messages) context().deleteObject(message);
  context().save(reportTo(std::move(callback)));
}

int64_t MessageDataHelper::getUnreadCountByConvId(const std::optional<std::string>& convId) {
  return context().count(Message::entity(), ownMessages().where(Message::convId, convId).where(Message::isRead, false));
}

int64_t MessageDataHelper::getUnreadCountForFriendRquest() {
  return context().count(
      Message::entity(),
      ownMessages().where(Message::convType, int64_t{kConversationTypeNewFriends}).where(Message::isRead, false));
}

std::optional<std::vector<MessageDataHelper::Record>> MessageDataHelper::findLocalMessageByConversation(
    const platform::im::ImConversation& conversation, const std::string& minTime, size_t pageSize) {
  // The latest page before the time, read newest first and handed back oldest first.
  FetchRequest request(Message::entity());
  request.predicate =
      ownMessages().where(Message::convId, conversation.conversationId()).whereLess(Message::sendTime, minTime);
  request.sort = SortDescriptor(Message::sendTime, SortOrder::Descending);
  request.fetchLimit = pageSize;
  auto page = context().execute(request);
  if (page) std::reverse(page->begin(), page->end());
  return page;
}

std::optional<std::vector<MessageDataHelper::Record>> MessageDataHelper::findLocalMessageByConversation(
    const platform::im::ImConversation& conversation, size_t pageIndex, size_t pageSize) {
  FetchRequest request(Message::entity());
  request.predicate = ownMessages().where(Message::convId, conversation.conversationId());
  request.sort = SortDescriptor(Message::sendTime, SortOrder::Descending);
  request.fetchOffset = pageIndex;
  request.fetchLimit = pageSize;
  return context().execute(request);
}

std::vector<MessageDataHelper::Record> MessageDataHelper::findRequestMessageByMsgType(const std::string& msgType) {
  return context().findAll(Message::entity(), ownMessages().where(Message::msgType, msgType));
}
