/*
 * Keeps the logged-in user's friends in memory and mirrors them into the user store. A full reply
 * replaces the list: it skips the user's own record, caps the list at kMaxFriends and prunes
 * stored friends the reply no longer holds. Remark edits and deletions change single entries.
 * Every change to the list ends in a rebuild of the letter groups and their ordered keys, so the
 * groups follow the list. An observer set up at construction empties all three in-memory
 * collections on the main thread.
 */
#include "friends/FriendsManager.h"

#include <algorithm>
#include <set>

#include "Utils/EnumrateCharater.h"
#include "Utils/HTFirstLetter.h"
#include "Utils/NotificationNames.h"
#include "core/session/AppDataService.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"

namespace {

// Yields the first UTF-16 unit the enumerator reports and stops it at once, or 0 when the text
// yields none; only the sort of letter keys uses it.
char16_t firstUnit(const std::string& text) {
  char16_t first = 0;
  enumrate_charater::enumerateCharaterUsingBlock(text, [&first](char16_t unit, bool& stop) {
    first = unit;
    stop = true;
  });
  return first;
}

}  // namespace

FriendsManager& FriendsManager::shareInstance() { return platform::Process::current().singleton<FriendsManager>(); }

FriendsManager::FriendsManager() {
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kAccountStatusChangedNotification, [this](const platform::Notification& notification) {
        // A true object leaves the cache alone, and the default is false when the notification
        // carries none. Any other status change clears the cache, queued so the clear runs on the
        // main thread like every other member.
        if (notification.boolObject(false)) return;
        platform::dispatch::onMainThread([this] { clear(); });
      });
}

void FriendsManager::setFriendsArrayWithFriendInfoList(const std::vector<DBUserInfoModel>& list) {
  auto profile = AppDataService::instance().userInfo();
  // Without a profile ownId is empty, and no record is skipped as the user's own.
  const std::optional<std::string> ownId = profile ? profile->userId : std::nullopt;
  friendsArray_.clear();
  bool cutShort = false;
  for (const DBUserInfoModel& record : list) {
    // The optionals are compared whole, so a record without a userId is never taken for the user's
    // own.
    if (ownId && record.userId == ownId) continue;
    // The check comes before the push, so at most kMaxFriends records are kept. With 5001 other
    // records, 5000 are kept and cutShort is set. With exactly 5000, the loop ends without the
    // break and pruning still runs.
    if (friendsArray_.size() >= kMaxFriends) {
      cutShort = true;
      break;
    }
    friendsArray_.push_back(record);
  }

  auto& store = UserDataHelper::instance();
  std::set<std::string> kept;
  for (const DBUserInfoModel& record : friendsArray_) {
    store.saveFriends(record);
    // A friend without a userId is saved but never enters kept.
    if (record.userId) kept.insert(*record.userId);
  }
  // A friendship ended on another device, or by the friend, shows only as an absence from the full list; a
  // stored record left behind would keep answering that the user is a friend.
  if (!cutShort) {
    for (const auto& stored : store.findAllFriends()) {
      const auto friendId = stored->get(Friend::friendId);
      // Stored entries without a friendId are left in place.
      if (friendId && !kept.contains(*friendId)) store.deleteFriendById(friendId);
    }
  }
  friendsArrayHasChanged();
}

void FriendsManager::friendsArrayHasChanged() { initNewStructureFriendsDataWithFriendsArray(friendsArray_); }

void FriendsManager::initNewStructureFriendsDataWithFriendsArray(const std::vector<DBUserInfoModel>& list) {
  // The list may be friendsArray itself, which the groups only copy from.
  friendsDictionary_.clear();
  // Records are appended in list order, so each group keeps friendsArray order; the map itself
  // orders its keys by bytes.
  for (const DBUserInfoModel& record : list) friendsDictionary_[letterKey(record)].push_back(record);
  friendNameLettersArray_.clear();
  for (const auto& [key, friends] : friendsDictionary_) friendNameLettersArray_.push_back(key);
  // Only the first unit is compared and the sort is stable, so keys that share a first unit keep
  // the map's byte order.
  std::stable_sort(friendNameLettersArray_.begin(), friendNameLettersArray_.end(),
                   [](const std::string& a, const std::string& b) { return firstUnit(a) < firstUnit(b); });
}

void FriendsManager::setRemark(const std::optional<std::string>& userId, const std::optional<std::string>& remark) {
  // An empty userId matches no record, so the call does nothing.
  auto found = std::find_if(friendsArray_.begin(), friendsArray_.end(),
                            [&](const DBUserInfoModel& record) { return userId && record.userId == userId; });
  if (found == friendsArray_.end()) return;
  found->remark = remark;
  UserDataHelper::instance().saveFriends(*found);
  friendsArrayHasChanged();
}

void FriendsManager::deleteFriendById(const std::optional<std::string>& userId) {
  auto found = std::find_if(friendsArray_.begin(), friendsArray_.end(),
                            [&](const DBUserInfoModel& record) { return userId && record.userId == userId; });
  // Only the first match is erased.
  if (found != friendsArray_.end()) friendsArray_.erase(found);
  friendsArrayHasChanged();
  // The store deletion runs even when the cache had no such friend.
  UserDataHelper::instance().deleteFriendById(userId);
}

void FriendsManager::clear() {
  friendsArray_.clear();
  friendsDictionary_.clear();
  friendNameLettersArray_.clear();
}

std::string FriendsManager::shownName(const DBUserInfoModel& friendInfo) {
  // An empty remark counts as none and falls back to the nickname.
  if (friendInfo.remark && !friendInfo.remark->empty()) return *friendInfo.remark;
  return friendInfo.nickName.value_or("");
}

std::string FriendsManager::letterKey(const DBUserInfoModel& friendInfo) {
  std::string key = HTFirstLetter::firstLetter(shownName(friendInfo));
  // kOtherKey is used when firstLetter gives nothing.
  if (key.empty()) return kOtherKey;
  // Only ASCII a–z are raised, so "b" becomes "B", and bytes of a multi-byte character pass
  // unchanged.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
  return key;
}
