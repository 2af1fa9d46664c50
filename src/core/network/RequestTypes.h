// The request types of configured requests: each names an entry of the bundle table "RequestConfig".
#pragma once

#include <array>
#include <string_view>

// The value of each constant is its own name, character for character, and each value differs from
// every other, so two types never name the same table entry. A new constant must also go into
// kAllRequestTypes, with the array's count changed to match. One element too many fails to
// compile, and one too few leaves trailing empty views in the array.
inline constexpr std::string_view kRequestTypeLogin = "kRequestTypeLogin";
inline constexpr std::string_view kRequestTypeRegister = "kRequestTypeRegister";
inline constexpr std::string_view kRequestTypeGetSMSCode = "kRequestTypeGetSMSCode";
inline constexpr std::string_view kRequestTypeValidateSMSCode = "kRequestTypeValidateSMSCode";
inline constexpr std::string_view kRequestTypeGetUserInfo = "kRequestTypeGetUserInfo";
inline constexpr std::string_view kRequestTypeUpdateUserInfo = "kRequestTypeUpdateUserInfo";
inline constexpr std::string_view kRequestTypeResetPwd = "kRequestTypeResetPwd";
inline constexpr std::string_view kRequestTypeGetMerchantHotChat = "kRequestTypeGetMerchantHotChat";
inline constexpr std::string_view kRequestTypeGetBusinessInfo = "kRequestTypeGetBusinessInfo";
inline constexpr std::string_view kRequestTypeGetChatLog = "kRequestTypeGetChatLog";
inline constexpr std::string_view kRequestTypePraiseBusiness = "kRequestTypePraiseBusiness";
inline constexpr std::string_view kRequestTypeCancelPraiseBusiness = "kRequestTypeCancelPraiseBusiness";
inline constexpr std::string_view kRequestTypeAttentionBusiness = "kRequestTypeAttentionBusiness";
inline constexpr std::string_view kRequestTypeCancelAttentionBusiness = "kRequestTypeCancelAttentionBusiness";
inline constexpr std::string_view kRequestTypeGetPraiseAttentionInfo = "kRequestTypeGetPraiseAttentionInfo";
inline constexpr std::string_view kRequestTypeGetBusinessTicketList = "kRequestTypeGetBusinessTicketList";
inline constexpr std::string_view kRequestTypeRequestTicket = "kRequestTypeRequestTicket";
inline constexpr std::string_view kRequestTypeGetFriendList = "kRequestTypeGetFriendList";
inline constexpr std::string_view kRequestTypeFindFriend = "kRequestTypeFindFriend";
inline constexpr std::string_view kRequestTypeUpdateFriendMark = "kRequestTypeUpdateFriendMark";
inline constexpr std::string_view kRequestTypeDeleteFriend = "kRequestTypeDeleteFriend";
inline constexpr std::string_view kRequestTypeAddFriend = "kRequestTypeAddFriend";
inline constexpr std::string_view kRequestTypeFindFriendByPhone = "kRequestTypeFindFriendByPhone";
inline constexpr std::string_view kRequestTypeFindFriendById = "kRequestTypeFindFriendById";
inline constexpr std::string_view kRequestTypeFindUserById = "kRequestTypeFindUserById";
inline constexpr std::string_view kRequestTypeFriendRequestHandle = "kRequestTypeFriendRequestHandle";
inline constexpr std::string_view kRequestTypeGetFriendRequest = "kRequestTypeGetFriendRequest";
inline constexpr std::string_view kRequestTypeGetFriendByPhone = "kRequestTypeGetFriendByPhone";
inline constexpr std::string_view kRequestTypeGetUserGroups = "kRequestTypeGetUserGroups";
inline constexpr std::string_view kRequestTypeAddUserGroups = "kRequestTypeAddUserGroups";
inline constexpr std::string_view kRequestTypeDeleteUserGroups = "kRequestTypeDeleteUserGroups";
inline constexpr std::string_view kRequestTypeGetUserGroupList = "kRequestTypeGetUserGroupList";
inline constexpr std::string_view kRequestTypeGetUserAttentionBusiness = "kRequestTypeGetUserAttentionBusiness";
// The user-lookup types end here. The remaining six are listed in the array in this same order.
inline constexpr std::string_view kRequestTypeGetActiveUser = "kRequestTypeGetActiveUser";
inline constexpr std::string_view kRequestTypeUploadChatFile = "kRequestTypeUploadChatFile";
inline constexpr std::string_view kRequestTypeGetHotChatType = "kRequestTypeGetHotChatType";
inline constexpr std::string_view kRequestTypeGetHotChatList = "kRequestTypeGetHotChatList";
inline constexpr std::string_view kRequestTypeGetNearStoreConfig = "kRequestTypeGetNearStoreConfig";
inline constexpr std::string_view kRequestTypeGetStoreList = "kRequestTypeGetStoreList";
// This is the last entry of kAllRequestTypes, which holds exactly 40 types.
inline constexpr std::string_view kRequestTypeGetNearTicketList = "kRequestTypeGetNearTicketList";

// Every request type, in the order of the constants.
inline constexpr std::array<std::string_view, 40> kAllRequestTypes = {
    kRequestTypeLogin,
    kRequestTypeRegister,
    kRequestTypeGetSMSCode,
    kRequestTypeValidateSMSCode,
    kRequestTypeGetUserInfo,
    kRequestTypeUpdateUserInfo,
    kRequestTypeResetPwd,
    kRequestTypeGetMerchantHotChat,
    kRequestTypeGetBusinessInfo,
    kRequestTypeGetChatLog,
    kRequestTypePraiseBusiness,
    kRequestTypeCancelPraiseBusiness,
    kRequestTypeAttentionBusiness,
    kRequestTypeCancelAttentionBusiness,
    kRequestTypeGetPraiseAttentionInfo,
    kRequestTypeGetBusinessTicketList,
    kRequestTypeRequestTicket,
    kRequestTypeGetFriendList,
    kRequestTypeFindFriend,
    kRequestTypeUpdateFriendMark,
    kRequestTypeDeleteFriend,
    kRequestTypeAddFriend,
    kRequestTypeFindFriendByPhone,
    kRequestTypeFindFriendById,
    kRequestTypeFindUserById,
    kRequestTypeFriendRequestHandle,
    kRequestTypeGetFriendRequest,
    kRequestTypeGetFriendByPhone,
    kRequestTypeGetUserGroups,
    kRequestTypeAddUserGroups,
    kRequestTypeDeleteUserGroups,
    kRequestTypeGetUserGroupList,
    kRequestTypeGetUserAttentionBusiness,
    kRequestTypeGetActiveUser,
    kRequestTypeUploadChatFile,
    kRequestTypeGetHotChatType,
    kRequestTypeGetHotChatList,
    kRequestTypeGetNearStoreConfig,
    kRequestTypeGetStoreList,
    kRequestTypeGetNearTicketList,
};
