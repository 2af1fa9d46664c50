#include "devserver/Notices.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "devserver/DevServerState.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"

namespace devserver {

std::string logoutNoticeEnvelope(const std::string& from, const std::string& to, const std::string& token) {
  // The server's own clock names the notice; the time is left out, so the phone reads it as now.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  DBMessageModel notice{.msgId = std::to_string(micros.count()),
                        .msgType = kMessageTypeText,
                        .senderId = from,
                        .msgBody = token,
                        .convId = to};
  // The app writes no body for this type, which it never sends; the service's sender does: the envelope of a
  // text with the logout type in its place.
  std::string envelope = ChatMessageEnvelope::getFinalMessage(notice);
  const std::string textType = ChatMessageEnvelope::getXmlStringByNode("type", std::string(kMessageTypeText));
  envelope.replace(envelope.find(textType), textType.size(),
                   ChatMessageEnvelope::getXmlStringByNode("type", std::string(kMessageTypeLogout)));
  return envelope;
}

std::string noticeConversationId(const std::string& userId) { return "notice-" + userId; }

bool isNoticeConversation(std::string_view conversationId) { return conversationId.starts_with("notice-"); }

bool tellLoggedInElsewhere(platform::im::InProcessImService& messaging, const std::string& sender,
                           const std::string& userId, const std::string& token) {
  const std::string conversation = noticeConversationId(userId);
  // Made on the first notice; afterwards the id is taken and the call changes nothing. The service's keeper keeps
  // none: it is made again with the next notice.
  messaging.createConversationWithId(conversation, "", {sender, userId},
                                     platform::Json{{kConversationAttributeType, kConversationTypeSingleChat}}, sender);
  return messaging.tellWithoutKeeping(conversation, sender, logoutNoticeEnvelope(sender, userId, token));
}

void sendLogoutNotice(ServerState& state, const std::string& userId, const std::string& token) {
  std::shared_ptr<platform::im::InProcessImService> messaging;
  std::string sender;
  {
    std::lock_guard lock(state.mutex);
    messaging = state.messaging;
    sender = state.systemSender;
  }
  if (!messaging || sender.empty() || userId.empty()) return;
  tellLoggedInElsewhere(*messaging, sender, userId, token);
}

}  // namespace devserver
