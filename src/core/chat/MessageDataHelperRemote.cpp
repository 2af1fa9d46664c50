// The chat store's remote history: older messages asked of the messaging service.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "Utils/DateFormatterUtils.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/ChatStoreSupport.h"
#include "core/chat/Conversation.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/runtime/Dispatch.h"

using platform::im::ImMessage;
using platform::storage::Predicate;
using platform::storage::SortDescriptor;
using platform::storage::SortOrder;

namespace {

// One call's answer, given once by the service or by the time-out, whichever comes first.
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::optional<std::vector<ImMessage>> messages;

  void give(std::optional<std::vector<ImMessage>> answer) {
    std::lock_guard lock(mutex);
    if (done) return;
    done = true;
    messages = std::move(answer);
    answered.notify_all();
  }
};

// Milliseconds since 1970 of a stored local time; 0 (the newest) when it is none or does not read.
int64_t millisecondsOf(const std::optional<std::string>& sendTime) {
  if (!sendTime) return 0;
  auto date = date_formatter_utils::defaultDateFormatter().dateFromString(*sendTime);
  if (!date) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
}

}  // namespace

std::optional<std::vector<ImMessage>> MessageDataHelper::findRemoteMessageByConversation(
    const std::shared_ptr<platform::im::ImConversation>& conversation, int pageSize) {
  if (!conversation || platform::dispatch::isMainThread()) return std::nullopt;
  const std::string convId = conversation->conversationId();
  platform::storage::ObjectContext& own = VelmoChatModel::setupStore().store().contextForCurrentThread();
  Record oldest = own.findFirst(
      Message::entity(), Predicate().where(Message::userId, chat_store::currentUserId()).where(Message::convId, convId),
      SortDescriptor(Message::sendTime, SortOrder::Ascending));
  const std::string beforeId = oldest ? oldest->get(Message::msgId).value_or("") : "";
  const int64_t beforeTime = oldest ? millisecondsOf(oldest->get(Message::sendTime)) : 0;

  auto answer = std::make_shared<PendingAnswer>();
  // The service is asked, and answers, on the main thread; the time-out is a due time on the same loop, so a
  // service that never answers cannot hold this thread for good. It is set first, so that it runs however
  // soon the question is put.
  platform::TaskHandle timeout =
      platform::dispatch::main().asyncAfter(kRemoteHistoryTimeout, [answer] { answer->give(std::nullopt); });
  platform::dispatch::main().async([conversation, beforeId, beforeTime, pageSize, answer] {
    conversation->queryMessagesBeforeId(
        beforeId, beforeTime, pageSize,
        [answer](std::vector<ImMessage> messages, const std::optional<platform::im::ImError>& error) {
          answer->give(error ? std::nullopt : std::optional<std::vector<ImMessage>>(std::move(messages)));
        });
  });
  std::unique_lock lock(answer->mutex);
  answer->answered.wait(lock, [&] { return answer->done; });
  timeout.cancel();
  return std::move(answer->messages);
}

std::vector<DBMessageModel> MessageDataHelper::findRemoteMessageByConversation(
    const std::shared_ptr<platform::im::ImConversation>& conversation) {
  std::vector<DBMessageModel> records;
  auto messages = findRemoteMessageByConversation(conversation, 20);
  if (!messages) return records;
  for (const auto& message : *messages) {
    DBMessageModel record = ChatMessageEnvelope::messageWithEnvelope(message.content);
    // As the receive path does: anyone can write any "from" into an envelope, the service names the client that
    // really sent it, and the conversation is the one the service delivered it through.
    if (message.clientId.empty() || record.senderId != message.clientId) continue;
    record.convId = conversation->conversationId();
    records.push_back(record);
    platform::dispatch::main().async([record] { MessageDataHelper::instance().saveMessage(record); });
  }
  return records;
}

std::vector<DBMessageModel> MessageDataHelper::roomMessagesMissed(const std::string& convId,
                                                                  const std::vector<ImMessage>& newest) {
  std::vector<DBMessageModel> offered;
  for (const auto& message : newest) {
    DBMessageModel record = ChatMessageEnvelope::messageWithEnvelope(message.content);
    // As the receive path takes them: the sender the service names, the room that delivered it, no notices.
    if (message.clientId.empty() || record.senderId != message.clientId) continue;
    const std::string type = record.msgType.value_or("");
    if (type == kMessageTypeFriend || type == kMessageTypeLogout || type == kMessageTypeCoupon ||
        type == kMessageTypeNewCoupon) {
      continue;
    }
    record.convId = convId;
    offered.push_back(std::move(record));
  }
  const auto held = [&](const DBMessageModel& record) {
    return getMessageByMsgId(record.msgId, convId, record.senderId) != nullptr;
  };
  // Where the store stopped hearing the room: after the newest of the service's messages it holds, or after its
  // row's last message (which a delete leaves in place, so a message the person deleted is not brought back).
  Record row = findConversationById(convId);
  const bool rowNamesOne = row && !row->get(Conversation::lastMsgId).value_or("").empty();
  std::optional<size_t> after;
  for (size_t i = offered.size(); i-- > 0 && !after;) {
    const bool rowsLast = rowNamesOne && offered[i].msgId == row->get(Conversation::lastMsgId) &&
                          offered[i].senderId == row->get(Conversation::senderId);
    if (rowsLast || held(offered[i])) after = i + 1;
  }
  Record newestStored = chat_store::context().findFirst(
      Message::entity(), Predicate().where(Message::userId, chat_store::currentUserId()).where(Message::convId, convId),
      SortDescriptor(Message::sendTime, SortOrder::Descending));
  std::vector<DBMessageModel> missed;
  if (!after && !newestStored && !rowNamesOne) {
    // Nothing of the room: its history, as a member joining hears it.
    const size_t from = offered.size() - std::min(offered.size(), kRoomHistoryMessages);
    missed.assign(offered.begin() + static_cast<std::ptrdiff_t>(from), offered.end());
    return missed;
  }
  // None of what the store had is among the service's newest: what was said after it, by the times written.
  std::string since = newestStored ? newestStored->get(Message::sendTime).value_or("") : "";
  if (rowNamesOne) since = std::max(since, row->get(Conversation::lastMsgTime).value_or(""));
  for (size_t i = after.value_or(0); i < offered.size(); ++i) {
    if (!after && offered[i].sendTime.value_or("") <= since) continue;
    if (!held(offered[i])) missed.push_back(offered[i]);
  }
  return missed;
}
