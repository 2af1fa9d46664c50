// Hot-chat discovery at the development server: the room categories, and each category's rooms near the asked
// position, nearest first, a page at a time. The rooms are the demo stores' own; each store's room is filed
// under one category here, so the tabs of the discovery screen show different rooms.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServerState.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/location/GeoDistance.h"

namespace devserver {

using platform::Json;

namespace {

constexpr const char* kHotChatWorld = R"json({
  "hotChatTypes": [
    {"id": "1", "name": "美食"},
    {"id": "2", "name": "咖啡"},
    {"id": "3", "name": "运动"}
  ],
  "hotChatRoomTypes": {"g-1001": "2", "g-1002": "1", "g-1003": "3"}
})json";

// The category that lists every room.
constexpr const char* kHotChatAllRooms = "0";
// A page never holds more than this, whatever size is asked for.
constexpr long kHotChatLargestPage = 100;
// Pages past this are as empty as any past the last room; the bound keeps the first index within range.
constexpr long kHotChatLastPage = 1000000;

// A whole number the app sent as text; `fallback` when it is none.
long hotChatNumber(const Json& fields, const char* key, long fallback) {
  const std::string text = fieldText(fields, key);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' ? fallback : value;
}

// "350m" within a kilometre, "1.2km" beyond, as the other store lists show it.
std::string hotChatDistanceText(double metres) {
  char shown[32];
  if (metres < 1000) {
    std::snprintf(shown, sizeof shown, "%ldm", std::lround(metres));
  } else {
    std::snprintf(shown, sizeof shown, "%.1fkm", metres / 1000);
  }
  return shown;
}

std::string hotChatTypeName(const Json& world, const std::string& id) {
  for (const Json& type : world.value("hotChatTypes", Json::array())) {
    if (fieldText(type, "id") == id) return fieldText(type, "name");
  }
  return {};
}

}  // namespace

std::string roomMemberCount(const ServerState& state, const Json& store) {
  if (state.messaging) {
    if (auto room = state.messaging->conversation(fieldText(store, "groupId"))) {
      return std::to_string(room->members.size());
    }
  }
  return fieldText(store, "peopleNum");
}

namespace {

Json hotChatRooms(ServerState& state, const Json& fields) {
  const std::string type = fieldText(fields, "type");
  if (type.empty()) return routerFailure("PARAM_MISSING", "缺少参数type");
  const long pageNo = std::clamp(hotChatNumber(fields, "pageNo", 1), 1L, kHotChatLastPage);
  const long pageSize = std::clamp(hotChatNumber(fields, "pageSize", 20), 1L, kHotChatLargestPage);
  const platform::GeoCoordinate from{std::strtod(fieldText(fields, "latitude").c_str(), nullptr),
                                     std::strtod(fieldText(fields, "longitude").c_str(), nullptr)};
  std::lock_guard lock(state.mutex);
  const Json& world = state.world;
  const Json roomTypes = world.value("hotChatRoomTypes", Json::object());
  std::vector<std::pair<double, Json>> rooms;
  for (const Json& store : world.value("hotChatStores", Json::array())) {
    const std::string group = fieldText(store, "groupId");
    const std::string roomType = fieldText(roomTypes, group.c_str());
    if (type != kHotChatAllRooms && type != roomType) continue;
    const platform::GeoCoordinate at{std::strtod(fieldText(store, "lat").c_str(), nullptr),
                                     std::strtod(fieldText(store, "lon").c_str(), nullptr)};
    const double metres = platform::location::distanceBetween(from, at);
    const Json gifts = store.value("giftType", Json::object());
    const auto coupon = gifts.find("haveCoupon");
    const long haveCoupon = coupon != gifts.end() && coupon->is_number_integer() ? coupon->get<long>() : 0;
    rooms.emplace_back(metres, Json{{"id", fieldText(store, "id")},
                                    {"groupId", group},
                                    {"groupName", fieldText(store, "groupName")},
                                    {"groupLogo", fieldText(store, "groupLogo")},
                                    {"rmacList", fieldText(store, "rmacList")},
                                    {"lon", fieldText(store, "lon")},
                                    {"lat", fieldText(store, "lat")},
                                    {"phone", fieldText(store, "phone")},
                                    {"bussinessId", fieldText(store, "bussinessId")},
                                    {"peopleNum", roomMemberCount(state, store)},
                                    {"distance", hotChatDistanceText(metres)},
                                    {"haveCoupon", std::to_string(haveCoupon)},
                                    {"chatType", roomType},
                                    {"chatTypeName", hotChatTypeName(world, roomType)}});
  }
  std::stable_sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json page = Json::array();
  const auto first = static_cast<size_t>(pageNo - 1) * static_cast<size_t>(pageSize);
  for (size_t i = first; i < rooms.size() && i < first + static_cast<size_t>(pageSize); ++i) {
    page.push_back(std::move(rooms[i].second));
  }
  return routerSuccess({{"count", rooms.size()}, {"pageNo", pageNo}, {"dtoList", std::move(page)}});
}

}  // namespace

void addDemoHotChatTypes(Json& world) {
  const Json hotChats = Json::parse(kHotChatWorld);
  for (const auto& [key, value] : hotChats.items()) world[key] = value;
}

std::optional<Json> answerHotChats(ServerState& state, const std::string& method, const Json& fields) {
  if (method == "tarka.velmo.chat.hot.type.list") {
    std::lock_guard lock(state.mutex);
    return routerSuccess({{"list", state.world["hotChatTypes"]}});
  }
  if (method == "tarka.velmo.chat.hot.list") return hotChatRooms(state, fields);
  return std::nullopt;
}

}  // namespace devserver
