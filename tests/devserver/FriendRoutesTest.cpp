// The development server's friends: the demo account's friend list and collected rooms behind its login, and
// the search by phone number for friends, other users, the asker and nobody, and the match of an address book's
// numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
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
#include "devserver/TestCodes.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;
using velmo_test::routerRefusal;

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
      // Bytes that are not UTF-8 would be kept three times as long, as U+FFFD: no remark at any length.
      {kRequestTypeUpdateFriendMark, {{"friendId", "u-3001"}, {"remark", std::string(20, '\xFF')}}, "内容包含无效字符"},
      {kRequestTypeUpdateFriendMark, {{"friendId", "u-3002"}, {"remark", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80好"}}, ""},
      {kRequestTypeAddFriend, {{"friendId", "u-3007"}, {"friendResource", "0"}, {"remark", "你好"}}, ""},
      {kRequestTypeAddFriend, {{"friendId", "u-3001"}, {"friendResource", "0"}, {"remark", ""}}, "你们已经是好友了"},
      {kRequestTypeAddFriend, {{"friendId", "u-1001"}, {"friendResource", "0"}, {"remark", ""}}, "不能添加自己为好友"},
      {kRequestTypeAddFriend, {{"friendId", "u-9999"}, {"friendResource", "0"}, {"remark", ""}}, "该用户不存在"},
  };
  for (const Case& c : cases) {
    const Json reply = send(c.type, c.parameters);
    SCOPED_TRACE(platform::dumpJson(c.parameters));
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
  const Json unasked =
      send(kRequestTypeFriendRequestHandle, Json{{"friendId", "u-2002"}, {"handleResult", "1"}, {"remark", ""}});
  EXPECT_EQ(unasked["errInfoList"][0].value("errorDes", ""), "好友请求不存在") << "nobody asked yet";
  ASSERT_EQ(server.actOnFriendship("u-2002", "u-1001", devserver::DevServer::FriendAction::Ask), std::nullopt);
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

// A registered account is found by number as the demo world's people are: with its avatar and signature, how far
// the place its phone last searched from lies from the asker's (to the kilometre), when that was, and whether it is the
// asker's friend, with the asker's remark.
TEST_F(FriendRoutesTest, ARegisteredAccountFoundByNumberComesWithItsAvatarSignatureDistanceAndFriendship) {
  const char* kPhone = "13900000001";
  ASSERT_EQ(routerRefusal(send(kRequestTypeGetSMSCode,
                               Json{{"userPhone", kPhone}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}})),
            "");
  ASSERT_EQ(routerRefusal(send(kRequestTypeValidateSMSCode,
                               Json{{"userPhone", kPhone}, {"type", "1"}, {"code", velmo_test::kTestCode}})),
            "");
  ASSERT_EQ(routerRefusal(send(kRequestTypeRegister,
                               Json{{"phone", kPhone}, {"pwd", "secret1"}, {"nickName", "新朋友"}, {"isLogin", "1"}})),
            "");
  logIn(kPhone, "secret1");
  const Json profile = send(kRequestTypeGetUserInfo, Json::object())["userInfo"];
  const std::string id = profile.value("userId", "");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(routerRefusal(send(kRequestTypeUpdateUserInfo, Json{{"introduction", "周末一起喝咖啡"}})), "");
  // The avatar as the profile's completion uploads it.
  const auto file = app.container() / "tempHeadImage.png";
  ASSERT_TRUE(platform::fs::writeFileAtomically(file, "\xFF\xD8jpeg"));
  std::optional<ResultModel> uploaded;
  HttpServiceWrapper::instance().uploadFile("logo", file.string(), Json::object(), kRequestTypeUpdateUserInfo,
                                            [&](bool, const ResultModel& r) { uploaded = r; });
  ASSERT_TRUE(app.runUntil([&] { return uploaded.has_value(); }));
  ASSERT_EQ(uploaded->code, 0) << uploaded->message;
  const std::string logo = send(kRequestTypeGetUserInfo, Json::object())["userInfo"].value("logo", "");
  ASSERT_FALSE(logo.empty());
  // Its phone searches from Shenzhen Bay: the place others find it at.
  send(kRequestTypeFindFriendByPhone,
       Json{{"phone", "13900000107"}, {"longitude", "113.9432"}, {"latitude", "22.5405"}});

  // The demo account, 1.2 km north of it, finds it; then from a phone that does not know where it is.
  logIn();
  auto find = [&](const char* longitude, const char* latitude) {
    const Json reply =
        send(kRequestTypeFindFriendByPhone, Json{{"phone", kPhone}, {"longitude", longitude}, {"latitude", latitude}});
    EXPECT_EQ(reply["friendInfoDtos"].size(), 1u) << reply.dump();
    return reply["friendInfoDtos"].empty() ? Json::object() : reply["friendInfoDtos"][0];
  };
  Json found = find("113.9432", "22.5513");
  EXPECT_EQ(found.value("id", ""), id);
  EXPECT_EQ(found.value("nickName", ""), "新朋友");
  EXPECT_EQ(found.value("logo", ""), logo);
  EXPECT_EQ(found.value("introduction", ""), "周末一起喝咖啡");
  // 1.2 km, as far as the kilometre cells the two places lie in tell it.
  const std::string distance = found.value("distance", "");
  ASSERT_TRUE(distance.ends_with("km")) << distance;
  EXPECT_NEAR(std::strtod(distance.c_str(), nullptr), 1.2, 1.5) << distance;
  EXPECT_NE(distance, "0.0km");
  EXPECT_EQ(found.value("disUpdateTime", "").size(), std::string("2026-12-12 10:00:00").size()) << found.dump();
  EXPECT_EQ(found.value("isFriend", ""), "0");
  EXPECT_EQ(found.value("remark", "?"), "");
  // A place that is none on the earth is no place: no distance, and nothing noted of the asker.
  EXPECT_EQ(find("0", "0").value("distance", "?"), "") << "what a phone that does not know where it is sends";
  for (const std::string& longitude : {std::string("nan"), std::string("1e400"), std::string("181"),
                                       std::string("113.9432 "), std::string("0x71"), "113." + std::string(40, '9')}) {
    EXPECT_EQ(find(longitude.c_str(), "22.5513").value("distance", "?"), "") << longitude;
  }
  EXPECT_EQ(find("113.9432", "-inf").value("distance", "?"), "");
  const Json byId = send(kRequestTypeFindUserById, Json{{"queryUserId", id}})["friendInfoDto"];
  EXPECT_EQ(byId.value("logo", ""), logo);
  EXPECT_EQ(byId.value("introduction", ""), "周末一起喝咖啡");

  // Friends, with the demo account's remark for it.
  ASSERT_EQ(send(kRequestTypeAddFriend, Json{{"friendId", id}, {"friendResource", "0"}, {"remark", "你好"}})
                .value("errorCount", ""),
            "0");
  ASSERT_EQ(server.actOnFriendship(id, "u-1001", devserver::DevServer::FriendAction::Accept), std::nullopt);
  ASSERT_EQ(routerRefusal(send(kRequestTypeUpdateFriendMark, {{"friendId", id}, {"remark", "新邻居"}})), "");
  found = find("113.9432", "22.5513");
  EXPECT_EQ(found.value("isFriend", ""), "1");
  EXPECT_EQ(found.value("remark", ""), "新邻居");
  EXPECT_EQ(found.value("logo", ""), logo);
  // And among the demo account's friends, as its other friends are listed.
  const Json friends = send(kRequestTypeGetFriendList, Json::object())["userInfoList"];
  const auto listed =
      std::find_if(friends.begin(), friends.end(), [&](const Json& user) { return user.value("userId", "") == id; });
  ASSERT_NE(listed, friends.end()) << friends.dump();
  EXPECT_EQ(listed->value("nickName", ""), "新朋友");
  EXPECT_EQ(listed->value("remark", ""), "新邻居");
  EXPECT_EQ(listed->value("logo", ""), logo);
  EXPECT_EQ(listed->value("introduction", ""), "周末一起喝咖啡");
  EXPECT_EQ(listed->value("phone", ""), kPhone);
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

// Each user the contacts match finds comes with their own avatar's address, or none: the demo world's people, and
// the accounts people registered, as the one that uploaded an avatar has it.
TEST_F(FriendRoutesTest, TheContactsMatchGivesEachUserTheirOwnAvatar) {
  registerAndLogIn("13900000001", "secret1", "新朋友");
  const std::string uploaded = uploadAvatar();
  ASSERT_FALSE(uploaded.empty());
  registerAndLogIn("13900000002", "secret2", "还没有头像");
  logIn();
  struct Case {
    const char* who;
    const char* phone;
    std::string logo;
  };
  const Case cases[] = {
      {"李雷, of the demo world", "13900000101", server.baseUrl() + "/img/user-3001.png"},
      {"anna, of the demo world without one", "13900000104", ""},
      {"an account with the avatar it uploaded", "13900000001", uploaded},
      {"an account without one", "13900000002", ""},
  };
  std::string book;
  for (const Case& c : cases) book += std::string(book.empty() ? "" : ";") + c.phone;
  const Json matched = send(kRequestTypeGetFriendByPhone, Json{{"phoneList", book}});
  ASSERT_EQ(routerRefusal(matched), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const Json& users = matched["friendInfoByPhoneDtos"];
    const auto user = std::find_if(users.begin(), users.end(),
                                   [&](const Json& found) { return found.value("phone", "") == c.phone; });
    ASSERT_NE(user, users.end()) << matched.dump();
    EXPECT_EQ(user->value("logo", "(none)"), c.logo);
  }
}

// A request stays open until it is answered, from the phone or by the other user's own phone; what the answers
// make of the friendships, and the requests still open, are kept for the next server on the same directory.
TEST_F(FriendRoutesTest, RequestsStayOpenUntilAnsweredAndFriendshipsOutliveTheServer) {
  using Action = devserver::DevServer::FriendAction;
  const auto data = app.container() / "server-data";
  auto run = std::make_unique<devserver::DevServer>();
  auto startRun = [&] {
    run = std::make_unique<devserver::DevServer>();
    run->setDataDirectory(data);
    ASSERT_TRUE(run->start());
    for (const auto& [name, value] : run->hostSettings()) platform::Settings::shared().override(name, value);
    logIn();
  };
  auto ask = [&](const char* id) {
    return send(kRequestTypeAddFriend, Json{{"friendId", id}, {"friendResource", "0"}, {"remark", "你好"}})
        .value("errorCount", "");
  };
  auto friends = [&] { return column(send(kRequestTypeGetFriendList, Json::object())["userInfoList"], "userId"); };
  auto has = [](const std::vector<std::string>& ids, const char* id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  startRun();

  // 王芳 accepts the request the phone sent; a second acceptance finds no request.
  EXPECT_EQ(run->actOnFriendship("u-3007", "u-1001", Action::Accept), "好友请求不存在") << "not asked yet";
  EXPECT_EQ(ask("u-3007"), "0");
  EXPECT_EQ(run->actOnFriendship("u-3007", "u-1001", Action::Accept), std::nullopt);
  EXPECT_TRUE(has(friends(), "u-3007"));
  EXPECT_EQ(send(kRequestTypeFindUserById, Json{{"queryUserId", "u-3007"}})["friendInfoDto"].value("isFriend", ""),
            "1");
  EXPECT_EQ(run->actOnFriendship("u-3007", "u-1001", Action::Accept), "好友请求不存在");
  EXPECT_EQ(run->actOnFriendship("u-3007", "u-1001", Action::Ask), "你们已经是好友了");

  // 小林 refuses one; 李雷 ends a friendship, once.
  EXPECT_EQ(ask("u-2003"), "0");
  EXPECT_EQ(run->actOnFriendship("u-2003", "u-1001", Action::Refuse), std::nullopt);
  EXPECT_EQ(run->actOnFriendship("u-2003", "u-1001", Action::Accept), "好友请求不存在") << "the refusal closed it";
  EXPECT_FALSE(has(friends(), "u-2003"));
  EXPECT_EQ(run->actOnFriendship("u-3001", "u-1001", Action::End), std::nullopt);
  EXPECT_FALSE(has(friends(), "u-3001"));
  EXPECT_EQ(run->actOnFriendship("u-3001", "u-1001", Action::End), "对方还不是您的好友");
  EXPECT_EQ(run->actOnFriendship("u-9999", "u-1001", Action::Ask), "该用户不存在");
  EXPECT_EQ(run->actOnFriendship("u-2001", "u-9999", Action::Ask), "该用户不存在");

  // Open when the run ends: the phone's request to 吃货小王, and Mia's to the phone.
  EXPECT_EQ(ask("u-2004"), "0");
  EXPECT_EQ(run->actOnFriendship("u-2002", "u-1001", Action::Ask), std::nullopt);
  EXPECT_EQ(send(kRequestTypeUpdateFriendMark, {{"friendId", "u-3007"}, {"remark", "邻居"}}).value("errorCount", ""),
            "0");

  startRun();
  const auto kept = friends();
  EXPECT_TRUE(has(kept, "u-3007"));
  EXPECT_FALSE(has(kept, "u-3001"));
  EXPECT_FALSE(has(kept, "u-2003"));
  const Json keptList = send(kRequestTypeGetFriendList, Json::object());
  for (const auto& user : keptList["userInfoList"]) {
    if (user.value("userId", "") == "u-3007") {
      EXPECT_EQ(user.value("remark", ""), "邻居");
    }
  }
  EXPECT_EQ(run->actOnFriendship("u-2004", "u-1001", Action::Accept), std::nullopt);
  EXPECT_EQ(send(kRequestTypeFriendRequestHandle, Json{{"friendId", "u-2002"}, {"handleResult", "1"}, {"remark", ""}})
                .value("errorCount", ""),
            "0");
  EXPECT_TRUE(has(friends(), "u-2004"));
  EXPECT_TRUE(has(friends(), "u-2002"));
}

// A kept file of friendships that names people the world does not know, or friends of themselves, or a request
// between two who are friends already, keeps only what the server could have made.
TEST_F(FriendRoutesTest, AKeptFileOfFriendshipsKeepsOnlyTheKnownUsers) {
  const auto data = app.container() / "server-data";
  const Json file = {{"friendLists",
                      {{"u-1001", Json::array({{{"userId", "u-3002"}, {"remark", "梅"}},
                                               {{"userId", "u-3002"}, {"remark", "again"}},
                                               {{"userId", "u-1001"}, {"remark", "me"}},
                                               {{"userId", "u-nobody"}, {"remark", ""}},
                                               {{"userId", "u-3003"}, {"remark", std::string(41, 'r')}},
                                               "not an entry"})},
                       {"u-nobody", Json::array({{{"userId", "u-1001"}, {"remark", ""}}})}}},
                     {"friendRequests", Json::array({{{"from", "u-nobody"}, {"to", "u-1001"}},
                                                     {{"from", "u-1001"}, {"to", "u-1001"}},
                                                     {{"from", "u-1001"}, {"to", "u-3002"}},
                                                     {{"from", "u-2001"}, {"to", "u-1001"}}})}};
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "friends.json", file.dump()));
  devserver::DevServer kept;
  kept.setDataDirectory(data);
  ASSERT_TRUE(kept.start());
  for (const auto& [name, value] : kept.hostSettings()) platform::Settings::shared().override(name, value);
  logIn();
  const Json list = send(kRequestTypeGetFriendList, Json::object())["userInfoList"];
  EXPECT_EQ(column(list, "userId"), std::vector<std::string>{"u-3002"});
  EXPECT_EQ(column(list, "remark"), std::vector<std::string>{"梅"});
  EXPECT_EQ(send(kRequestTypeFriendRequestHandle, Json{{"friendId", "u-2001"}, {"handleResult", "2"}, {"remark", ""}})
                .value("errorCount", ""),
            "0")
      << "阿杰's request was kept";
  // The request to a friend was no open one: once the two are no longer friends, it cannot be accepted.
  EXPECT_EQ(send(kRequestTypeDeleteFriend, Json{{"friendId", "u-3002"}}).value("errorCount", ""), "0");
  EXPECT_EQ(kept.actOnFriendship("u-3002", "u-1001", devserver::DevServer::FriendAction::Accept), "好友请求不存在");
}

}  // namespace
