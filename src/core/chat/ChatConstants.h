// The vocabulary that chat messages and conversations share across the app.
#pragma once

// Message types: the "type" element of a chat message's envelope.
inline constexpr const char* kMessageTypeImage = "image/*";
inline constexpr const char* kMessageTypeEmotionImage = "text/emotionimage";
inline constexpr const char* kMessageTypeVoice = "audio/3gp";  // an AMR-NB file
inline constexpr const char* kMessageTypeText = "text/plain";
inline constexpr const char* kMessageTypeVideo = "video/*";
inline constexpr const char* kMessageTypeLocation = "map/baidu";
inline constexpr const char* kMessageTypeCard = "application/card";
// A friend request, answer or removal; its friend state says which.
inline constexpr const char* kMessageTypeFriend = "action/friend";
// The account was logged in on another device; the body is the new login token.
inline constexpr const char* kMessageTypeLogout = "action/logout";
inline constexpr const char* kMessageTypeCoupon = "application/coupon";
inline constexpr const char* kMessageTypeNewCoupon = "application/newcoupon";

// What lists and the merchant screen's rolling lines show in place of a message that is not text.
inline constexpr const char* kMessagePreviewCard = "[名片]";
inline constexpr const char* kMessagePreviewImage = "[图片]";
inline constexpr const char* kMessagePreviewVoice = "[语音]";

// Send states of a message record; only the chat store reads them. Received records carry none.
inline constexpr const char* kMessageSendStatusSending = "3";  // every record a chat screen makes starts so
inline constexpr const char* kMessageSendStatusSent = "1";     // the messaging service accepted it
inline constexpr const char* kMessageSendStatusFailed = "4";   // the upload or the send failed

// Voice states of a message record. Any value but unplayed counts as listened.
inline constexpr long kVoiceStatusUnplayed = 0;  // received, the chat screen shows an unread dot
inline constexpr long kVoiceStatusPlayed = 3;    // received, downloaded and played
inline constexpr long kVoiceStatusOwn = 4;       // the user's own, sent or forwarded

// Friend states. These four travel in the "friendstatus" element of an "action/friend" message.
inline constexpr const char* kFriendStatusRequest = "0";  // the body is the greeting
inline constexpr const char* kFriendStatusAccepted = "-1";
inline constexpr const char* kFriendStatusRefused = "-2";
inline constexpr const char* kFriendStatusRemoved = "9";  // the sender removed the receiver from its friends
// The friend-request inbox sets these on a stored request.
inline constexpr const char* kFriendStatusAcceptedByMe = "11";
inline constexpr const char* kFriendStatusRefusedByMe = "12";
inline constexpr const char* kFriendStatusRequestGone = "8";  // the server no longer knows the request

// The logged-in user's role in a group, as the chat screen works it out from the group's attributes. Compared
// and stored as text; an ordinary member is "4", never the empty text.
inline constexpr const char* kGroupIdentityCreater = "1";
inline constexpr const char* kGroupIdentityAssistant = "2";
inline constexpr const char* kGroupIdentityConnected = "3";  // the current WiFi is one of the group's routers
inline constexpr const char* kGroupIdentityMember = "4";

// Keys of a conversation's attributes on the messaging service.
inline constexpr const char* kConversationAttributeType = "type";            // a number, the values below
inline constexpr const char* kConversationAttributeLogo = "logo";            // URL of a room's logo
inline constexpr const char* kConversationAttributeCreater = "creater";      // user id of a group's creator
inline constexpr const char* kConversationAttributeAssistant = "assistant";  // user ids of its assistants
inline constexpr const char* kConversationAttributeMac = "mac";              // its routers' BSSIDs, joined by ","

// Conversation types: the "type" attribute that the app writes (any value but 0 is a group or hot-chat room),
// and the `convType` of message records and the chat store's conversation rows.
inline constexpr int kConversationTypeSingleChat = 0;
inline constexpr int kConversationTypeGroup = 1;
// Only on the chat store's conversation rows: the one "新的朋友" row that collects friend requests.
inline constexpr int kConversationTypeNewFriends = 2;
