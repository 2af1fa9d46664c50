#pragma once

#include "platform/storage/Attribute.h"
#include "platform/storage/EntityDescription.h"

// Entity of the chat model store: one row of the conversation list (a single chat, a group or hot-chat room,
// or the one "新的朋友" row), owned by the user it was saved for. Declared at its first use in the store.
struct Conversation {
  using Text = platform::storage::TextAttribute;
  using Integer = platform::storage::IntegerAttribute;
  using Boolean = platform::storage::BooleanAttribute;

  static constexpr Text convId{"convId"};  // empty on the "新的朋友" row
  static constexpr Text logo{"logo"};
  static constexpr Text convName{"convName"};
  static constexpr Text senderId{"senderId"};
  static constexpr Text receiverId{"receiverId"};
  static constexpr Integer unreadCount{"unreadCount"};
  static constexpr Text groupId{"groupId"};
  static constexpr Text lastMsg{"lastMsg"};
  static constexpr Text lastMsgTime{"lastMsgTime"};  // "yyyy-MM-dd HH:mm:ss": the list's order
  static constexpr Integer isOnTop{"isOnTop"};       // 1 pinned; at most one per user
  static constexpr Integer convType{"convType"};
  static constexpr Boolean isMute{"isMute"};
  static constexpr Text lastMsgId{"lastMsgId"};
  static constexpr Text senderName{"senderName"};
  static constexpr Text userId{"userId"};  // the owner

  static const platform::storage::EntityDescription& entity();
};
