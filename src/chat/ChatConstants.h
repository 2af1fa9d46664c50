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

// Keys of a conversation's attributes on the messaging service.
inline constexpr const char* kConversationAttributeType = "type";            // a number, the values below
inline constexpr const char* kConversationAttributeLogo = "logo";            // URL of a room's logo
inline constexpr const char* kConversationAttributeCreater = "creater";      // user id of a group's creator
inline constexpr const char* kConversationAttributeAssistant = "assistant";  // user ids of its assistants
inline constexpr const char* kConversationAttributeMac = "mac";              // its routers' BSSIDs, joined by ","

// Values of the "type" attribute that the app writes; any value but 0 is a group or hot-chat room.
inline constexpr int kConversationTypeSingleChat = 0;
inline constexpr int kConversationTypeGroup = 1;
