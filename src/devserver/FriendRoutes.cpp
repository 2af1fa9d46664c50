// The friends of the demo world: users beyond the demo account, which of them are whose friends (with the
// remark the owner gave each), the hot-chat rooms each user collected, and the router methods that answer the
// friend list, the collected rooms, the searches by phone number and by id, a friend request and its answer,
// the deletion of a friend and the match of an address book's numbers. Kept apart from the rest of the world so
// other people added for other purposes do not meet these. The friendships, remarks and open requests people
// make are kept in the data directory ("friends.json"), so the next run's lists show them.
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "devserver/PlaceGrid.h"
#include "devserver/WorldTime.h"
#include "platform/im/ImConversationRecord.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/location/GeoDistance.h"

namespace devserver {

using platform::Json;

namespace {

// Names in Chinese and Latin letters, a remark that files a friend under another letter, and one friend with
// neither nickname nor remark, so the friends list shows its sections, its "#" and its search in `velmo`.
constexpr const char* kFriendsWorld = R"json({
  "friendUsers": [
    {"userId": "u-3001", "phone": "13900000101", "nickName": "李雷", "gender": "1", "area": "深圳 南山",
     "introduction": "周末一起打球", "logo": "{base}/img/user-3001.png", "distance": "0.3km",
     "disUpdateTime": "{made-4m}"},
    {"userId": "u-3002", "phone": "13900000102", "nickName": "韩梅梅", "gender": "0", "area": "深圳 福田",
     "introduction": "爱喝拿铁", "logo": "{base}/img/user-3002.png", "distance": "1.2km",
     "disUpdateTime": "{made-1h25m}"},
    {"userId": "u-3003", "phone": "13900000103", "nickName": "Lucy", "gender": "0", "area": "深圳 南山",
     "introduction": "Hello from Velmo", "logo": "{base}/img/user-3003.png", "distance": "0.8km",
     "disUpdateTime": "{made-2m}"},
    {"userId": "u-3004", "phone": "13900000104", "nickName": "anna", "gender": "0", "area": "深圳 宝安",
     "introduction": "", "logo": "", "distance": "5.6km", "disUpdateTime": "{made-12h40m}"},
    {"userId": "u-3005", "phone": "13900000105", "nickName": "", "gender": "1", "area": "",
     "introduction": "", "logo": "", "distance": "", "disUpdateTime": ""},
    {"userId": "u-3006", "phone": "13900000106", "nickName": "张伟", "gender": "1", "area": "深圳 罗湖",
     "introduction": "健身达人", "logo": "{base}/img/user-3006.png", "distance": "2.4km",
     "disUpdateTime": "{made-2h15m}"},
    {"userId": "u-3007", "phone": "13900000107", "nickName": "王芳", "gender": "0", "area": "深圳 南山",
     "introduction": "新来的邻居", "logo": "{base}/img/user-3007.png", "distance": "0.5km",
     "disUpdateTime": "{made-12m}"},
    {"userId": "u-2002", "phone": "13900000108", "nickName": "Mia", "gender": "0", "area": "深圳 南山",
     "introduction": "拉花爱好者", "logo": "", "distance": "0.1km", "disUpdateTime": "{made-22m}"}
  ],
  "friendLists": {
    "u-1001": [
      {"userId": "u-3001", "remark": ""},
      {"userId": "u-3002", "remark": "梅梅"},
      {"userId": "u-3003", "remark": ""},
      {"userId": "u-3004", "remark": ""},
      {"userId": "u-3005", "remark": ""},
      {"userId": "u-3006", "remark": "Tom"}
    ]
  },
  "collectedGroups": {
    "u-1001": ["g-1001", "g-1002"]
  }
})json";

constexpr const char* kFriendsFile = "friends.json";

Json success(const char* key, Json value) { return routerSuccess({{key, std::move(value)}}); }

const Json* userById(const Json& world, const std::string& userId) {
  for (const auto& user : world["friendUsers"]) {
    if (fieldText(user, "userId") == userId) return &user;
  }
  return nullptr;
}

