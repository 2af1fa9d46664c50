// The friends cache: which letter each friend is filed under and in what order, what it writes to and prunes
// from the user store, and that a logout leaves nothing of one user's friends for the next.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/session/AppDataService.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "friends/FriendsManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/TestProcess.h"

namespace {

// Builds a friend record with only an id and the two optional names, which are all that letterKey
// and the cache read here. An absent name and an empty one stay distinct, and the cases below rely
// on that difference.
DBUserInfoModel person(const char* userId, std::optional<std::string> nickName,
                       std::optional<std::string> remark = std::nullopt) {
  DBUserInfoModel record;
  record.userId = userId;
  record.nickName = std::move(nickName);
  record.remark = std::move(remark);
  return record;
}

// Reduces records to their ids in order. A record with no id shows as "?" instead of failing, so
// the mismatch appears in the comparison.
std::vector<std::string> ids(const std::vector<DBUserInfoModel>& records) {
  std::vector<std::string> out;
  for (const auto& record : records) out.push_back(record.userId.value_or("?"));
  return out;
}

class FriendsManagerTest : public velmo_test::ProcessTest {
 protected:
  // Every test starts logged in as u-1, the id the cache must leave out of its own list.
  FriendsManagerTest() { logIn("u-1"); }

  // Switches the current user without posting a status notification, so the cache is not emptied.
  // Store reads after this are made for the new user, as the u-50 steps below show.
  static void logIn(const char* userId) {
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = userId;
    AppDataService::instance().setUserInfo(profile);
    AppDataService::instance().setIsLogin(true);
  }

  // Reads the user store, not the cache, so a test can tell what was persisted apart from what is
  // held in memory.
  static std::vector<std::string> storedFriendIds() {
    std::vector<std::string> out;
    for (const auto& record : UserDataHelper::instance().findAllFriends()) {
      out.push_back(record->get(Friend::friendId).value_or("?"));
    }
    return out;
  }

