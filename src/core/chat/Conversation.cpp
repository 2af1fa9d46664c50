#include "core/chat/Conversation.h"

const platform::storage::EntityDescription& Conversation::entity() {
  // A user has a few dozen rows at most; the owner's index serves every look-up.
  static const platform::storage::EntityDescription description(
      "Conversation",
      {convId, logo, convName, senderId, receiverId, unreadCount, groupId, lastMsg, lastMsgTime, isOnTop, convType,
       isMute, lastMsgId, senderName, userId},
      {{userId.name, convId.name}});
  return description;
}