// The remark the owner gave that user when they are friends; none when they are not.
std::optional<std::string> friendship(const Json& world, const std::optional<std::string>& owner,
                                      const std::string& userId) {
  if (!owner || !world["friendLists"].contains(*owner)) return std::nullopt;
  for (const auto& entry : world["friendLists"][*owner]) {
    if (fieldText(entry, "userId") == userId) return fieldText(entry, "remark");
  }
  return std::nullopt;
}

Json collectedGroups(ServerState& state, const std::string& owner) {
  Json groups = Json::array();
  const Json& world = state.world;
  if (!world["collectedGroups"].contains(owner)) return groups;
  for (const auto& groupId : world["collectedGroups"][owner]) {
    for (const auto& store : world["hotChatStores"]) {
      if (store["groupId"] != groupId) continue;
      groups.push_back({{"groupId", store["groupId"]},
                        {"groupName", store["groupName"]},
                        {"groupLogo", store["groupLogo"]},
                        {"groupMemberCount", roomMemberCount(state, store)}});
    }
  }
  return groups;
}

// A point on the earth as a phone gives it ("longitude" and "latitude" as decimal text); none for anything else, and
// none for 0,0, which a phone that does not know where it is sends.
std::optional<platform::GeoCoordinate> placeOf(const Json& fields) {
  const std::string longitude = fieldText(fields, "longitude");
  const std::string latitude = fieldText(fields, "latitude");
  // Plain decimals only, as the app writes them: no blanks, exponents, hexadecimal, infinities or NaN.
  const auto decimal = [](const std::string& text) {
    return !text.empty() && text.size() <= 32 && text.find_first_not_of("0123456789.-") == std::string::npos;
  };
  if (!decimal(longitude) || !decimal(latitude)) return std::nullopt;
  char* longitudeEnd = nullptr;
  char* latitudeEnd = nullptr;
  const double lng = std::strtod(longitude.c_str(), &longitudeEnd);
  const double lat = std::strtod(latitude.c_str(), &latitudeEnd);
  if (*longitudeEnd != '\0' || *latitudeEnd != '\0' || !(std::fabs(lng) <= 180) || !(std::fabs(lat) <= 90) ||
      (lng == 0 && lat == 0)) {
    return std::nullopt;
  }
  return platform::GeoCoordinate{lat, lng};
}

const Json* accountById(const Json& world, const std::string& userId) {
  for (const auto& account : world["accounts"]) {
    if (fieldText(account, "userId") == userId) return &account;
  }
  return nullptr;
}

// Where each account's phone last said it was, as the point of its kilometre's cell, and when: the searches the app
// sends with the phone's place tell it. The place itself is never kept, so no walk of searches finds more of it
// than its cell. One place an account, so the bound on accounts bounds them; held for the run.
constexpr const char* kAccountPlaces = "accountPlaces";

void notePlace(ServerState& state, const std::optional<std::string>& asker,
               const std::optional<platform::GeoCoordinate>& place) {
  if (!asker || !place || !accountById(state.world, *asker)) return;
  Json& places = state.world[kAccountPlaces];
  if (!places.is_object()) places = Json::object();
  const platform::GeoCoordinate cell = placeCellPoint(*place);
  places[*asker] = {{"latitude", cell.latitude}, {"longitude", cell.longitude}, {"at", phoneTimeNow(state.timeZone)}};
}

// "0.3km", as the demo world's people are placed.
std::string kilometresText(double metres) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1fkm", metres / 1000);
  return shown;
}

