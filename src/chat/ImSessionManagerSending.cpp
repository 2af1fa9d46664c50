// Sending: what the user writes is stored and announced first, so that the chat screen shows it at once with
// its "sending" state, and then goes out in its envelope; the service's answer settles the state.
#include <memory>
#include <utility>

#include "Utils/DateUtils.h"
#include "Utils/NotificationNames.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImError.h"
#include "platform/im/ImMessage.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Process.h"
#include "platform/ui/NavigationController.h"
#include "views/CustomToastView.h"

using platform::im::ImConversation;
using platform::im::ImError;

namespace {

bool isFriendAction(const DBMessageModel& message) { return message.msgType == kMessageTypeFriend; }

}  // namespace

bool ImSessionManager::saveMessageForSend(const std::shared_ptr<DBMessageModel>& message, KeptCallback kept) {
  if (!message || isFriendAction(*message)) {
    if (kept) kept(true);
    return true;
  }
  auto& store = MessageDataHelper::instance();
  // A record the store cannot take is answered below, at once; its save's report then has nothing to mark.
  auto announced = std::make_shared<bool>(false);
  const bool taken = store.saveMessage(*message, [message, kept, announced](bool saved, const auto&) {
    if (!saved && *announced) ImSessionManager::instance().messageNotKept(message);
    // The row names the message only once the store holds it.
    if (saved) MessageDataHelper::instance().saveCommonConversation(*message);
    if (kept) kept(saved);
  });
  if (!taken) {
    // Announced, it would be looked up and not found: the text would leave the input bar and show nowhere.
    message->sendStatus = kMessageSendStatusFailed;
    message->isSent = 0;
    platform::consoleLog("the chat store cannot keep message %s; it is not sent", message->msgId.value_or("").c_str());
    return false;
  }
  *announced = true;
  platform::NotificationCenter::defaultCenter().post(kMessageSendNotification, message->msgId.value_or(""),
                                                     MessageSendInfo{message->convId, message->senderId});
  return true;
}

void ImSessionManager::messageNotKept(const std::shared_ptr<DBMessageModel>& message) {
  if (!message) return;
  message->sendStatus = kMessageSendStatusFailed;
  message->isSent = 0;
  MessageDataHelper::instance().markMessageNotKept(*message);
  platform::consoleLog("the chat store did not keep message %s; it is not sent", message->msgId.value_or("").c_str());
  platform::NotificationCenter::defaultCenter().post(kMessageNotKeptNotification, message->msgId.value_or(""),
                                                     MessageSendInfo{message->convId, message->senderId});
}

void ImSessionManager::sendMessageByIm(const std::shared_ptr<DBMessageModel>& message) {
  if (!message) return;
  conversationOf(*message, [this, message](std::shared_ptr<ImConversation> conversation,
                                           const std::optional<ImError>&) { sendMessage(message, conversation); });
}

bool ImSessionManager::sendCommonMessage(const std::shared_ptr<DBMessageModel>& message) {
  // Sent only once the store holds it: what the chat shows as sent is what the next launch shows.
  return saveMessageForSend(message, [message](bool kept) {
    if (kept) ImSessionManager::instance().sendMessageByIm(message);
  });
}

// The current conversation is only where the last chat screen or friend action was: a photo whose upload ends
// after the user opened another chat still belongs to the chat it was written in.
void ImSessionManager::conversationOf(const DBMessageModel& message, platform::im::ImConversationCallback callback) {
  const std::string target = message.convId.value_or("");
  if (isFriendAction(message)) {
    if (target.empty()) {
      callback(nullptr, ImError{kImSessionErrorDomain, kImSessionErrorNoConversation, "会话不存在"});
      return;
    }
    fetchConversationWithUserId(target, std::move(callback));
    return;
  }
  if (conversation_ && !target.empty() && conversation_->conversationId() == target) {
    callback(conversation_, std::nullopt);
    return;
  }
  fetchConvWithId(target, std::move(callback));
}

void ImSessionManager::sendMessage(const std::shared_ptr<DBMessageModel>& message,
                                   const std::shared_ptr<ImConversation>& conversation) {
  if (!conversation) {
    // Without its conversation the message can never go out: it fails rather than show "sending" for ever.
    sendFinished(message, false);
    return;
  }
  conversation->sendMessage(
      platform::im::ImMessage::messageWithContent(getFinalMessage(*message)),
      [this, message](bool succeeded, const std::optional<ImError>& error) {
        // Failed like any send; a refusal of the service's own is said, since its mark alone would pass for the
        // network's: one for its length, which trying again would not mend, and one the service could not keep.
        if (error && error->domain == platform::im::kImErrorDomain && !isFriendAction(*message)) {
          if (error->code == platform::im::im_error::kMessageTooLarge) {
            CustomToastView::toast(kMessageTooLongText);
          } else if (error->code == platform::im::im_error::kNotKept) {
            CustomToastView::toast(kMessageNotKeptByServiceText);
          }
        }
        sendFinished(message, succeeded);
      });
}

void ImSessionManager::sendFinished(const std::shared_ptr<DBMessageModel>& message, bool succeeded) {
  if (isFriendAction(*message)) return;
  message->sendStatus = succeeded ? kMessageSendStatusSent : kMessageSendStatusFailed;
  message->isSent = succeeded ? 1 : 0;
  auto& store = MessageDataHelper::instance();
  store.updateMessageSendStatus(*message);
  store.saveCommonConversation(*message);
}

std::shared_ptr<DBMessageModel> ImSessionManager::configMessage(const std::string& userId,
                                                                const std::optional<std::string>& content,
                                                                const std::string& state) const {
  auto message = std::make_shared<DBMessageModel>();
  const auto profile = AppDataService::instance().userInfo();
  const auto now = platform::Process::current().clock().wallNow();
  if (profile) {
    message->senderId = profile->userId;
    message->senderName = profile->nickName;
    message->senderLogo = profile->logo;
  }
  message->msgId = MessageDataHelper::instance().newMessageId(now);
  message->convId = userId;
  message->msgType = kMessageTypeFriend;
  message->friendStatus = state;
  message->msgBody = content;
  message->sendTime = date_utils::stringFromDate(now);
  return message;
}

void ImSessionManager::handleFriendRequest(const std::string& userId, const std::optional<std::string>& content,
                                           const std::string& state) {
  fetchConversationWithUserId(userId, [this, userId, content, state](std::shared_ptr<ImConversation> conversation,
                                                                     const std::optional<ImError>& error) {
    if (error || !conversation) return;
    setConversation(conversation);
    auto message = configMessage(userId, content, state);
    saveMessageForSend(message);
    sendMessage(message, conversation);
  });
}

void ImSessionManager::openSingleChat(const std::shared_ptr<ImConversation>& conversation, const std::string& name,
                                      const std::string& logo,
                                      const std::shared_ptr<ui::NavigationController>& navigation) {
  if (!conversation || !navigation) return;
  auto chat = std::make_shared<ChatRoomViewController>();
  chat->conversation = conversation;
  chat->chatType = kConversationTypeSingleChat;
  chat->name = name;
  chat->logo = logo;
  chat->memberCount = static_cast<long>(conversation->members().size());
  navigation->pushViewController(chat, true);
}
