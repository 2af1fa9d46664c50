// Reply records of the friend list, the user searches, friend requests, the contacts match and the collected
// hot-chat groups: all router replies.
#include <gtest/gtest.h>


#include "core/MappingCases.h"
#include "core/network/JavaBasicRespondModel.h"
#include "friends/FindFriendByIdModel.h"
#include "friends/FindFriendByPhoneModel.h"
#include "friends/FindFriendModel.h"
#include "friends/FriendReplyModels.h"
#include "friends/GetFriendInfoModel.h"
#include "friends/GetFriendListModel.h"
#include "friends/GetFriendRequestModel.h"
#include "friends/GetUserGroupModel.h"
#include "support/ReplyShapes.h"

namespace {

using velmo_test::as;

// Each entry gives a class name, its key list and the smallest JSON for it. Replies list only
// their list key with an empty errInfoList, while items list their fields with "{}".
// FindFriendByIdModel's JSON leaves out its key, so its one item may be absent.
TEST(FriendReplyClasses, DeclareTheServersKeysAndRequireTheirLists) {
  velmo_test::expectReplyShapes(registerFriendReplyModels, {
      {"GetFriendListModel", {"userInfoList"}, R"({"errInfoList":[],"userInfoList":[]})"},
      {"FindFriendModel", {"infoByPhoneDtos"}, R"({"errInfoList":[],"infoByPhoneDtos":[]})"},
      {"FriendInfoByPhoneModel", {"id", "phone", "logo", "nickName", "remark"}, "{}"},
      {"FindFriendByPhoneModel", {"friendInfoDtos"}, R"({"errInfoList":[],"friendInfoDtos":[]})"},
      {"FindFriendByIdModel", {"friendInfoDto"}, R"({"errInfoList":[]})"},
      {"GetFriendRequestModel", {"list"}, R"({"errInfoList":[],"list":[]})"},
      {"GetFriendInfoModel", {"friendInfoByPhoneDtos"}, R"({"errInfoList":[],"friendInfoByPhoneDtos":[]})"},
      {"GetFriendModel", {"id", "phone", "logo", "nickName", "remark"}, "{}"},
      {"GetUserGroupModel", {"groupDtos"}, R"({"errInfoList":[],"groupDtos":[]})"},
      {"DBUserGroupModel", {"groupId", "groupName", "groupLogo", "groupMemberCount"}, "{}"},
  });
}

TEST(FriendReplyClasses, RepliesAreRouterRepliesAndTheirItemsAreNot) {
  // Registration must come before replyClass looks the classes up.
  registerFriendReplyModels();
  const platform::ModelClass& envelope = JavaBasicRespondModel::classInfo();
  // Every reply class is a kind of the router envelope, and no item class is.
  for (const char* reply : {"GetFriendListModel", "FindFriendModel", "FindFriendByPhoneModel", "FindFriendByIdModel",
                            "GetFriendRequestModel", "GetFriendInfoModel", "GetUserGroupModel"}) {
    SCOPED_TRACE(reply);
    EXPECT_TRUE(velmo_test::replyClass(reply)->isKindOf(envelope));
  }
  for (const char* item : {"FriendInfoByPhoneModel", "GetFriendModel", "DBUserGroupModel"}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(velmo_test::replyClass(item)->isKindOf(envelope));
  }
}

TEST(FriendListReply, ItemsAreUserProfiles) {
  // Numbers for id, userId and gender map to text, false maps to "0", and an item with only userId
  // still maps. A missing list, a null item or an item given as a bare id fails the whole reply.
  velmo_test::runMappingCases(registerFriendReplyModels, {
      {"friends", "GetFriendListModel",
       R"({"successCount":"1","errorCount":"0","errInfoList":[],"userInfoList":[
           {"id":3,"userId":1001,"nickName":"小红","remark":"同事","logo":"http://img.example/1001.png","gender":0,
            "area":"上海 徐汇","introduction":"hi","distance":"1.2km","disUpdateTime":"2015-06-01 12:00:00",
            "isDeleted":false},
           {"userId":"1002"}]})",
       true, as<GetFriendListModel>([](const GetFriendListModel& r) {
         ASSERT_EQ(r.userInfoList.size(), 2u);
         const DBUserInfoModel& f = r.userInfoList[0];
         EXPECT_EQ(f.id, "3");
         EXPECT_EQ(f.userId, "1001");
         EXPECT_EQ(f.nickName, "小红");
         EXPECT_EQ(f.remark, "同事");
         EXPECT_EQ(f.gender, "0");
         EXPECT_EQ(f.area, "上海 徐汇");
         EXPECT_EQ(f.distance, "1.2km");
         EXPECT_EQ(f.disUpdateTime, "2015-06-01 12:00:00");
         EXPECT_EQ(f.isDeleted, "0");
         EXPECT_EQ(r.userInfoList[1].userId, "1002");
       })},
      {"no friends listed", "GetFriendListModel", R"({"errInfoList":[]})", false},
      {"null friend", "GetFriendListModel", R"({"errInfoList":[],"userInfoList":[{"userId":"1"},null]})", false},
      {"friend as an id", "GetFriendListModel", R"({"errInfoList":[],"userInfoList":["1001"]})", false},
  });
}