// A registered account as the searches answer one of the demo world's people: its avatar and signature, how far
// the cell its phone last gave lies from the asker's cell and when it gave it (none when either place is unknown),
// and whether it is the asker's friend, with the asker's remark.
Json accountAnswer(const Json& world, const Json& account, const std::optional<std::string>& asker,
                   const std::optional<platform::GeoCoordinate>& askerPlace) {
  const std::string id = fieldText(account, "userId");
  const auto remark = friendship(world, asker, id);
  std::string distance;
  std::string seen;
  const auto places = world.find(kAccountPlaces);
  if (places != world.end() && places->is_object()) {
    if (const auto kept = places->find(id); kept != places->end()) {
      seen = fieldText(*kept, "at");
      if (askerPlace) {
        const platform::GeoCoordinate there{kept->value("latitude", 0.0), kept->value("longitude", 0.0)};
        distance = kilometresText(platform::location::distanceBetween(placeCellPoint(*askerPlace), there));
      }
    }
  }
  return {{"id", id},
          {"nickName", fieldText(account, "nickName")},
          {"remark", remark.value_or("")},
          {"logo", fieldText(account, "logo")},
          {"gender", account.value("gender", "1")},
          {"distance", distance},
          {"disUpdateTime", seen},
          {"area", account.value("area", "深圳")},
          {"introduction", fieldText(account, "introduction")},
          {"isFriend", remark ? "1" : "0"}};
}

// One of the demo world's people as the searches answer them, with the asker's remark when they are friends, and
// their distance to a logged-in asker alone.
Json personAnswer(const Json& world, const Json& user, const std::optional<std::string>& asker) {
  const auto remark = friendship(world, asker, fieldText(user, "userId"));
  return {{"id", user["userId"]},
          {"nickName", user["nickName"]},
          {"remark", remark.value_or("")},
          {"logo", user["logo"]},
          {"gender", user["gender"]},
          {"distance", asker ? user["distance"] : Json("")},
          {"disUpdateTime", user["disUpdateTime"]},
          {"area", user["area"]},
          {"introduction", user["introduction"]},
          {"isFriend", remark ? "1" : "0"}};
}

Json friendList(ServerState& state, const std::string& owner) {
  Json list = Json::array();
  const Json& world = state.world;
  if (!world["friendLists"].contains(owner)) return list;
  for (const auto& entry : world["friendLists"][owner]) {
    const std::string id = fieldText(entry, "userId");
    Json profile;
    if (const Json* user = userById(world, id)) {
      profile = *user;
    } else if (const Json* account = accountById(world, id)) {
      // An account as the list holds one of the demo world's people; the list's request says no place, so it
      // comes without a distance.
      profile = accountAnswer(world, *account, owner, std::nullopt);
      profile.erase("id");
      profile.erase("isFriend");
      profile["userId"] = id;
      profile["phone"] = fieldText(*account, "phone");
    } else {
      continue;
    }
    profile["remark"] = fieldText(entry, "remark");
    profile["isDeleted"] = "0";
    list.push_back(std::move(profile));
  }
  return list;
}

// A user found by phone number: one of the demo world's people, or an account registered with the server
// (the asker's own number finds the asker). None found: an empty list, as the real search answers.
Json findByPhone(ServerState& state, const std::optional<std::string>& asker,
                 const std::optional<platform::GeoCoordinate>& askerPlace, const std::string& phone) {
  const Json& world = state.world;
  Json found = Json::array();
  if (phone.empty()) return found;
  for (const auto& user : world["friendUsers"]) {
    if (fieldText(user, "phone") != phone) continue;
    found.push_back(personAnswer(world, user, asker));
    return found;
  }
  for (const auto& account : world["accounts"]) {
    if (fieldText(account, "phone") != phone) continue;
    found.push_back(accountAnswer(world, account, asker, askerPlace));
    return found;
  }
  return found;
}

// The contacts match: of the numbers asked (joined by ";"), those of the demo world's people and of the
// registered accounts, each as the user it belongs to. The list (an address book of thousands, within the form's
// bound) is read where it lies against the numbers the world has, so that the server keeps no more of it than
// those: a list of many short pieces would otherwise cost tens of times its size.

