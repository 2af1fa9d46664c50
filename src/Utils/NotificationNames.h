// Names of the notifications that cross the app's parts. The object, where there is one, is a boolean or a
// message id.
#pragma once

#include <optional>
#include <string>

// Object: YES after a login, NO (or none) after a logout.
inline constexpr const char* kAccountStatusChangedNotification = "kAccountStatusChangedNotification";

// Posted on a background thread each time reachability reports WiFi, and each time it reports cellular or no
// network.
inline constexpr const char* kNotificationAppGetNetwork = "kNotificationAppGetNetwork";
inline constexpr const char* kNotificationAppLoseNetwork = "kNotificationAppLoseNetwork";
// After a priority WiFi list arrived.
inline constexpr const char* kNotificationRefreshWifi = "kNotificationRefreshWifi";
// After the location model took a new place, and after locating failed.
inline constexpr const char* kNotificationGetCurrentLocation = "kNotificationGetCurrentLocation";
inline constexpr const char* kNotificationGetCurrentLocationFail = "kNotificationGetCurrentLocationFail";

// Chat. Object: the id of a message that was just stored, sent or received; an open chat screen loads it. Its
// userInfo is a MessageSendInfo: a message id is only its sender's clock, so the screen needs the whole key.
inline constexpr const char* kMessageSendNotification = "kMessageSendNotification";
struct MessageSendInfo {
  std::optional<std::string> convId;
  std::optional<std::string> senderId;
};
// After an outgoing message could not be stored, so it is not sent; the object is its id, the userInfo its
// MessageSendInfo. Its chat screen gives its row the failed mark.
inline constexpr const char* kMessageNotKeptNotification = "kMessageNotKeptNotification";
// After a save of the chat store failed: what it carried is not kept (a full disk, a file-size limit, files that
// can no longer be written); no object. The messaging manager tells the person.
inline constexpr const char* kChatStoreSaveFailedNotification = "kChatStoreSaveFailedNotification";
// After a stored message's send state changed; the object is the message's id. Chat screens reload their
// bubbles' states.
inline constexpr const char* kMessageStatusRefreshNotification = "kMessageStatusRefreshNotification";
// After a conversation's stored messages were all deleted ("清空聊天记录"); the object is the conversation id. The
// open chat of that conversation empties its list at once.
inline constexpr const char* kChatHistoryClearedNotification = "kChatHistoryClearedNotification";
// After a conversation row was made, changed or deleted, or a conversation was read; no object. The
// conversation list reloads.
inline constexpr const char* kConversationRefreshNotification = "kConversationRefreshNotification";
// When a messaging client lost its connection, is reconnecting or has reconnected; no object. The session
// banner asks the messaging manager whether the session is open.
inline constexpr const char* kImSessionStateChangedNotification = "kImSessionStateChangedNotification";

// Friends. No object. A friend request, answer or removal arrived: the friend-request inbox reloads.
inline constexpr const char* kReloadFriendRequestNotification = "kReloadFriendRequestNotification";

// Friends; no object. The friends list asks the server again for the friends (also when a friendship began or
// ended), and for the collected hot-chat groups.
inline constexpr const char* kReloadFriendsListNotification = "kReloadFriendsListNotification";
inline constexpr const char* kReloadHotChatListNotification = "kReloadHotChatListNotification";
