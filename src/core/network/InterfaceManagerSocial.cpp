// The friend, group and chat calls of the facade, all configured requests.
#include <cstdio>
#include <utility>

#include "core/network/InterfaceManager.h"
#include "core/network/RequestTypes.h"
#include "platform/json/Json.h"

using platform::Json;

namespace {

// "%f": six digits after the point.
std::string sixDecimals(double value) {
  // Six decimals are always written. For example, 116.4 becomes "116.400000". A value whose text
  // needs more than 63 characters is cut short by snprintf to fit the 64-byte buffer.
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// The body is taken by value, and the located longitude and latitude are written in as given. Any
// keys of the same name in the body are replaced.
Json withLocation(Json body) {
  const auto place = InterfaceManager::placeTexts();
  body["longitude"] = place.longitude;
  body["latitude"] = place.latitude;
  return body;
}

}  // namespace

// The coordinates here come from the caller rather than from placeTexts, and they are formatted to
// six decimals. methodId is sent as text, while pageNo stays a number.
void InterfaceManager::chatGetHotChatWithMethodId(int methodId, double longitude, double latitude, int pageNo,
                                                  Completion completion) {
  Json body = Json::object();
  body["methodId"] = std::to_string(methodId);
  body["longitude"] = sixDecimals(longitude);
  body["latitude"] = sixDecimals(latitude);
  body["pageNo"] = pageNo;
  sendConfigured(body, kRequestTypeGetMerchantHotChat, std::move(completion));
}

void InterfaceManager::getFriendList(const std::optional<std::string>& updateTime, Completion completion) {
  Json body = Json::object();
  // Without an updateTime the request is still sent, with an empty body.
  if (updateTime) body["updateTime"] = *updateTime;
  sendConfigured(body, kRequestTypeGetFriendList, std::move(completion));
}

void InterfaceManager::getUserCollectGroupsCompletion(Completion completion) {
  sendConfigured(Json::object(), kRequestTypeGetUserGroups, std::move(completion));
}

void InterfaceManager::findFriendsByKeyWord(const std::optional<std::string>& keyWord, Completion completion) {
  // As in the other single-ID calls below, a missing value sends nothing and the completion is
  // never called.
  if (!keyWord) return;
  sendConfigured(Json({{"keyWord", *keyWord}}), kRequestTypeFindFriend, std::move(completion));
}

void InterfaceManager::updateFriendMark(const std::optional<std::string>& friendId, const std::string& remark,
                                        Completion completion) {
  if (!friendId) return;
  // remark is a plain string, so an empty remark is still sent; only a missing friendId stops the
  // call.
  sendConfigured(Json({{"friendId", *friendId}, {"remark", remark}}), kRequestTypeUpdateFriendMark,
                 std::move(completion));
}

void InterfaceManager::addUserGroup(const std::optional<std::string>& groupId, Completion completion) {
  if (!groupId) return;
  sendConfigured(Json({{"groupId", *groupId}}), kRequestTypeAddUserGroups, std::move(completion));
}

void InterfaceManager::deleteUserGroup(const std::optional<std::string>& groupId, Completion completion) {
  if (!groupId) return;
  sendConfigured(Json({{"groupId", *groupId}}), kRequestTypeDeleteUserGroups, std::move(completion));
}

void InterfaceManager::getUserJoinedGroupsCompletion(Completion completion) {
  sendConfigured(Json::object(), kRequestTypeGetUserGroupList, std::move(completion));
}

void InterfaceManager::deleteFriendById(const std::optional<std::string>& friendId, Completion completion) {
  if (!friendId) return;
  sendConfigured(Json({{"friendId", *friendId}}), kRequestTypeDeleteFriend, std::move(completion));
}

void InterfaceManager::requestAddFriend(const std::optional<std::string>& friendId, const std::string& friendResource,
                                        const std::string& remark, Completion completion) {
  if (!friendId) return;
  sendConfigured(Json({{"friendId", *friendId}, {"friendResource", friendResource}, {"remark", remark}}),
                 kRequestTypeAddFriend, std::move(completion));
}

void InterfaceManager::findFriendByPhone(const std::optional<std::string>& phone, Completion completion) {
  if (!phone) return;
  // The three lookup calls add the located longitude and latitude on top of the ID or phone they
  // search by.
  sendConfigured(withLocation(Json({{"phone", *phone}})), kRequestTypeFindFriendByPhone, std::move(completion));
}

void InterfaceManager::findFriendById(const std::optional<std::string>& friendId, Completion completion) {
  if (!friendId) return;
  sendConfigured(withLocation(Json({{"friendId", *friendId}})), kRequestTypeFindFriendById, std::move(completion));
}

void InterfaceManager::findUserById(const std::optional<std::string>& userId, Completion completion) {
  if (!userId) return;
  sendConfigured(withLocation(Json({{"queryUserId", *userId}})), kRequestTypeFindUserById, std::move(completion));
}

void InterfaceManager::handleFriendRequest(const std::optional<std::string>& friendId,
                                           const std::optional<std::string>& handleResult, const std::string& remark,
                                           Completion completion) {
  // Both optionals must be present. If either is missing, nothing is sent and the completion is
  // not called.
  if (!friendId || !handleResult) return;
  sendConfigured(Json({{"friendId", *friendId}, {"handleResult", *handleResult}, {"remark", remark}}),
                 kRequestTypeFriendRequestHandle, std::move(completion));
}

void InterfaceManager::getFriendRequest(const std::optional<std::string>& type,
                                        const std::optional<std::string>& handleResult, Completion completion) {
  if (!type || !handleResult) return;
  sendConfigured(Json({{"type", *type}, {"handleResult", *handleResult}}), kRequestTypeGetFriendRequest,
                 std::move(completion));
}

void InterfaceManager::getChatLog(const std::optional<std::string>& convId, int limitNum, Completion completion) {
  // A missing conversation ID, or a limit of zero or less, sends nothing. Otherwise the limit goes
  // out as text, so 20 becomes "20".
  if (!convId || limitNum <= 0) return;
  sendConfigured(Json({{"convId", *convId}, {"limitNum", std::to_string(limitNum)}}), kRequestTypeGetChatLog,
                 std::move(completion));
}

void InterfaceManager::getActiveUserList(const std::string& groupId, const std::optional<std::string>& longitude,
                                         const std::optional<std::string>& latitude, Completion completion) {
  // Missing coordinates do not stop the call; they go out as empty strings, and groupId is sent as
  // given.
  sendConfigured(
      Json({{"groupId", groupId}, {"longitude", longitude.value_or("")}, {"latitude", latitude.value_or("")}}),
      kRequestTypeGetActiveUser, std::move(completion));
}

void InterfaceManager::getHotChatTypeCompletion(Completion completion) {
  sendConfigured(Json::object(), kRequestTypeGetHotChatType, std::move(completion));
}

void InterfaceManager::getNearHotChatWithType(const std::string& type, int pageNo, int pageSize,
                                              Completion completion) {
  // The location comes first, and pageNo, pageSize and type are added after it as given.
  Json body = withLocation(Json::object());
  body["pageNo"] = pageNo;
  body["pageSize"] = pageSize;
  body["type"] = type;
  sendConfigured(body, kRequestTypeGetHotChatList, std::move(completion));
}
