// The chat store's remote history: older messages asked of the messaging service.
#include <condition_variable>
#include <mutex>

#include "Utils/DateFormatterUtils.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/ChatStoreSupport.h"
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
