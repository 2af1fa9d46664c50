// The development server's friends: the demo account's friend list and collected rooms behind its login, and
// the search by phone number for friends, other users, the asker and nobody, and the match of an address book's
// numbers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

class FriendRoutesTest : public velmo_test::DevServerRoutesTest {
 protected:
  static std::vector<std::string> column(const Json& list, const char* field) {
    std::vector<std::string> values;
    for (const auto& item : list) values.push_back(item.value(field, "?"));
    return values;
  }
};

TEST_F(FriendRoutesTest, TheFriendsAndRoomsOfTheLoggedInAccount) {
  const Json refused = send(kRequestTypeGetFriendList, Json::object());
  EXPECT_EQ(refused.value("errorCount", ""), "1");
  EXPECT_EQ(refused["errInfoList"][0].value("errorDes", ""), "请先登录");

  logIn();
  const Json friends = send(kRequestTypeGetFriendList, Json::object());
  EXPECT_EQ(friends.value("errorCount", ""), "0");
  const Json& list = friends["userInfoList"];
  EXPECT_EQ(column(list, "userId"),
            (std::vector<std::string>{"u-3001", "u-3002", "u-3003", "u-3004", "u-3005", "u-3006"}));
  EXPECT_EQ(column(list, "remark"), (std::vector<std::string>{"", "梅梅", "", "", "", "Tom"}));
  EXPECT_EQ(column(list, "nickName"), (std::vector<std::string>{"李雷", "韩梅梅", "Lucy", "anna", "", "张伟"}));
  EXPECT_EQ(list[0].value("logo", ""), server.baseUrl() + "/img/user-3001.png");

  const Json groups = send(kRequestTypeGetUserGroups, Json::object());
  EXPECT_EQ(column(groups["groupDtos"], "groupId"), (std::vector<std::string>{"g-1001", "g-1002"}));
  EXPECT_EQ(column(groups["groupDtos"], "groupName"), (std::vector<std::string>{"Velmo咖啡(科技园店)", "湘味小馆"}));
}