  FriendsManager& cache = FriendsManager::shareInstance();
};

TEST_F(FriendsManagerTest, FilesEachFriendUnderTheInitialOfTheNameTheUserSees) {
  struct Case {
    const char* what;
    std::optional<std::string> nickName;
    std::optional<std::string> remark;
    const char* key;
  };
  // A non-empty remark wins, and an empty one falls back to the nickname. A name whose first
  // character is neither a Latin letter nor a Chinese character, or no name at all, is filed under
  // "#".
  const Case cases[] = {
      {"Chinese nickname: its pinyin initial", "李雷", std::nullopt, "L"},
      {"lower-case Latin nickname", "anna", std::nullopt, "A"},
      {"a remark wins over the nickname", "张伟", "tom", "T"},
      {"an empty remark leaves the nickname", "韩梅梅", "", "H"},
      {"a Chinese remark", "Lucy", "露西", "L"},
      {"a digit", "007", std::nullopt, "#"},
      {"an emoji: half a surrogate pair", "\xF0\x9F\x98\x80", std::nullopt, "#"},
      {"neither nickname nor remark", std::nullopt, std::nullopt, "#"},
      {"both empty", "", "", "#"},
  };
  for (const Case& c : cases) {
    // Every case uses the same id, so only the names decide the key.
    EXPECT_EQ(FriendsManager::letterKey(person("u-9", c.nickName, c.remark)), c.key) << c.what;
  }
}

TEST_F(FriendsManagerTest, KeysRunInCodeUnitOrderAndFriendsKeepTheReplyOrderWithinAKey) {
  // These six file as Z, L, #, L, A and L. The 林 record has an empty remark, so its nickname
  // decides. "#" sorts before the capitals by code unit, giving "#", "A", "L", "Z". Within L the
  // reply order u-3, u-5, u-7 is kept.
  cache.setFriendsArrayWithFriendInfoList({person("u-2", "Zed"), person("u-3", "李雷"), person("u-4", std::nullopt),
                                           person("u-5", "Lucy"), person("u-6", "anna"), person("u-7", "林", "")});
  EXPECT_EQ(cache.friendNameLettersArray(), (std::vector<std::string>{"#", "A", "L", "Z"}));
  EXPECT_EQ(ids(cache.friendsDictionary().at("L")), (std::vector<std::string>{"u-3", "u-5", "u-7"}));
  EXPECT_EQ(ids(cache.friendsDictionary().at("#")), (std::vector<std::string>{"u-4"}));
  EXPECT_EQ(ids(cache.friendsArray()), (std::vector<std::string>{"u-2", "u-3", "u-4", "u-5", "u-6", "u-7"}));
}

TEST_F(FriendsManagerTest, LeavesTheUserOutAndStoresEveryOtherFriend) {
  // u-1 is the logged-in user, so it is dropped from both the cache and the store, and its
  // neighbours keep their order.
  cache.setFriendsArrayWithFriendInfoList({person("u-2", "Zed"), person("u-1", "我自己"), person("u-3", "李雷")});
  EXPECT_EQ(ids(cache.friendsArray()), (std::vector<std::string>{"u-2", "u-3"}));
  EXPECT_EQ(storedFriendIds(), (std::vector<std::string>{"u-2", "u-3"}));
  EXPECT_TRUE(UserDataHelper::instance().isFriend(std::string("u-3")));
  EXPECT_FALSE(UserDataHelper::instance().isFriend(std::string("u-1")));
}

TEST_F(FriendsManagerTest, AFullReplyPrunesFriendsItNoLongerHoldsFromTheStore) {
  cache.setFriendsArrayWithFriendInfoList({person("u-2", "Zed"), person("u-3", "李雷"), person("u-4", "anna")});
  // The second reply lacks u-3, so u-3 is deleted from the store. The store lists u-2 before u-4
  // although the reply put u-4 first.
  cache.setFriendsArrayWithFriendInfoList({person("u-4", "anna"), person("u-2", "Zed")});
  EXPECT_EQ(storedFriendIds(), (std::vector<std::string>{"u-2", "u-4"}));
  EXPECT_FALSE(UserDataHelper::instance().isFriend(std::string("u-3")));

  // Another account's friends on this device are not the reply's to prune.
  logIn("u-50");
  // u-51 is saved while u-50 is logged in. The empty reply for u-1 below then prunes every u-1
  // friend but leaves u-51.
  cache.setFriendsArrayWithFriendInfoList({person("u-51", "Ann")});
  logIn("u-1");
  // An empty reply still counts as a full reply: it empties the list, the letters and this user's
  // stored friends.
  cache.setFriendsArrayWithFriendInfoList({});
  EXPECT_TRUE(storedFriendIds().empty());
  EXPECT_TRUE(cache.friendsArray().empty());
  EXPECT_TRUE(cache.friendNameLettersArray().empty());
  logIn("u-50");
  EXPECT_EQ(storedFriendIds(), (std::vector<std::string>{"u-51"}));
}

TEST_F(FriendsManagerTest, ALogoutEmptiesTheCacheAndALoginLeavesIt) {
  cache.setFriendsArrayWithFriendInfoList({person("u-2", "Zed"), person("u-3", "李雷")});
  auto& center = platform::NotificationCenter::defaultCenter();
  // A true status counts as a login and leaves the two cached friends in place once the loop has
  // handled it.
  center.post(kAccountStatusChangedNotification, true);
  app.runUntilIdle();
  EXPECT_EQ(cache.friendsArray().size(), 2u);

  // A false status counts as a logout. After the loop delivers it, the list, the dictionary and
  // the letters are all empty.
  center.post(kAccountStatusChangedNotification, false);
  app.runUntilIdle();
  EXPECT_TRUE(cache.friendsArray().empty());
  EXPECT_TRUE(cache.friendsDictionary().empty());
  EXPECT_TRUE(cache.friendNameLettersArray().empty());
}

TEST_F(FriendsManagerTest, DeletingRemovesTheFirstMatchAndAlwaysAsksTheStore) {
  cache.setFriendsArrayWithFriendInfoList({person("u-2", "Zed"), person("u-3", "李雷"), person("u-4", "Lucy")});
  // u-3 leaves the list, the L key (which keeps only u-4) and the store.
  cache.deleteFriendById(std::string("u-3"));
  EXPECT_EQ(ids(cache.friendsArray()), (std::vector<std::string>{"u-2", "u-4"}));
  EXPECT_EQ(ids(cache.friendsDictionary().at("L")), (std::vector<std::string>{"u-4"}));
  EXPECT_EQ(storedFriendIds(), (std::vector<std::string>{"u-2", "u-4"}));

  // A friend the cache lacks (saved by another screen) still leaves the store.
  DBUserInfoModel elsewhere = person("u-8", "Eve");
  // u-8 goes straight into the store without passing through the cache. Deleting it therefore
  // shows the store deletion happens even when the cache has no match, and the cache list is
  // unchanged.
  UserDataHelper::instance().saveFriends(elsewhere);
  cache.deleteFriendById(std::string("u-8"));
  EXPECT_EQ(ids(cache.friendsArray()), (std::vector<std::string>{"u-2", "u-4"}));
  EXPECT_EQ(storedFriendIds(), (std::vector<std::string>{"u-2", "u-4"}));
}

}  // namespace