Json matchContacts(ServerState& state, const std::optional<std::string>& asker, const std::string& phoneList) {
  const Json& world = state.world;
  Json found = Json::array();
  std::set<std::string, std::less<>> known;
  for (const char* people : {"friendUsers", "accounts"}) {
    for (const auto& user : world[people]) known.insert(fieldText(user, "phone"));
  }
  std::set<std::string_view, std::less<>> numbers;
  for (size_t start = 0; start <= phoneList.size();) {
    const size_t end = std::min(phoneList.find(';', start), phoneList.size());
    const std::string_view number = std::string_view(phoneList).substr(start, end - start);
    if (!number.empty()) {
      if (const auto kept = known.find(number); kept != known.end()) numbers.insert(*kept);
    }
    start = end + 1;
  }
  for (const auto& user : world["friendUsers"]) {
    const std::string phone = fieldText(user, "phone");
    if (!numbers.contains(phone)) continue;
    found.push_back({{"id", user["userId"]},
                     {"phone", phone},
                     {"logo", user["logo"]},
                     {"nickName", user["nickName"]},
                     {"remark", friendship(world, asker, fieldText(user, "userId")).value_or("")}});
  }
  for (const auto& account : world["accounts"]) {
    const std::string phone = fieldText(account, "phone");
    if (!numbers.contains(phone)) continue;
    found.push_back({{"id", account["userId"]},
                     {"phone", phone},
                     {"logo", fieldText(account, "logo")},
                     {"nickName", account["nickName"]},
                     {"remark", friendship(world, asker, fieldText(account, "userId")).value_or("")}});
  }
  return success("friendInfoByPhoneDtos", std::move(found));
}

// The greeting of a request the app lets a user type is 20 characters, four bytes each at most. It goes out on the
// messaging service and is not kept; the remark is (KeptFields.h).
constexpr size_t kMaxGreetingBytes = 20 * 4;

// One of the demo world's people or a registered account.
bool knownUser(const Json& world, const std::string& id) {
  if (id.empty()) return false;
  if (userById(world, id)) return true;
  for (const auto& account : world["accounts"]) {
    if (fieldText(account, "userId") == id) return true;
  }
  return false;
}

// The open friend requests, each {"from", "to"}: asked and not yet answered.
bool requestOpen(const Json& world, const std::string& from, const std::string& to) {
  const auto requests = world.find("friendRequests");
  if (requests == world.end() || !requests->is_array()) return false;
  return std::any_of(requests->begin(), requests->end(), [&](const Json& request) {
    return fieldText(request, "from") == from && fieldText(request, "to") == to;
  });
}

void openRequest(Json& world, const std::string& from, const std::string& to) {
  if (requestOpen(world, from, to)) return;
  if (!world["friendRequests"].is_array()) world["friendRequests"] = Json::array();
  world["friendRequests"].push_back({{"from", from}, {"to", to}});
}

// Closes the requests between the two, either way.
void closeRequests(Json& world, const std::string& one, const std::string& other) {
  if (!world["friendRequests"].is_array()) return;
  Json kept = Json::array();
  for (const auto& request : world["friendRequests"]) {
    const std::string from = fieldText(request, "from");
    const std::string to = fieldText(request, "to");
    if ((from == one && to == other) || (from == other && to == one)) continue;
    kept.push_back(request);
  }
  world["friendRequests"] = std::move(kept);
}

// The friends' file as it is written now: the friendships and open requests; none, with a console line, when a
// remark is none its reader takes or the file would pass its bound. Call with the state's lock held.
std::optional<std::string> friendsText(ServerState& state) {
  for (const auto& [owner, list] : state.world["friendLists"].items()) {
    for (const auto& entry : list) {
      if (!keptRemark(fieldText(entry, "remark"))) {
        refuseKeptFile(kFriendsFile, "a remark is none its reader takes");
        return std::nullopt;
      }
    }
  }
  if (!state.world["friendRequests"].is_array()) state.world["friendRequests"] = Json::array();
  // Moved into the file's shape and back rather than copied: the text is made under the lock every request takes.
  // Both named once both are there: naming a missing one would move the other.
  Json& lists = state.world["friendLists"];
  Json& requests = state.world["friendRequests"];
  Json kept = Json::object();
  kept["friendLists"] = std::move(lists);
  kept["friendRequests"] = std::move(requests);
  auto text = keptFileText(kFriendsFile, kept);
  lists = std::move(kept["friendLists"]);
  requests = std::move(kept["friendRequests"]);
  if (text) {
    state.friendsFileBytes = text->size();
    state.friendsGrowth = 0;
  }
  return text;
}

