/*
 * Keeps the signed-in user's profile, friends and chat groups in the chat model store's main
 * context. Each save looks up an existing record first, creates one only when none is found,
 * copies the fields across, then commits. Friend and group look-ups match both the given id and
 * the signed-in user's id, so one device can hold several users' lists apart. The signed-in id is
 * read from AppDataService on every call.
 */
#include "core/storage/UserDataHelper.h"

#include "core/session/AppDataService.h"
#include "core/storage/ChatGroup.h"
#include "core/storage/Friend.h"
#include "core/storage/UserInfo.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/runtime/Process.h"
#include "platform/text/NumberText.h"

using platform::storage::ObjectContext;
using platform::storage::Predicate;

namespace {

// Every read and write in this file goes through this one context.
ObjectContext& userContext() { return VelmoChatModel::mainContext(); }

// Read afresh on each call, so a change of signed-in user applies at once; none when
// AppDataService holds no profile.
std::optional<std::string> signedInUserId() {
  auto profile = AppDataService::instance().userInfo();
  return profile ? profile->userId : std::nullopt;
}

// A text read as a boolean the way the servers' flags are meant: after blanks, a sign and leading zeros,
// "Y", "y", "T", "t" or a digit 1 to 9 is true; anything else, or nothing, is false.
bool boolValue(const std::optional<std::string>& text) {
  if (!text) return false;
  size_t i = 0;
  while (i < text->size() && ((*text)[i] == ' ' || (*text)[i] == '\t' || (*text)[i] == '\n')) ++i;
  if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) ++i;
  while (i < text->size() && (*text)[i] == '0') ++i;
  // Only blanks, a sign or zeros, or nothing left: "", "-00" and "0" are false; " +007" skips the
  // blank, sign and zeros, reaches '7' and is true; "0.5" stops at '.' and is false.
  if (i == text->size()) return false;
  char c = (*text)[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Absent text gives 0; otherwise the value is whatever longLongValue parses from it.
int64_t userIntegerValue(const std::optional<std::string>& text) {
  return text ? platform::number_text::longLongValue(*text) : 0;
}

Predicate friendOfCurrentUser(const std::optional<std::string>& friendId) {
  return Predicate().where(Friend::friendId, friendId).where(Friend::userId, signedInUserId());
}

Predicate groupOfCurrentUser(const std::optional<std::string>& groupId) {
  return Predicate().where(ChatGroup::groupId, groupId).where(ChatGroup::userId, signedInUserId());
}

// The owner is always rewritten to the signed-in user, whoever owned the record before.
void writeGroup(platform::storage::StoredObject& record, const GroupRecord& group) {
  record.set(ChatGroup::groupId, group.groupId);
  record.set(ChatGroup::groupName, group.groupName);
  record.set(ChatGroup::logo, group.groupLogo);
  record.set(ChatGroup::userId, signedInUserId());
}

}  // namespace

// One instance per process, taken from the process's singleton registry.
UserDataHelper& UserDataHelper::instance() { return platform::Process::current().singleton<UserDataHelper>(); }

// Looks up by the profile's own userId, not the signed-in one; userId is written only on creation.
// False when creation fails or the save reports an error.
bool UserDataHelper::saveUserInfo(const UserInfoModel& profile) {
  Record user = findUserById(profile.userId);
  if (!user) {
    user = userContext().create(UserInfo::entity());
    if (!user) return false;
    user->set(UserInfo::userId, profile.userId);
  }
  user->set(UserInfo::phone, profile.phone);
  user->set(UserInfo::logo, profile.logo);
  user->set(UserInfo::nickName, profile.nickName);
  user->set(UserInfo::gender, profile.gender);
  user->set(UserInfo::address, profile.area);
  user->set(UserInfo::signature, profile.introduction);
  user->set(UserInfo::birthday, profile.birth);
  user->set(UserInfo::dynamicImage, profile.trendCover);
  user->set(UserInfo::bgImageUrl, profile.backImage);
  user->set(UserInfo::createTime, profile.createTime);
  user->set(UserInfo::updateTime, profile.updateTime);
  user->set(UserInfo::remarkName, profile.remark);
  // Parsed as an integer here, while saveFriends uses boolValue: "Y" gives 0 here but true for a
  // friend.
  user->set(UserInfo::isDelete, userIntegerValue(profile.isDeleted));
  user->set(UserInfo::longitude, profile.longitude);
  user->set(UserInfo::latitude, profile.latitude);
  user->set(UserInfo::source, profile.source);
  user->set(UserInfo::disUpdateTime, profile.disUpdateTime);
  user->set(UserInfo::createdBy, profile.createBy);
  user->set(UserInfo::updatedBy, profile.updateBy);
  // Nothing to write (the profile as stored) is kept too.
  return !userContext().saveAndWait().error;
}

UserDataHelper::Record UserDataHelper::findUserById(const std::optional<std::string>& userId) {
  return userContext().findFirstByAttribute(UserInfo::entity(), UserInfo::userId, userId);
}

UserDataHelper::Record UserDataHelper::currentUser() { return findUserById(signedInUserId()); }

// Does nothing when the signed-in user has no stored record; the number is stored as decimal text
// (3 becomes "3") and the save result is ignored.
void UserDataHelper::updateUserIdentity(long identity) {
  Record user = currentUser();
  if (!user) return;
  user->set(UserInfo::identity, std::to_string(identity));
  userContext().saveAndWait();
}

// Matches the profile's userId as a friend of the signed-in user; friendId is written only when
// the record is created.
void UserDataHelper::saveFriends(const DBUserInfoModel& profile) {
  Record record = findFriendById(profile.userId);
  if (!record) {
    record = userContext().create(Friend::entity());
    if (!record) return;
    record->set(Friend::friendId, profile.userId);
  }
  record->set(Friend::address, profile.area);
  record->set(Friend::bgImageUrl, profile.backImage);
  record->set(Friend::birthday, profile.birth);
  record->set(Friend::createTime, profile.createTime);
  record->set(Friend::dynamicImage, profile.trendCover);
  record->set(Friend::gender, profile.gender);
  record->set(Friend::latitude, profile.latitude);
  record->set(Friend::logo, profile.logo);
  record->set(Friend::longitude, profile.longitude);
  record->set(Friend::nickName, profile.nickName);
  record->set(Friend::phone, profile.phone);
  record->set(Friend::remarkName, profile.remark);
  record->set(Friend::signature, profile.introduction);
  record->set(Friend::updateTime, profile.updateTime);
  record->set(Friend::createdBy, profile.createBy);
  record->set(Friend::updatedBy, profile.updateBy);
  record->set(Friend::disUpdateTime, profile.disUpdateTime);
  // Each save resets identity to "0" and isBlocked to false, replacing any value stored before.
  record->set(Friend::identity, "0");
  record->set(Friend::isBlocked, false);
  // Opposite flags: isDeleted "1" stores isDelete true and isFriend false.
  record->set(Friend::isDelete, boolValue(profile.isDeleted));
  record->set(Friend::isFriend, !boolValue(profile.isDeleted));
  record->set(Friend::userId, signedInUserId());
  userContext().saveAndWait();
}

UserDataHelper::Record UserDataHelper::findFriendById(const std::optional<std::string>& friendId) {
  return userContext().findFirst(Friend::entity(), friendOfCurrentUser(friendId));
}

// Includes friendships marked deleted.
std::vector<UserDataHelper::Record> UserDataHelper::findAllFriends() {
  return userContext().findAll(Friend::entity(), Predicate().where(Friend::userId, signedInUserId()));
}

// Removes only the signed-in user's record for that friend; nothing happens when there is none.
void UserDataHelper::deleteFriendById(const std::optional<std::string>& friendId) {
  Record record = findFriendById(friendId);
  if (!record) return;
  userContext().deleteObject(record);
  userContext().saveAndWait();
}

bool UserDataHelper::isFriend(const std::optional<std::string>& friendId) {
  // A friendship the server reported as deleted stays stored, but it is no longer one.
  return userContext().count(Friend::entity(), friendOfCurrentUser(friendId).whereNot(Friend::isDelete, true)) > 0;
}

// Reuses the signed-in user's group with that id; createChatGroup below adds a record without
// looking, so repeated calls there can store the same id twice.
void UserDataHelper::saveChatGroup(const GroupRecord& group) {
  Record record = findChatGroupById(group.groupId);
  if (!record) record = userContext().create(ChatGroup::entity());
  if (!record) return;
  writeGroup(*record, group);
  userContext().saveAndWait();
}

void UserDataHelper::createChatGroup(const GroupRecord& group) {
  Record record = userContext().create(ChatGroup::entity());
  if (!record) return;
  writeGroup(*record, group);
  userContext().saveAndWait();
}

UserDataHelper::Record UserDataHelper::findChatGroupById(const std::optional<std::string>& groupId) {
  return userContext().findFirst(ChatGroup::entity(), groupOfCurrentUser(groupId));
}

bool UserDataHelper::isChatGroupExists(const std::optional<std::string>& groupId) {
  return userContext().count(ChatGroup::entity(), groupOfCurrentUser(groupId)) > 0;
}

// Ends with save() instead of the saveAndWait() every other change here uses.
void UserDataHelper::deleteChatGroupById(const std::optional<std::string>& groupId) {
  Record record = findChatGroupById(groupId);
  if (!record) return;
  userContext().deleteObject(record);
  userContext().save();
}