TEST_F(FriendRoutesTest, TheSearchByPhoneFindsFriendsOtherUsersTheAskerAndNobody) {
  logIn();
  struct Case {
    const char* phone;
    const char* id;  // null: nobody found
    const char* isFriend;
    const char* remark;
  };
  const Case cases[] = {
      {"13900000102", "u-3002", "1", "梅梅"},
      {"13900000107", "u-3007", "0", ""},
      {"13800000000", "u-1001", "0", ""},
      {"13912345678", nullptr, "", ""},
      {"", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    const Json reply = send(kRequestTypeFindFriendByPhone, Json{{"phone", c.phone}});
    EXPECT_EQ(reply.value("errorCount", ""), "0");
    const Json& found = reply["friendInfoDtos"];
    if (!c.id) {
      EXPECT_TRUE(found.is_array() && found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value("id", ""), c.id);
    EXPECT_EQ(found[0].value("isFriend", ""), c.isFriend);
    EXPECT_EQ(found[0].value("remark", ""), c.remark);
  }
}

TEST_F(FriendRoutesTest, ARemarkChangesOnlyAFriendAndARequestGoesOnlyToAStranger) {
  EXPECT_EQ(send(kRequestTypeUpdateFriendMark, {{"friendId", "u-3001"}, {"remark", "球友"}})["errInfoList"][0].value(
                "errorDes", ""),
            "请先登录");
  logIn();
  struct Case {
    std::string_view type;
    Json parameters;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {kRequestTypeUpdateFriendMark, {{"friendId", "u-3001"}, {"remark", "球友"}}, ""},
      {kRequestTypeUpdateFriendMark, {{"friendId", "u-3007"}, {"remark", "邻居"}}, "对方还不是您的好友"},
      {kRequestTypeUpdateFriendMark, {{"friendId", "u-3001"}, {"remark", std::string(41, 'r')}}, "备注过长"},
      {kRequestTypeAddFriend, {{"friendId", "u-3007"}, {"friendResource", "0"}, {"remark", "你好"}}, ""},
      {kRequestTypeAddFriend, {{"friendId", "u-3001"}, {"friendResource", "0"}, {"remark", ""}}, "你们已经是好友了"},
      {kRequestTypeAddFriend, {{"friendId", "u-1001"}, {"friendResource", "0"}, {"remark", ""}}, "不能添加自己为好友"},
      {kRequestTypeAddFriend, {{"friendId", "u-9999"}, {"friendResource", "0"}, {"remark", ""}}, "该用户不存在"},
  };
  for (const Case& c : cases) {
    const Json reply = send(c.type, c.parameters);
    SCOPED_TRACE(c.parameters.dump());
    if (c.refusal.empty()) {
      EXPECT_EQ(reply.value("errorCount", ""), "0");
    } else {
      EXPECT_EQ(reply["errInfoList"][0].value("errorDes", ""), c.refusal);
    }
  }
  const Json friends = send(kRequestTypeGetFriendList, Json::object());
  bool found = false;
  for (const auto& user : friends["userInfoList"]) {
    if (user.value("userId", "") == "u-3001") found = user.value("remark", "") == "球友";
  }
  EXPECT_TRUE(found) << "the remark shows in the friend list";
}

}  // namespace

namespace {

TEST_F(FriendRoutesTest, AUserByIdARequestAnsweredAndAFriendDeletedOnBothSides) {
  logIn();
  const Json found = send(kRequestTypeFindUserById, Json{{"queryUserId", "u-3001"}});
  EXPECT_EQ(found.value("errorCount", ""), "0");
  EXPECT_EQ(found["friendInfoDto"].value("nickName", ""), "李雷");
  EXPECT_EQ(found["friendInfoDto"].value("isFriend", ""), "1");
  const Json nobody = send(kRequestTypeFindUserById, Json{{"queryUserId", "u-nobody"}});
  EXPECT_EQ(nobody.value("errorCount", ""), "1");

  // Mia, who is no friend yet, asked; the answer makes the two friends, and a second answer finds nothing.
  EXPECT_EQ(send(kRequestTypeFindUserById, Json{{"queryUserId", "u-2002"}})["friendInfoDto"].value("isFriend", ""),
            "0");
  const Json accepted =
      send(kRequestTypeFriendRequestHandle, Json{{"friendId", "u-2002"}, {"handleResult", "1"}, {"remark", ""}});
  EXPECT_EQ(accepted.value("errorCount", ""), "0");
  EXPECT_EQ(send(kRequestTypeFindUserById, Json{{"queryUserId", "u-2002"}})["friendInfoDto"].value("isFriend", ""),
            "1");
  const Json again =
      send(kRequestTypeFriendRequestHandle, Json{{"friendId", "u-2002"}, {"handleResult", "2"}, {"remark", ""}});
  EXPECT_EQ(again["errInfoList"][0].value("errorDes", ""), "好友请求不存在");
  const Json unknown =
      send(kRequestTypeFriendRequestHandle, Json{{"friendId", "u-nobody"}, {"handleResult", "1"}, {"remark", ""}});
  EXPECT_EQ(unknown["errInfoList"][0].value("errorDes", ""), "好友请求不存在");

  EXPECT_EQ(send(kRequestTypeDeleteFriend, Json{{"friendId", "u-2002"}}).value("errorCount", ""), "0");
  EXPECT_EQ(send(kRequestTypeFindUserById, Json{{"queryUserId", "u-2002"}})["friendInfoDto"].value("isFriend", ""),
            "0");
  EXPECT_EQ(column(send(kRequestTypeGetFriendList, Json::object())["userInfoList"], "userId").size(), 6u);
  // Deleting again (as the other phone does on hearing of the removal) still succeeds.
  EXPECT_EQ(send(kRequestTypeDeleteFriend, Json{{"friendId", "u-2002"}}).value("errorCount", ""), "0");
}

TEST_F(FriendRoutesTest, TheContactsMatchAnswersTheNumbersOfKnownUsers) {
  logIn();
  const Json matched = send(kRequestTypeGetFriendByPhone,
                            Json{{"phoneList", "13712345601;13900000101;13900000107;;13800000000;13900000101"}});
  ASSERT_TRUE(matched.is_object()) << matched.dump();
  EXPECT_EQ(matched.value("errorCount", ""), "0");
  const Json& users = matched["friendInfoByPhoneDtos"];
  EXPECT_EQ(column(users, "phone"), (std::vector<std::string>{"13900000101", "13900000107", "13800000000"}));
  EXPECT_EQ(column(users, "id"), (std::vector<std::string>{"u-3001", "u-3007", "u-1001"}));
  EXPECT_EQ(column(users, "nickName"), (std::vector<std::string>{"李雷", "王芳", "小维"}));
  EXPECT_TRUE(send(kRequestTypeGetFriendByPhone, Json{{"phoneList", ""}})["friendInfoByPhoneDtos"].empty());
}

}  // namespace
