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
#include "devserver/RoutesTest.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpResult.h"
#include "platform/settings/Settings.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

// Route tests for the demo rooms, run against the fixture's server with the app pointed at it.
class RoomRoutesTest : public velmo_test::DevServerRoutesTest {
 protected:
  // Returns an empty string when errorCount is "0". Otherwise it returns the first entry's
  // errorDes, or "?" when that entry has none.
  static std::string roomError(const Json& reply) {
    return reply.value("errorCount", "") == "0" ? std::string() : reply["errInfoList"][0].value("errorDes", "?");
  }
  // Lists the collected rooms' ids in the order the reply gives them, so the comparisons below
  // also check order.
  std::vector<std::string> collected() {
    std::vector<std::string> ids;
    const Json reply = send(kRequestTypeGetUserGroups, Json::object());
    for (const auto& group : reply["groupDtos"]) {
      ids.push_back(group.value("groupId", "?"));
    }
    return ids;
  }
};

// Members are listed with the owner first: for g-1001 that is five members, with the owner
// carrying isOwners "1" and a logo under the server's own base URL.
TEST_F(RoomRoutesTest, EachDemoRoomHasItsActiveMembers) {
  // Guests may look.
  const Json members =
      send(kRequestTypeGetActiveUser, Json{{"groupId", "g-1001"}, {"longitude", ""}, {"latitude", ""}});
  ASSERT_EQ(roomError(members), "");
  ASSERT_EQ(members["memberList"].size(), 5u);
  const Json& owner = members["memberList"][0];
  EXPECT_EQ(owner.value("nickName", ""), "王店长");
  EXPECT_EQ(owner.value("isOwners", ""), "1");
  EXPECT_EQ(owner.value("logo", ""), server.baseUrl() + "/img/user-1002.png");
  EXPECT_EQ(send(kRequestTypeGetActiveUser, Json{{"groupId", "g-1002"}})["memberList"].size(), 1u);
  EXPECT_TRUE(send(kRequestTypeGetActiveUser, Json{{"groupId", "g-1003"}})["memberList"].empty());
  // An unknown room answers with an empty list rather than a refusal.
  EXPECT_TRUE(send(kRequestTypeGetActiveUser, Json{{"groupId", "no-room"}})["memberList"].empty());

  // A guest is told no member's distance, as no card tells a guest one.
  for (const auto& member : members["memberList"]) {
    // The "?" default separates a missing key from one that is present but empty. The fields must
    // be present, and empty.
    EXPECT_EQ(member.value("dis", "?"), "") << member["userId"];
    EXPECT_EQ(member.value("distance", "?"), "") << member["userId"];
  }

  // Every member's card opens, and says the distance the list says, asked from the same place.
  logIn();
  // The same coordinates go to the list and to every card, so the two computed distances can be
  // compared.
  const Json here = {{"longitude", "113.9432"}, {"latitude", "22.5405"}};
  Json asked = here;
  asked["groupId"] = "g-1001";
  const Json listed = send(kRequestTypeGetActiveUser, asked);
  ASSERT_EQ(listed["memberList"].size(), 5u);
  for (const auto& member : listed["memberList"]) {
    SCOPED_TRACE(member.dump());
    Json query = here;
    query["queryUserId"] = member["userId"];
    const Json card = send(kRequestTypeFindUserById, query);
    EXPECT_EQ(roomError(card), "");
    EXPECT_EQ(card["friendInfoDto"].value("nickName", ""), member.value("nickName", "?"));
    EXPECT_FALSE(member.value("dis", "").empty());
    // The card's "distance" field is compared with the list's "dis" field: the two replies name
    // the same value differently.
    EXPECT_EQ(card["friendInfoDto"].value("distance", "?"), member.value("dis", ""));
  }
  // The list gives the same distance in two forms: "dis" in kilometres with its unit ("0.3km") and
  // "distance" as a bare number ("300"), which these values show is metres.
  EXPECT_EQ(listed["memberList"][4].value("dis", ""), "0.3km") << "李雷";
  EXPECT_EQ(listed["memberList"][4].value("distance", ""), "300");
}

TEST_F(RoomRoutesTest, SavingAndRemovingARoomChangesTheCollectedRooms) {
  // Adding a room needs a login and is refused before one.
  EXPECT_EQ(roomError(send(kRequestTypeAddUserGroups, Json{{"groupId", "g-1003"}})), "请先登录");
  logIn();
  // The demo account starts with g-1001 and g-1002 collected.
  EXPECT_EQ(collected(), (std::vector<std::string>{"g-1001", "g-1002"}));
  // Re-adding a collected room and adding an unknown one are each refused with their own wording.
  EXPECT_EQ(roomError(send(kRequestTypeAddUserGroups, Json{{"groupId", "g-1001"}})), "已添加");
  EXPECT_EQ(roomError(send(kRequestTypeAddUserGroups, Json{{"groupId", "g-9"}})), "热聊不存在");
  EXPECT_EQ(roomError(send(kRequestTypeAddUserGroups, Json{{"groupId", "g-1003"}})), "");
  // A newly added room goes to the end of the list.
  EXPECT_EQ(collected(), (std::vector<std::string>{"g-1001", "g-1002", "g-1003"}));
  EXPECT_EQ(roomError(send(kRequestTypeDeleteUserGroups, Json{{"groupId", "g-1001"}})), "");
  // Removing a room that is not collected still succeeds, so removal can be repeated.
  EXPECT_EQ(roomError(send(kRequestTypeDeleteUserGroups, Json{{"groupId", "g-1001"}})), "") << "gone already";
  EXPECT_EQ(collected(), (std::vector<std::string>{"g-1002", "g-1003"}));
}

}  // namespace