// The most one change adds to the friends' file as it is written (a request between two of the longest ids, two
// friendships and the lists they open, a remark at its bound written as escapes are each far less).
constexpr size_t kMostFriendsChangeBytes = 4096;

// Makes a change to the friendships and open requests and keeps it; when the kept file cannot hold what the change
// makes (past its bound), the change is undone and the last good file stays: false. Far from the bound no change
// can pass it, and the file is made by the writer when it comes to write it, once for every change waiting then,
// rather than under the lock for each. Call with the state's lock held.
bool keepFriendsChange(ServerState& state, const std::function<void()>& change) {
  if (state.dataDirectory.empty()) {
    change();
    return true;
  }
  makeDataDirectory(state);
  const auto file = state.dataDirectory / kFriendsFile;
  // Should the disk not take a text holding the change, every change of the file since its last text the disk took
  // is undone at once, back to that text (or, before any in this run, to what the run's first change found): the
  // same undo for each change, with nothing copied for it but once a run.
  if (state.keptFiles.keptText(file)) {
    state.friendsBefore.reset();
  } else if (!state.friendsBefore) {
    state.friendsBefore.emplace(state.world["friendLists"], state.world.value("friendRequests", Json::array()));
  }
  const auto undo = [&state, file] {
    if (const auto kept = state.keptFiles.keptText(file)) {
      if (auto read = platform::parseJson(*kept); read && read->is_object()) {
        state.world["friendLists"] = read->value("friendLists", Json::object());
        state.world["friendRequests"] = read->value("friendRequests", Json::array());
        return;
      }
    }
    if (state.friendsBefore) {
      state.world["friendLists"] = state.friendsBefore->first;
      state.world["friendRequests"] = state.friendsBefore->second;
    }
  };
  if (state.friendsFileBytes &&
      *state.friendsFileBytes + state.friendsGrowth + kMostFriendsChangeBytes <= kMaxKeptFileBytes) {
    change();
    state.friendsGrowth += kMostFriendsChangeBytes;
    // The writer makes it with the state's lock held.
    state.keptFiles.stage(
        file, [&state] { return friendsText(state); }, undo);
    return true;
  }
  Json lists = state.world["friendLists"];
  Json requests = state.world.value("friendRequests", Json::array());
  change();
  if (auto text = friendsText(state)) {
    state.keptFiles.stage(file, std::move(*text), undo);
    return true;
  }
  state.world["friendLists"] = std::move(lists);
  state.world["friendRequests"] = std::move(requests);
  return false;
}

Json updateRemark(ServerState& state, const std::string& owner, const Json& fields) {
  const std::string remark = fieldText(fields, "remark");
  if (!keptRemark(remark)) return routerFailure("PARAM_ERROR", textRefusal(remark, "备注过长"));
  Json& lists = state.world["friendLists"];
  if (lists.contains(owner)) {
    for (auto& entry : lists[owner]) {
      if (fieldText(entry, "userId") != fieldText(fields, "friendId")) continue;
      if (!keepFriendsChange(state, [&entry, &remark] { entry["remark"] = remark; })) return keptWorldFull();
      return success("msg", "备注已修改");
    }
  }
  return routerFailure("NOT_FRIEND", "对方还不是您的好友");
}