TEST(UserSearchReply, FoundUsersAreUserCards) {
  // An empty list still maps and leaves the callers with no user; the singular key in place of the
  // list fails. A null single item maps to an empty optional, while a list in its place fails.
  velmo_test::runMappingCases(registerFriendReplyModels, {
      {"by phone", "FindFriendByPhoneModel",
       R"({"errInfoList":[],"friendInfoDtos":[{"id":1001,"nickName":"小红","gender":"0","logo":"http://img.example/1.png",
           "distance":"300m","disUpdateTime":"2015-06-01 12:00:00","area":"上海","introduction":"hi","isFriend":1}]})",
       true, as<FindFriendByPhoneModel>([](const FindFriendByPhoneModel& r) {
         ASSERT_EQ(r.friendInfoDtos.size(), 1u);
         const FriendInfoModel& u = r.friendInfoDtos[0];
         // The numeric id 1001 and isFriend 1 come back as the text "1001" and "1".
         EXPECT_EQ(u.id, "1001");
         EXPECT_EQ(u.nickName, "小红");
         EXPECT_EQ(u.distance, "300m");
         EXPECT_EQ(u.isFriend, "1");
       })},
      // Nobody with that number: the callers then say the user does not exist.
      {"by phone, nobody", "FindFriendByPhoneModel", R"({"errInfoList":[],"friendInfoDtos":[]})", true},
      {"by phone without a list", "FindFriendByPhoneModel", R"({"errInfoList":[],"friendInfoDto":{"id":"1"}})", false},
      {"by id", "FindFriendByIdModel",
       R"({"errInfoList":[],"friendInfoDto":{"id":"1002","nickName":"小刚","groupCount":2,"isFriend":"0"}})", true,
       as<FindFriendByIdModel>([](const FindFriendByIdModel& r) {
         ASSERT_TRUE(r.friendInfoDto.has_value());
         EXPECT_EQ(r.friendInfoDto->id, "1002");
         EXPECT_EQ(r.friendInfoDto->nickName, "小刚");
         // The number 2 maps to the text "2".
         EXPECT_EQ(r.friendInfoDto->groupCount, "2");
         EXPECT_EQ(r.friendInfoDto->isFriend, "0");
       })},
      {"by id, nobody", "FindFriendByIdModel", R"({"errInfoList":[],"friendInfoDto":null})", true,
       as<FindFriendByIdModel>([](const FindFriendByIdModel& r) { EXPECT_FALSE(r.friendInfoDto.has_value()); })},
      {"by id as a list", "FindFriendByIdModel", R"({"errInfoList":[],"friendInfoDto":[{"id":"1002"}]})", false},
  });
}

