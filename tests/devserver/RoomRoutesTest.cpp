// The development server's rooms: the active members of each demo room, and saving and removing a room among the
// logged-in account's collected rooms, which the collected-rooms list then shows.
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
#include "devserver/DevServer.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

class RoomRoutesTest : public velmo_test::ProcessTest {
 protected:
  RoomRoutesTest() {
    registerCoreReplyModels();
    EXPECT_TRUE(server.start());
    for (const auto& [name, value] : server.hostSettings()) platform::Settings::shared().override(name, value);
    NetworkStatus::set(NetworkStatus::kWiFi);
  }
  ~RoomRoutesTest() override { AppDataService::instance().setToken(std::nullopt); }

  void roomLogIn() {
    std::optional<std::string> token;
    HttpServiceWrapper::instance().sendBlockRequest(Json{{"phone", "13800000000"}, {"password", "velmo2026"}},
                                                    kRequestTypeLogin,
                                                    [&token](bool success, const ResultModel& result) {
                                                      auto reply = result.response.as<LoginInfoModel>();
                                                      token = success && reply ? reply->token.value_or("") : "";
                                                    });
    ASSERT_TRUE(app.runUntil([&] { return token.has_value(); }));
    ASSERT_FALSE(token->empty());
    AppDataService::instance().setToken(*token);
  }
  Json roomSend(std::string_view type, const Json& parameters) {
    auto prepared = HttpServiceWrapper::instance().prepareRequest(type, parameters);
    if (!prepared) {
      ADD_FAILURE() << type << " has no entry";
      return nullptr;
    }
    platform::net::HttpClient client;
    std::optional<std::string> body;
    client.send(std::move(prepared->request),
                [&body](platform::net::HttpResult result) { body = result ? result.reply().body : std::string(); });
    EXPECT_TRUE(app.runUntil([&] { return body.has_value(); }));
    auto parsed = platform::parseJson(body.value_or(""));
    return parsed ? *parsed : Json();
  }
  static std::string roomError(const Json& reply) {
    return reply.value("errorCount", "") == "0" ? std::string() : reply["errInfoList"][0].value("errorDes", "?");
  }
  std::vector<std::string> collected() {
    std::vector<std::string> ids;
    const Json reply = roomSend(kRequestTypeGetUserGroups, Json::object());
    for (const auto& group : reply["groupDtos"]) {
      ids.push_back(group.value("groupId", "?"));
    }
    return ids;
  }

  devserver::DevServer server;
};

TEST_F(RoomRoutesTest, EachDemoRoomHasItsActiveMembers) {
  // Guests may look.
  const Json members =
      roomSend(kRequestTypeGetActiveUser, Json{{"groupId", "g-1001"}, {"longitude", ""}, {"latitude", ""}});
  ASSERT_EQ(roomError(members), "");
  ASSERT_EQ(members["memberList"].size(), 5u);
  const Json& owner = members["memberList"][0];
  EXPECT_EQ(owner.value("nickName", ""), "王店长");
  EXPECT_EQ(owner.value("isOwners", ""), "1");
  EXPECT_EQ(owner.value("logo", ""), server.baseUrl() + "/img/user-1002.png");
  EXPECT_EQ(roomSend(kRequestTypeGetActiveUser, Json{{"groupId", "g-1002"}})["memberList"].size(), 1u);
  EXPECT_TRUE(roomSend(kRequestTypeGetActiveUser, Json{{"groupId", "g-1003"}})["memberList"].empty());
  EXPECT_TRUE(roomSend(kRequestTypeGetActiveUser, Json{{"groupId", "no-room"}})["memberList"].empty());

  // Every member's card opens.
  roomLogIn();
  for (const auto& member : members["memberList"]) {
    const Json card = roomSend(kRequestTypeFindUserById, Json{{"queryUserId", member["userId"]}});
    EXPECT_EQ(roomError(card), "") << member["userId"];
    EXPECT_EQ(card["friendInfoDto"].value("nickName", ""), member.value("nickName", "?"));
  }
}

TEST_F(RoomRoutesTest, SavingAndRemovingARoomChangesTheCollectedRooms) {
  EXPECT_EQ(roomError(roomSend(kRequestTypeAddUserGroups, Json{{"groupId", "g-1003"}})), "请先登录");
  roomLogIn();
  EXPECT_EQ(collected(), (std::vector<std::string>{"g-1001", "g-1002"}));
  EXPECT_EQ(roomError(roomSend(kRequestTypeAddUserGroups, Json{{"groupId", "g-1001"}})), "已添加");
  EXPECT_EQ(roomError(roomSend(kRequestTypeAddUserGroups, Json{{"groupId", "g-9"}})), "热聊不存在");
  EXPECT_EQ(roomError(roomSend(kRequestTypeAddUserGroups, Json{{"groupId", "g-1003"}})), "");
  EXPECT_EQ(collected(), (std::vector<std::string>{"g-1001", "g-1002", "g-1003"}));
  EXPECT_EQ(roomError(roomSend(kRequestTypeDeleteUserGroups, Json{{"groupId", "g-1001"}})), "");
  EXPECT_EQ(roomError(roomSend(kRequestTypeDeleteUserGroups, Json{{"groupId", "g-1001"}})), "") << "gone already";
  EXPECT_EQ(collected(), (std::vector<std::string>{"g-1002", "g-1003"}));
}

}  // namespace