// A friend request to a user of the demo world or a registered account, open until that user answers it; the
// greeting goes to that user through the messaging service, from the app, once this answers.
Json addFriend(ServerState& state, const std::string& asker, const Json& fields) {
  const std::string friendId = fieldText(fields, "friendId");
  if (fieldText(fields, "remark").size() > kMaxGreetingBytes) return routerFailure("PARAM_ERROR", "招呼过长");
  if (friendId.empty() || friendId == asker) return routerFailure("PARAM_ERROR", "不能添加自己为好友");
  if (!knownUser(state.world, friendId)) return routerFailure("USER_UNKNOWN", "该用户不存在");
  if (friendship(state.world, asker, friendId)) return routerFailure("ALREADY_FRIEND", "你们已经是好友了");
  if (!keepFriendsChange(state, [&] { openRequest(state.world, asker, friendId); })) return keptWorldFull();
  return success("msg", "好友请求已发送");
}

// A user by id, in the shape of the searches' replies: one of the demo world's people or a registered account.
std::optional<Json> findById(const Json& world, const std::optional<std::string>& asker,
                             const std::optional<platform::GeoCoordinate>& askerPlace, const std::string& id) {
  if (id.empty()) return std::nullopt;
  if (const Json* user = userById(world, id)) return personAnswer(world, *user, asker);
  if (const Json* account = accountById(world, id)) return accountAnswer(world, *account, asker, askerPlace);
  return std::nullopt;
}

}  // namespace

std::string distanceToUser(const Json& world, const std::string& userId, const std::optional<std::string>& asker,
                           const Json& fields) {
  const auto askerPlace = asker ? placeOf(fields) : std::nullopt;
  const auto found = findById(world, asker, askerPlace, userId);
  return found ? fieldText(*found, "distance") : std::string();
}

namespace {

void unfriend(Json& world, const std::string& owner, const std::string& other) {
  if (!world["friendLists"].contains(owner)) return;
  Json& list = world["friendLists"][owner];
  Json kept = Json::array();
  for (const auto& entry : list) {
    if (fieldText(entry, "userId") != other) kept.push_back(entry);
  }
  list = std::move(kept);
}

void befriend(Json& world, const std::string& owner, const std::string& other) {
  if (friendship(world, owner, other)) return;
  world["friendLists"][owner].push_back({{"userId", other}, {"remark", ""}});
}

// The answer to an open request of `requester` to the asker: accepted ("1"), the two are friends; refused ("2"),
// the request is closed.
Json handleRequest(ServerState& state, const std::string& asker, const Json& fields) {
  const std::string requester = fieldText(fields, "friendId");
  const std::string result = fieldText(fields, "handleResult");
  if (!requestOpen(state.world, requester, asker) || friendship(state.world, asker, requester)) {
    return routerFailure("REQUEST_NOT_FOUND", "好友请求不存在");
  }
  if (result != "1" && result != "2") return routerFailure("PARAM_ERROR", "参数错误");
  const bool accepted = result == "1";
  const bool kept = keepFriendsChange(state, [&] {
    if (accepted) {
      befriend(state.world, asker, requester);
      befriend(state.world, requester, asker);
    }
    closeRequests(state.world, asker, requester);
  });
  if (!kept) return keptWorldFull();
  return success("msg", "处理成功");
}

// Every id of someone the world knows: the demo world's people and the accounts.
std::unordered_set<std::string> knownUserIds(const Json& world) {
  std::unordered_set<std::string> known;
  for (const char* people : {"friendUsers", "accounts"}) {
    const auto list = world.find(people);
    if (list == world.end() || !list->is_array()) continue;
    for (const auto& user : *list) {
      if (std::string id = fieldText(user, "userId"); !id.empty()) known.insert(std::move(id));
    }
  }
  return known;
}

// One side of a friendship or request, as a key of a set: the ids known are plain, without a line end.
std::string pairKey(const std::string& one, const std::string& other) { return one + '\n' + other; }

// The kept friend lists of the file, each owner and friend someone the world knows; none when the file holds no
// object of lists. Each owner and friend is looked up, never compared with the ones before it, so a large file
// reads in time that grows with its size.
std::optional<Json> keptFriendLists(const std::unordered_set<std::string>& known, const Json& kept) {
  const auto lists = kept.find("friendLists");
  if (lists == kept.end() || !lists->is_object()) return std::nullopt;
  Json valid = Json::object();
  // The file's owners are each there once (a repeated name is read as one), so each is added without a search.
  auto& owners = valid.get_ref<Json::object_t&>();
  for (const auto& [owner, list] : lists->items()) {
    if (!known.contains(owner) || !list.is_array()) continue;
    Json friends = Json::array();
    std::unordered_set<std::string> seen;
    for (const auto& entry : list) {
      std::string other = fieldText(entry, "userId");
      const std::string remark = fieldText(entry, "remark");
      if (other == owner || !known.contains(other) || !keptRemark(remark)) continue;
      if (!seen.insert(other).second) continue;
      friends.push_back({{"userId", std::move(other)}, {"remark", remark}});
    }
    owners.emplace_back(owner, std::move(friends));
  }
  return valid;
}

// The reply's refusal in its own words; none for a success.
std::optional<std::string> refusalOf(const Json& reply) {
  if (fieldText(reply, "errorCount") == "0") return std::nullopt;
  const Json errors = reply.value("errInfoList", Json::array());
  return errors.empty() ? std::string("参数错误") : fieldText(errors[0], "errorDes");
}

}  // namespace