TEST(ContactsMatchReply, MatchedNumbersStayComparableAsText) {
  // A phone sent as a number keeps all its digits as text, so 13800138000 compares equal to the
  // string form. The wrong list key or a phone sent as a list fails the reply.
  velmo_test::runMappingCases(registerFriendReplyModels, {
      {"matched users", "GetFriendInfoModel",
       R"({"errInfoList":[],"friendInfoByPhoneDtos":[
           {"id":1001,"phone":13800138000,"logo":"http://img.example/1.png","nickName":"小红","remark":"同事"},
           {"id":"1002","phone":"13900139000"}]})",
       true, as<GetFriendInfoModel>([](const GetFriendInfoModel& r) {
         ASSERT_EQ(r.friendInfoByPhoneDtos.size(), 2u);
         const GetFriendModel& m = r.friendInfoByPhoneDtos[0];
         EXPECT_EQ(m.id, "1001");
         EXPECT_EQ(m.phone, "13800138000");
         EXPECT_EQ(m.logo, "http://img.example/1.png");
         EXPECT_EQ(m.nickName, "小红");
         EXPECT_EQ(m.remark, "同事");
         EXPECT_EQ(r.friendInfoByPhoneDtos[1].phone, "13900139000");
       })},
      {"without the matched list", "GetFriendInfoModel", R"({"errInfoList":[],"friendInfoDtos":[]})", false},
      {"a number as a list", "GetFriendInfoModel",
       R"({"errInfoList":[],"friendInfoByPhoneDtos":[{"id":"1","phone":["13800138000"]}]})", false},
      {"phone match", "FindFriendModel",
       R"({"errInfoList":[],"infoByPhoneDtos":[{"id":7,"phone":13800138000,"nickName":"小红"}]})", true,
       as<FindFriendModel>([](const FindFriendModel& r) {
         ASSERT_EQ(r.infoByPhoneDtos.size(), 1u);
         // The numeric id 7 maps to "7"; a reply with no list at all fails.
         EXPECT_EQ(r.infoByPhoneDtos[0].id, "7");
         EXPECT_EQ(r.infoByPhoneDtos[0].phone, "13800138000");
         EXPECT_EQ(r.infoByPhoneDtos[0].nickName, "小红");
       })},
      {"phone match without a list", "FindFriendModel", R"({"errInfoList":[]})", false},
  });
}

TEST(FriendRequestAndGroupReplies, MapTheirItems) {
  // A list sent as an object fails. A null group list fails, and so does a group name given as an
  // object.
  velmo_test::runMappingCases(registerFriendReplyModels, {
      {"requests", "GetFriendRequestModel",
       R"({"errInfoList":[],"list":[{"id":1,"userId":"1001","friendId":"1002","verifyContent":"我是小红",
           "handleResult":0,"friendResource":"2"}]})",
       true, as<GetFriendRequestModel>([](const GetFriendRequestModel& r) {
         ASSERT_EQ(r.list.size(), 1u);
         EXPECT_EQ(r.list[0].id, "1");
         EXPECT_EQ(r.list[0].userId, "1001");
         EXPECT_EQ(r.list[0].friendId, "1002");
         EXPECT_EQ(r.list[0].verifyContent, "我是小红");
         // The number 0 maps to the text "0".
         EXPECT_EQ(r.list[0].handleResult, "0");
         EXPECT_EQ(r.list[0].friendResource, "2");
       })},
      {"requests as a dictionary", "GetFriendRequestModel", R"({"errInfoList":[],"list":{"id":1}})", false},
      {"groups", "GetUserGroupModel",
       R"({"errInfoList":[],"groupDtos":[{"groupId":"55a1f0","groupName":"老北京炸酱面","groupLogo":"http://img.example/g.png",
           "groupMemberCount":38},{"groupId":"55a1f1"}]})",
       true, as<GetUserGroupModel>([](const GetUserGroupModel& r) {
         ASSERT_EQ(r.groupDtos.size(), 2u);
         const DBUserGroupModel& g = r.groupDtos[0];
         EXPECT_EQ(g.groupId, "55a1f0");
         EXPECT_EQ(g.groupName, "老北京炸酱面");
         EXPECT_EQ(g.groupLogo, "http://img.example/g.png");
         // 38 maps to "38"; the second group, which has only its id, has no name value.
         EXPECT_EQ(g.groupMemberCount, "38");
         EXPECT_FALSE(r.groupDtos[1].groupName.has_value());
       })},
      {"groups missing", "GetUserGroupModel", R"({"errInfoList":[],"groupDtos":null})", false},
      {"a group with a bad name", "GetUserGroupModel", R"({"errInfoList":[],"groupDtos":[{"groupName":{}}]})", false},
  });
}

}  // namespace
