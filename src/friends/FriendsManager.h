// The friends of the logged-in user, held for the whole run: the friends list fills it from each friend-list
// reply, in the order the server sends them, and files every friend under the upper-case initial of the name
// the user sees (the remark, else the nickname; the pinyin initial of a Chinese name). Every friend it takes is
// written to the user store, which the rest of the app asks whether someone is a friend. A logout empties it,
// so the next user never sees the last one's friends. Main thread.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/network/DBUserInfoModel.h"
#include "platform/runtime/NotificationCenter.h"

namespace platform {
class Process;
}

class FriendsManager {
 public:
  // The key of a friend whose shown name gives no letter to file it under.
  static constexpr const char* kOtherKey = "#";
  // A reply with more friends than anyone keeps is taken up to this many, and then it prunes nothing from the
  // user store: what was cut off may well still be a friend.
  static constexpr size_t kMaxFriends = 5000;

  static FriendsManager& shareInstance();

  // Replaces the cache with a full friend-list reply: the logged-in user's own record is left out, every
  // friend is written to the user store, and stored friends the reply no longer holds are removed from it.
  void setFriendsArrayWithFriendInfoList(const std::vector<DBUserInfoModel>& list);
  // Rebuilds the letter groups from friendsArray.
  void friendsArrayHasChanged();
  void initNewStructureFriendsDataWithFriendsArray(const std::vector<DBUserInfoModel>& list);
  // A remark the user gave a cached friend: the friend is filed again under the remark's letter and stored with
  // it. Nothing for someone the cache does not hold.
  void setRemark(const std::optional<std::string>& userId, const std::optional<std::string>& remark);
  // Removes that friend from the cache and from the user store (from the store also when the cache lacks it).
  void deleteFriendById(const std::optional<std::string>& userId);
  // Forgets every friend; the user store keeps them for their owner.
  void clear();

  const std::vector<DBUserInfoModel>& friendsArray() const { return friendsArray_; }
  // Letter key -> the friends under it, in friendsArray order.
  const std::map<std::string, std::vector<DBUserInfoModel>>& friendsDictionary() const { return friendsDictionary_; }
  // The keys of friendsDictionary in ascending order of their first UTF-16 unit ("#" before "A").
  const std::vector<std::string>& friendNameLettersArray() const { return friendNameLettersArray_; }

  // The name the user sees for a friend: the remark when it has one, else the nickname.
  static std::string shownName(const DBUserInfoModel& friendInfo);
  // The upper-case initial of the shown name's first character; kOtherKey when it has none.
  static std::string letterKey(const DBUserInfoModel& friendInfo);

 private:
  friend class platform::Process;
  FriendsManager();

  std::vector<DBUserInfoModel> friendsArray_;
  std::map<std::string, std::vector<DBUserInfoModel>> friendsDictionary_;
  std::vector<std::string> friendNameLettersArray_;
  platform::ObserverToken logoutObserver_;
};