void addDemoFriends(Json& world) {
  const Json friends = Json::parse(kFriendsWorld);
  for (const auto& [key, value] : friends.items()) world[key] = value;
  world["friendRequests"] = Json::array();
}

void loadSavedFriends(ServerState& state) {
  const auto kept = readKeptFile(state, kFriendsFile);
  if (!kept) return;
  std::lock_guard lock(state.mutex);
  Json& world = state.world;
  const auto known = knownUserIds(world);
  auto lists = keptFriendLists(known, *kept);
  if (!lists) return;
  std::unordered_set<std::string> friendships;
  for (const auto& [owner, list] : lists->items()) {
    for (const auto& entry : list) friendships.insert(pairKey(owner, fieldText(entry, "userId")));
  }
  world["friendLists"] = std::move(*lists);
  Json& open = world["friendRequests"] = Json::array();
  const auto requests = kept->find("friendRequests");
  if (requests == kept->end() || !requests->is_array()) return;
  std::unordered_set<std::string> opened;
  for (const auto& request : *requests) {
    const std::string from = fieldText(request, "from");
    const std::string to = fieldText(request, "to");
    if (from == to || !known.contains(from) || !known.contains(to)) continue;
    std::string key = pairKey(from, to);
    if (friendships.contains(key) || !opened.insert(std::move(key)).second) continue;
    open.push_back({{"from", from}, {"to", to}});
  }
}

void noteFriendRequestSent(ServerState& state, const platform::im::InProcessImService& messaging,
                           const platform::im::ImMessage& sent) {
  const DBMessageModel said = ChatMessageEnvelope::messageWithEnvelope(sent.content);
  if (said.msgType != kMessageTypeFriend || said.friendStatus != kFriendStatusRequest) return;
  if (sent.clientId.empty() || said.senderId != sent.clientId) return;
  std::string other;
  messaging.readConversation(sent.conversationId, [&](const platform::im::ImConversationRecord* chat) {
    if (!chat || chat->members.size() != 2) return;
    const auto type = chat->attributes.find(kConversationAttributeType);
    if (type == chat->attributes.end() || !type->is_number() || type->get<double>() != kConversationTypeSingleChat) {
      return;
    }
    if (chat->members[0] == sent.clientId) other = chat->members[1];
    if (chat->members[1] == sent.clientId) other = chat->members[0];
  });
  if (other.empty()) return;
  const KeptFileWriter::Confirmed written;
  std::lock_guard lock(state.mutex);
  // As the server takes a request asked of it: known users, not friends yet, each request open once.
  if (!knownUser(state.world, sent.clientId)) return;
  addFriend(state, sent.clientId, Json{{"friendId", other}});
}

