/*
 * Checks that the UserDataHelper singleton keeps friends and groups apart by the user logged in
 * through AppDataService, maps profile model fields onto stored attributes, and treats a
 * friendship stored as deleted as no friendship. Each test logs in with logInAs, saves through
 * store(), and then reads back in two ways: through the helper's finders, or by counting rows in
 * the file with rowsInFile. Friend saves and friend deletes are in the file when the call returns.
 * A group delete is removed from the main context at once but reaches the file only after its save
 * finishes, so the test waits for it with app.runUntil.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/AppDataService.h"
#include "core/storage/ChatGroup.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/UserInfo.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/fs/FileManager.h"
#include "platform/storage/Database.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;
using platform::storage::ObjectPtr;

namespace {

// Builds the smallest friend record the tests need. isDeleted defaults to "0", which
// AFriendshipStoredAsDeleted shows counts as a friendship.
DBUserInfoModel friendProfile(std::string userId, std::string nickName, std::optional<std::string> isDeleted = "0") {
  DBUserInfoModel p;
  p.userId = std::move(userId);
  p.nickName = std::move(nickName);
  p.isDeleted = std::move(isDeleted);
  return p;
}

// Any record with the three group fields will do, as the collected-group items and the open room are.
struct CollectedGroup {
  std::optional<std::string> groupId;
  std::optional<std::string> groupName;
  std::optional<std::string> groupLogo;
  std::optional<std::string> memberCount;
};

class UserDataHelperTest : public velmo_test::ProcessTest {
 protected:
  static UserDataHelper& store() { return UserDataHelper::instance(); }
  // With std::nullopt the current user is cleared, and the store then matches only records saved
  // without an owner.
  static void logInAs(std::optional<std::string> userId) {
    if (!userId) {
      AppDataService::instance().setUserInfo(nullptr);
      return;
    }
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = std::move(userId);
    AppDataService::instance().setUserInfo(profile);
  }
  static std::string nickNames(const std::vector<ObjectPtr>& friends) {
    std::string names;
    // A missing nickName shows as "?", and every name ends with ";" so both order and count are
    // visible: friends Ann again and Bob give "Ann again;Bob;".
    for (const auto& f : friends) names += f->get(Friend::nickName).value_or("?") + ";";
    return names;
  }
  // Rows the store file holds: what has been written.
  static int64_t rowsInFile(const std::string& table) {
    // The store's own connection is the file's only one.
    int64_t n = -1;
    // Counts with raw SQL rather than through the helper's finders, so the result shows what has
    // reached the file, not what a context holds in memory.
    VelmoChatModel::setupStore().store().runOnConnection([&](platform::storage::Database& db) {
      auto rows = db.query("SELECT count(*) AS n FROM \"" + table + "\"");
      // n stays -1 when the query fails or returns no row, so a failed count can never pass as 0.
      if (rows && !rows->empty()) n = rows->front().integer("n").value_or(-1);
    });
    return n;
  }
};

TEST_F(UserDataHelperTest, FriendsAndGroupsBelongToTheUserWhoSavedThem) {
  logInAs("u1");
  store().saveFriends(friendProfile("f1", "Ann"));
  store().saveFriends(friendProfile("f2", "Bob"));
  // A second save of f1 for the same owner rewrites that friend's record instead of adding one.
  store().saveFriends(friendProfile("f1", "Ann again"));
  store().saveChatGroup(GroupRecord("g1", "Tea house", "http://logo/1"));

  logInAs("u2");
  EXPECT_TRUE(store().findAllFriends().empty());
  EXPECT_FALSE(store().isFriend("f1"));
  EXPECT_FALSE(store().isChatGroupExists("g1"));
  store().saveFriends(friendProfile("f1", "Annie"));
  EXPECT_EQ(nickNames(store().findAllFriends()), "Annie;");

  logInAs("u1");
  EXPECT_EQ(nickNames(store().findAllFriends()), "Ann again;Bob;") << "one record per friend and owner, in order";
  EXPECT_TRUE(store().isFriend("f2"));
  EXPECT_TRUE(store().isChatGroupExists("g1"));
  // The friend record's userId holds its owner, not the friend's own id.
  EXPECT_EQ(store().findFriendById("f1")->get(Friend::userId), "u1");
  // The rows are u1's f1 and f2 plus u2's f1, which makes three. u1's second save of f1 rewrote
  // its row.
  EXPECT_EQ(rowsInFile("Friend"), 3) << "each save is in the file when it returns";

  logInAs(std::nullopt);
  EXPECT_TRUE(store().findAllFriends().empty());
  store().saveFriends(friendProfile("f3", "Nobody's"));
  EXPECT_EQ(nickNames(store().findAllFriends()), "Nobody's;") << "without a user only unowned records match";
  // A friend saved with no user logged in gets no owner value at all.
  EXPECT_FALSE(store().findFriendById("f3")->get(Friend::userId));

  // After the relaunch the singleton is fetched again, so the check reads what the store file
  // kept, not what an earlier instance held.
  app.relaunch();
  logInAs("u2");
  // u2 sees only its own friend. The unowned f3 is left out because a user is logged in.
  EXPECT_EQ(nickNames(UserDataHelper::instance().findAllFriends()), "Annie;") << "records outlive the process";
}

// Several model fields land under differently named attributes: area becomes address, introduction
// becomes signature, birth becomes birthday, trendCover becomes dynamicImage, backImage becomes
// bgImageUrl, remark becomes remarkName, and createBy/updateBy become createdBy/updatedBy.
TEST_F(UserDataHelperTest, ProfilesAreWrittenAttributeByAttribute) {
  logInAs("u1");
  UserInfoModel me;
  me.userId = "u1";
  me.phone = "13800138000";
  me.logo = "http://logo/me";
  me.nickName = "Me";
  me.gender = "1";
  me.area = "Shanghai";
  me.introduction = "hello";
  me.birth = "1990-01-01";
  me.trendCover = "http://cover";
  me.backImage = "http://back";
  me.createTime = "2015-01-01 08:00:00";
  me.updateTime = "2015-02-01 08:00:00";
  me.remark = "remark";
  me.isDeleted = "2";
  me.longitude = "121.47";
  me.latitude = "31.23";
  me.source = "app";
  me.disUpdateTime = "2015-03-01";
  me.createBy = "admin";
  me.updateBy = "editor";
  me.integral = "99";
  store().saveUserInfo(me);

  DBUserInfoModel friendInfo = friendProfile("f1", "Ann", "1");
  friendInfo.area = "Beijing";
  friendInfo.introduction = "hi";
  friendInfo.trendCover = "http://trend";
  friendInfo.backImage = "http://bg";
  friendInfo.remark = "Annie";
  friendInfo.createBy = "c";
  friendInfo.updateBy = "u";
  store().saveFriends(friendInfo);

  ObjectPtr user = store().currentUser();
  ASSERT_TRUE(user);
  const std::pair<platform::storage::TextAttribute, std::optional<std::string>> userTexts[] = {
      {UserInfo::userId, "u1"},
      {UserInfo::phone, "13800138000"},
      {UserInfo::nickName, "Me"},
      {UserInfo::address, "Shanghai"},
      {UserInfo::signature, "hello"},
      {UserInfo::birthday, "1990-01-01"},
      {UserInfo::dynamicImage, "http://cover"},
      {UserInfo::bgImageUrl, "http://back"},
      {UserInfo::remarkName, "remark"},
      {UserInfo::createdBy, "admin"},
      {UserInfo::updatedBy, "editor"},
      {UserInfo::disUpdateTime, "2015-03-01"},
      {UserInfo::identity, std::nullopt},
      {UserInfo::email, std::nullopt},
  };
  for (const auto& [attribute, expected] : userTexts) {
    EXPECT_EQ(user->get(attribute), expected) << attribute.name;
  }
  // The text "2" in isDeleted is stored as the integer 2.
  EXPECT_EQ(user->get(UserInfo::isDelete), 2) << "read as an integer";

  ObjectPtr ann = store().findFriendById("f1");
  ASSERT_TRUE(ann);
  const std::pair<platform::storage::TextAttribute, std::optional<std::string>> friendTexts[] = {
      {Friend::friendId, "f1"},
      {Friend::userId, "u1"},
      {Friend::address, "Beijing"},
      {Friend::signature, "hi"},
      {Friend::dynamicImage, "http://trend"},
      {Friend::bgImageUrl, "http://bg"},
      {Friend::remarkName, "Annie"},
      {Friend::createdBy, "c"},
      {Friend::updatedBy, "u"},
      {Friend::identity, "0"},
      {Friend::friendStatus, std::nullopt},
  };
  for (const auto& [attribute, expected] : friendTexts) {
    EXPECT_EQ(ann->get(attribute), expected) << attribute.name;
  }
  EXPECT_EQ(ann->get(Friend::isBlocked), false);
  // isDeleted "1" on the profile becomes isDelete true, and isFriend is false as a result.
  EXPECT_EQ(ann->get(Friend::isDelete), true);
  EXPECT_EQ(ann->get(Friend::isFriend), false);
}

TEST_F(UserDataHelperTest, SavingAUserAgainRewritesItsProfileAndKeepsItsIdentity) {
  logInAs("u1");
  UserInfoModel me;
  me.userId = "u1";
  me.nickName = "Me";
  me.isDeleted = "1";
  store().saveUserInfo(me);
  // Sets identity on the current user's record, which here is u1.
  store().updateUserIdentity(3);

  me.nickName.reset();
  me.isDeleted.reset();
  me.phone = "139";
  // The second save rewrites u1's single row with every field the model holds. Values that were
  // reset overwrite the earlier ones as missing.
  store().saveUserInfo(me);

  EXPECT_EQ(rowsInFile("UserInfo"), 1);
  ObjectPtr user = store().findUserById("u1");
  EXPECT_FALSE(user->get(UserInfo::nickName)) << "a missing value is written too";
  // With isDeleted missing, isDelete reads back as 0.
  EXPECT_EQ(user->get(UserInfo::isDelete), 0);
  EXPECT_EQ(user->get(UserInfo::phone), "139");
  // identity survives the second save because saveUserInfo does not write it.
  EXPECT_EQ(user->get(UserInfo::identity), "3");

  logInAs("u9");
  // u9 has no record, so the identity update has nothing to change and creates nothing.
  store().updateUserIdentity(1);
  EXPECT_FALSE(store().currentUser()) << "no record is made for the identity alone";
}

TEST_F(UserDataHelperTest, AFriendshipStoredAsDeletedIsNoFriendship) {
  struct Case {
    std::optional<std::string> isDeleted;
    bool friendship;
  };
  // Only "0", a missing value, "no" and "" count as a friendship. "1", "true", "YES", " 001" and
  // "-1" all count as deleted.
  const Case cases[] = {{"0", true},     {std::nullopt, true}, {"1", false}, {"true", false}, {"YES", false},
                        {" 001", false}, {"-1", false},        {"no", true}, {"", true}};
  logInAs("u1");
  int n = 0;
  for (const auto& c : cases) {
    std::string id = "f" + std::to_string(n++);
    SCOPED_TRACE(c.isDeleted.value_or("(none)"));
    store().saveFriends(friendProfile(id, "x", c.isDeleted));
    EXPECT_EQ(store().isFriend(id), c.friendship);
    EXPECT_TRUE(store().findFriendById(id)) << "the record itself stays";
  }
  // f2 was saved with "1" in the loop. Saving it again with "0" restores the friendship.
  store().saveFriends(friendProfile("f2", "x", "0"));
  EXPECT_TRUE(store().isFriend("f2")) << "a friendship made again counts again";
}

TEST_F(UserDataHelperTest, DeletingFriendsAndGroups) {
  logInAs("u1");
  store().saveFriends(friendProfile("f1", "Ann"));
  // Deleting a friend who was never saved does nothing and reports nothing.
  store().deleteFriendById("f9");
  store().deleteFriendById("f1");
  EXPECT_FALSE(store().isFriend("f1"));
  EXPECT_EQ(rowsInFile("Friend"), 0) << "written before the call returns";

  store().saveChatGroup(CollectedGroup{"g1", "Tea", "http://t", "12"});
  // Saving the same group id again replaces the record, so the file keeps one row, as the next two
  // checks show.
  store().saveChatGroup(CollectedGroup{"g1", "Tea house", "http://t2", "12"});
  EXPECT_EQ(store().findChatGroupById("g1")->get(ChatGroup::groupName), "Tea house");
  EXPECT_EQ(rowsInFile("ChatGroup"), 1);
  store().createChatGroup(GroupRecord("g2", "Bar", "http://b"));
  store().createChatGroup(GroupRecord("g2", "Bar", "http://b"));
  // createChatGroup inserts every time: g1 plus g2 twice gives three rows.
  EXPECT_EQ(rowsInFile("ChatGroup"), 3) << "made again each time";
  EXPECT_EQ(store().findChatGroupById("g2")->get(ChatGroup::logo), "http://b");

  store().deleteChatGroupById("g1");
  EXPECT_FALSE(store().isChatGroupExists("g1")) << "gone at once";
  // The group is already gone from the context, but its deletion is still being saved.
  EXPECT_TRUE(VelmoChatModel::mainContext().hasSavesInFlight());
  ASSERT_TRUE(app.runUntil([] { return !VelmoChatModel::mainContext().hasSavesInFlight(); }));
  // Three rows minus g1 leaves the two g2 rows.
  EXPECT_EQ(rowsInFile("ChatGroup"), 2) << "and from the file once the save has completed";
  store().deleteChatGroupById("g1");
  // g1 is no longer found, so the second delete starts no save.
  EXPECT_FALSE(VelmoChatModel::mainContext().hasSavesInFlight()) << "nothing to delete, nothing saved";
}

}  // namespace
