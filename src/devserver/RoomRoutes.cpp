// The demo world's hot-chat rooms as their members see them: who was active in a room lately and near which
// shop, the people behind those members (so their cards open), and the router methods that answer a room's
// active members and save a room to, or remove it from, the asker's collected rooms.
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "devserver/DevServerState.h"
#include "platform/json/Json.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kRoomActiveMethod = "tarka.velmo.group.member.active";
constexpr const char* kRoomCollectMethod = "tarka.velmo.group.collect.add";
constexpr const char* kRoomUncollectMethod = "tarka.velmo.group.collect.delete";

// The demo room's owner, an administrator, members in the shop and outside it, near and far; the second room
// has one member, the third none. The people not among the friends world's users are added to it.
constexpr const char* kRoomsWorld = R"json({
  "activeMembers": {
    "g-1001": [
      {"id": "m-1", "userId": "u-1002", "groupId": "g-1001", "isAdmin": "1", "isBlackList": "0", "isOwners": "1",
       "stopSayTime": "", "nickName": "王店长", "logo": "{base}/img/user-1002.png", "inShop": "1"},
      {"id": "m-2", "userId": "u-2001", "groupId": "g-1001", "isAdmin": "1", "isBlackList": "0", "isOwners": "0",
       "stopSayTime": "", "nickName": "阿杰", "logo": "{base}/img/user-2001.png", "inShop": "1"},
      {"id": "m-3", "userId": "u-2002", "groupId": "g-1001", "isAdmin": "0", "isBlackList": "0", "isOwners": "0",
       "stopSayTime": "", "nickName": "Mia", "logo": "", "inShop": "1"},
      {"id": "m-4", "userId": "u-2003", "groupId": "g-1001", "isAdmin": "0", "isBlackList": "0", "isOwners": "0",
       "stopSayTime": "", "nickName": "小林", "logo": "{base}/img/user-2003.png", "inShop": "0"},
      {"id": "m-5", "userId": "u-3001", "groupId": "g-1001", "isAdmin": "0", "isBlackList": "0", "isOwners": "0",
       "stopSayTime": "", "nickName": "李雷", "logo": "{base}/img/user-3001.png"}
    ],
    "g-1002": [
      {"id": "m-6", "userId": "u-2004", "groupId": "g-1002", "isAdmin": "0", "isOwners": "0",
       "nickName": "吃货小王", "logo": "", "inShop": "1"}
    ],
    "g-1003": []
  },
  "roomUsers": [
    {"userId": "u-1002", "phone": "13900000201", "nickName": "王店长", "gender": "1", "area": "深圳 南山",
     "introduction": "Velmo咖啡店长", "logo": "{base}/img/user-1002.png", "distance": "0.0km",
     "disUpdateTime": "{made-1m}"},
    {"userId": "u-2001", "phone": "13900000202", "nickName": "阿杰", "gender": "1", "area": "深圳 南山",
     "introduction": "每天一杯手冲", "logo": "{base}/img/user-2001.png", "distance": "0.0km",
     "disUpdateTime": "{made-48m}"},
    {"userId": "u-2003", "phone": "13900000203", "nickName": "小林", "gender": "0", "area": "深圳 福田",
     "introduction": "", "logo": "{base}/img/user-2003.png", "distance": "0.4km",
     "disUpdateTime": "{made-35m}"},
    {"userId": "u-2004", "phone": "13900000204", "nickName": "吃货小王", "gender": "1", "area": "深圳 南山",
     "introduction": "", "logo": "", "distance": "0.1km", "disUpdateTime": "{made-6m}"}
  ]
})json";

// "0.3km" in whole metres ("300"), as the reply's other distance field gives it; empty for no distance.
std::string metresText(const std::string& kilometres) {
  if (!kilometres.ends_with("km")) return "";
  char* end = nullptr;
  const std::string number = kilometres.substr(0, kilometres.size() - 2);
  const double value = std::strtod(number.c_str(), &end);
  if (number.empty() || *end != '\0' || !(value >= 0) || value > 40075) return "";
  return std::to_string(std::lround(value * 1000));
}

bool roomExists(const Json& world, const std::string& groupId) {
  for (const auto& store : world["hotChatStores"]) {
    if (fieldText(store, "groupId") == groupId) return true;
  }
  return false;
}

Json roomCollect(ServerState& state, const std::string& asker, const std::string& groupId) {
  if (!roomExists(state.world, groupId)) return routerFailure("GROUP_NOT_FOUND", "热聊不存在");
  Json& collected = state.world["collectedGroups"][asker];
  if (!collected.is_array()) collected = Json::array();
  for (const auto& id : collected) {
    // What the app counts as saved already.
    if (id == groupId) return routerFailure("GROUP_COLLECTED", "已添加");
  }
  collected.push_back(groupId);
  return routerSuccess();
}

Json roomUncollect(ServerState& state, const std::string& asker, const std::string& groupId) {
  if (!roomExists(state.world, groupId)) return routerFailure("GROUP_NOT_FOUND", "热聊不存在");
  Json& collected = state.world["collectedGroups"][asker];
  if (!collected.is_array()) collected = Json::array();
  Json kept = Json::array();
  for (const auto& id : collected) {
    if (id != groupId) kept.push_back(id);
  }
  collected = std::move(kept);
  return routerSuccess();
}

}  // namespace

void addDemoRooms(Json& world) {
  const Json rooms = Json::parse(kRoomsWorld);
  world["activeMembers"] = rooms["activeMembers"];
  if (!world["friendUsers"].is_array()) world["friendUsers"] = Json::array();
  for (const auto& user : rooms["roomUsers"]) world["friendUsers"].push_back(user);
}

std::optional<Json> answerRooms(ServerState& state, const httplib::Request& request, const std::string& method,
                                const Json& fields) {
  static const std::set<std::string, std::less<>> kMethods = {kRoomActiveMethod, kRoomCollectMethod,
                                                              kRoomUncollectMethod};
  if (!kMethods.contains(method)) return std::nullopt;
  // Held until the reply is made: the methods read and change the world.
  const Asker asker = askingUser(state, request);
  const std::string groupId = fieldText(fields, "groupId");
  if (method == kRoomActiveMethod) {
    // Guests may look, as they may read the room. Each member is as far as the member's card says, measured the
    // same way from the place the request gives: none to a guest, as the card tells a guest none.
    const Json& active = state.world["activeMembers"];
    auto members = active.find(groupId);
    Json list = members != active.end() ? *members : Json::array();
    for (Json& member : list) {
      const std::string distance = distanceToUser(state.world, fieldText(member, "userId"), asker.userId, fields);
      member["dis"] = distance;
      member["distance"] = metresText(distance);
    }
    return routerSuccess({{"memberList", std::move(list)}});
  }
  if (!asker.userId) return routerFailure("TOKEN_INVALID", "请先登录");
  return method == kRoomCollectMethod ? roomCollect(state, *asker.userId, groupId)
                                      : roomUncollect(state, *asker.userId, groupId);
}

}  // namespace devserver
