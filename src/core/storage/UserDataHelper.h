#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "core/session/UserInfoModel.h"
#include "platform/storage/StoredObject.h"

namespace platform {
class Process;
}

// A group as the records that name one carry it: the friends screen's collected groups and the chat room's
// open group, or any record with `groupId`, `groupName` and `groupLogo`.
struct GroupRecord {
  GroupRecord() = default;
  GroupRecord(std::optional<std::string> id, std::optional<std::string> name, std::optional<std::string> logo)
      : groupId(std::move(id)), groupName(std::move(name)), groupLogo(std::move(logo)) {}
  template <class G>
  requires requires(const G& g) {
    g.groupId;
    g.groupName;
    g.groupLogo;
  }
  GroupRecord(const G& group)  // NOLINT(google-explicit-constructor): any group record will do
      : groupId(group.groupId), groupName(group.groupName), groupLogo(group.groupLogo) {}

  std::optional<std::string> groupId;
  std::optional<std::string> groupName;
  std::optional<std::string> groupLogo;
};

// The store of the `UserInfo`, `Friend` and `ChatGroup` records (entities of "VelmoChatModel.sqlite").
// Friends and groups belong to the user logged in when they were saved, and every look-up of them is limited
// to the current user's id (the session store's profile), so several accounts on one device keep separate
// lists; with nobody logged in they match only records without an owner. Saves are upserts: a user by
// `userId`, a friend by friend and owner, a group by group and owner.
// Main thread. The records returned belong to the store's main context.
class UserDataHelper {
 public:
  using Record = platform::storage::ObjectPtr;

  static UserDataHelper& instance();

  // Writes the profile into the `UserInfo` of its user id (made when there is none); saves and waits. False when
  // the store did not keep it (it could not be opened, or its save failed).
  bool saveUserInfo(const UserInfoModel& profile);
  Record findUserById(const std::optional<std::string>& userId);
  Record currentUser();
  // The user's role in the open group as decimal text, into the current user's record (nothing without one);
  // saves and waits.
  void updateUserIdentity(long identity);

  // Writes the friend's profile into the current user's `Friend` of that user id; saves and waits.
  void saveFriends(const DBUserInfoModel& profile);
  Record findFriendById(const std::optional<std::string>& friendId);
  // In the order they were first saved.
  std::vector<Record> findAllFriends();
  // Nothing when there is no such friend; saves and waits.
  void deleteFriendById(const std::optional<std::string>& friendId);
  // NO for a friendship stored as deleted (the friend's profile said so when it was saved).
  bool isFriend(const std::optional<std::string>& friendId);

  // Upserts the current user's group; saves and waits.
  void saveChatGroup(const GroupRecord& group);
  // Always a new record; saves and waits.
  void createChatGroup(const GroupRecord& group);
  Record findChatGroupById(const std::optional<std::string>& groupId);
  bool isChatGroupExists(const std::optional<std::string>& groupId);
  // Gone from finds at once; the store file follows when the save it starts completes.
  void deleteChatGroupById(const std::optional<std::string>& groupId);

 private:
  friend class platform::Process;
  UserDataHelper() = default;
};