std::optional<std::string> actOnFriendship(ServerState& state, const std::string& userId, const std::string& otherId,
                                           DevServer::FriendAction action) {
  std::lock_guard lock(state.mutex);
  if (!knownUser(state.world, userId)) return std::string("该用户不存在");
  switch (action) {
    case DevServer::FriendAction::Ask:
      return refusalOf(addFriend(state, userId, Json{{"friendId", otherId}}));
    case DevServer::FriendAction::Accept:
    case DevServer::FriendAction::Refuse: {
      const char* result = action == DevServer::FriendAction::Accept ? "1" : "2";
      return refusalOf(handleRequest(state, userId, Json{{"friendId", otherId}, {"handleResult", result}}));
    }
    case DevServer::FriendAction::End:
      // The demo world lists some friendships on one side only; either side's list makes them friends.
      if (!friendship(state.world, userId, otherId) && !friendship(state.world, otherId, userId)) {
        return std::string("对方还不是您的好友");
      }
      if (!keepFriendsChange(state, [&] {
            unfriend(state.world, userId, otherId);
            unfriend(state.world, otherId, userId);
          })) {
        return refusalOf(keptWorldFull());
      }
      return std::nullopt;
  }
  return std::string("参数错误");
}

std::optional<Json> answerFriends(ServerState& state, const httplib::Request& request, const std::string& method,
                                  const Json& fields) {
  static const std::set<std::string, std::less<>> kMethods = {
      "tarka.velmo.friend.list.get",      "tarka.velmo.group.collect.list",
      "tarka.velmo.friend.find.phone",    "tarka.velmo.friend.remark.update",
      "tarka.velmo.friend.add",           "tarka.velmo.user.find.id",
      "tarka.velmo.friend.delete",        "tarka.velmo.friend.request.handle",
      "tarka.velmo.friend.contacts.match"};
  if (!kMethods.contains(method)) return std::nullopt;
  // Held until the reply is made: the methods read and change the world.
  const Asker asking = askingUser(state, request);
  const std::optional<std::string>& asker = asking.userId;
  // The searches carry the asking phone's place: the asker is found there by others from now on. A client with no
  // login is told no distance (the app always searches with one), so it is measured from no place.
  const auto askerPlace = asker ? placeOf(fields) : std::nullopt;
  if (method == "tarka.velmo.friend.find.phone" || method == "tarka.velmo.user.find.id") {
    notePlace(state, asker, askerPlace);
  }
  if (method == "tarka.velmo.friend.find.phone") {
    return success("friendInfoDtos", findByPhone(state, asker, askerPlace, fieldText(fields, "phone")));
  }
  if (method == "tarka.velmo.friend.contacts.match") return matchContacts(state, asker, fieldText(fields, "phoneList"));
  if (!asker) return routerFailure("TOKEN_INVALID", "请先登录");
  if (method == "tarka.velmo.friend.list.get") return success("userInfoList", friendList(state, *asker));
  if (method == "tarka.velmo.friend.remark.update") return updateRemark(state, *asker, fields);
  if (method == "tarka.velmo.friend.add") return addFriend(state, *asker, fields);
  if (method == "tarka.velmo.user.find.id") {
    auto found = findById(state.world, asker, askerPlace, fieldText(fields, "queryUserId"));
    return found ? success("friendInfoDto", std::move(*found)) : routerFailure("USER_NOT_FOUND", "用户不存在");
  }
  if (method == "tarka.velmo.friend.delete") {
    // Both sides forget the friendship; deleting one that is already gone succeeds, as the other side's phone
    // deletes again when it hears of the removal.
    const std::string other = fieldText(fields, "friendId");
    if (!knownUser(state.world, other)) return routerFailure("USER_NOT_FOUND", "用户不存在");
    const bool kept = keepFriendsChange(state, [&] {
      unfriend(state.world, *asker, other);
      unfriend(state.world, other, *asker);
    });
    if (!kept) return keptWorldFull();
    return success("msg", "删除成功");
  }
  if (method == "tarka.velmo.friend.request.handle") return handleRequest(state, *asker, fields);
  return success("groupDtos", collectedGroups(state, *asker));
}

}  // namespace devserver
