// The app server of the development server: the device session under "/app", the nearby, push, points and
// voucher calls, the token login, the IP-city lookup and the page hosts.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/ChanceText.h"
#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptFields.h"
#include "devserver/WorldTime.h"
#include "platform/intl/Utf.h"
#include "platform/location/GeoDistance.h"
#include "platform/text/Base64.h"

namespace devserver {

using platform::Json;

namespace {

std::string text(const Json& fields, const char* key) {
  auto it = fields.find(key);
  if (it == fields.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return "";
}

// "longitude,latitude" as a point; none unless both are numbers on the earth.
std::optional<platform::GeoCoordinate> lngLat(const std::string& geo) {
  const size_t comma = geo.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const std::string lng = geo.substr(0, comma), lat = geo.substr(comma + 1);
  char* lngEnd = nullptr;
  char* latEnd = nullptr;
  const double longitude = std::strtod(lng.c_str(), &lngEnd);
  const double latitude = std::strtod(lat.c_str(), &latEnd);
  if (lng.empty() || lat.empty() || *lngEnd != '\0' || *latEnd != '\0' || !(std::fabs(longitude) <= 180) ||
      !(std::fabs(latitude) <= 90)) {
    return std::nullopt;
  }
  return platform::GeoCoordinate{latitude, longitude};
}

Json refused(int code, const std::string& message) { return {{"error", {{"code", code}, {"message", message}}}}; }

// The entries of one page, as "pageindex" (from 1) and "pagesize" ask for it: the first and how many at most; a
// missing or odd value reads as page 1 and a size of 20. The size is bounded so that no request makes the server
// copy more than a page's worth.
struct PageRange {
  size_t first;
  size_t count;
};
PageRange pageRange(const Json& fields) {
  constexpr long kMaxPageSize = 200;
  // Far past any list's end; it keeps the first entry's place within what a number holds.
  constexpr long kMaxPageIndex = 1000000;
  long index = std::strtol(text(fields, "pageindex").c_str(), nullptr, 10);
  long size = std::strtol(text(fields, "pagesize").c_str(), nullptr, 10);
  index = std::clamp(index, 1L, kMaxPageIndex);
  if (size < 1) size = 20;
  if (size > kMaxPageSize) size = kMaxPageSize;
  return {static_cast<size_t>((index - 1) * size), static_cast<size_t>(size)};
}

// One page of a list.
Json pageOf(const Json& list, const Json& fields) {
  const PageRange range = pageRange(fields);
  Json page = Json::array();
  if (!list.is_array()) return page;
  for (size_t i = range.first; i < list.size() && i < range.first + range.count; ++i) page.push_back(list[i]);
  return page;
}

// The portal fields every device-session call carries.
bool portalFieldsValid(const Json& fields, const ServerKeys& keys) {
  const std::string device = text(fields, "ucode");
  return text(fields, "ukey") == keys.clientKey && text(fields, "key") == platform::base64::encode(keys.clientKey) &&
         !device.empty() && device.size() <= kMaxDeviceIdBytes;
}

// What each way of earning pays: a notice read to its end pays the one 墨币 its page's button says ("墨币+1").
// A voucher of the world as it stands on the phone's `today` ("2026-12-16"): past once today is after its last day.
Json voucherOn(const Json& voucher, const std::string& today) {
  Json shown = voucher;
  if (!shown["vc"].is_object()) shown["vc"] = Json::object();
  shown["vc"]["IsPast"] = fieldText(shown["vc"], "ETime") < today ? "1" : "0";
  return shown;
}

long pointsFor(long type) {
  switch (type) {
    case 2:
      return 1;
    case 3:
      return 10;
    case 6:
      return 20;
    default:
      return 1;
  }
}

using Handler = std::function<void(const Json& fields, const httplib::Request&, httplib::Response&)>;

// A device-session call: the portal fields and the version must be there.
void portal(RouteTable& server, const std::string& path, const ServerKeys& keys, Handler handler) {
  server.Post(path,
              [&keys, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
                const Json fields = requestFields(request);
                if (text(fields, "v").empty() || !portalFieldsValid(fields, keys)) {
                  return replyJson(response, refused(1, "客户端校验失败"));
                }
                handler(fields, request, response);
              });
}

}  // namespace

std::optional<std::string> newSessionToken() { return chanceHex(16); }

void keepSession(ServerState& state, const std::string& token, const std::string& phone, const std::string& equipment) {
  auto& sessions = state.sessionsOf[phone];
  for (; sessions.size() >= kMaxSessionsPerAccount; sessions.pop_front()) {
    state.tokens.erase(sessions.front());
    state.tokenEquipment.erase(sessions.front());
  }
  sessions.push_back(token);
  state.tokens[token] = phone;
  // An id past a device's is none the app sends: the session is kept as one that names no phone.
  if (!equipment.empty() && equipment.size() <= kMaxDeviceIdBytes) state.tokenEquipment[token] = equipment;
}

void addAppServerRoutes(RouteTable& server, ServerState& state, const ServerKeys& keys) {
  auto ok = [](const Json&, const httplib::Request&, httplib::Response& response) {
    replyJson(response, {{"msg", "ok"}});
  };
  portal(server, "/app/register", keys, [&state](const Json& fields, const httplib::Request&, httplib::Response& r) {
    const std::string device = text(fields, "ucode");
    {
      std::lock_guard lock(state.mutex);
      state.registeredDevices.put(device, true);
    }
    replyJson(r, {{"msg", "注册成功"}, {"registrationid", "R-" + device}});
  });
  portal(server, "/app/config", keys, [&state](const Json&, const httplib::Request&, httplib::Response& r) {
    std::lock_guard lock(state.mutex);
    replyJson(r, state.world["config"]);
  });
  portal(server, "/app/ping", keys, ok);
  portal(server, "/app/pushregister", keys, ok);
  portal(server, "/app/categories", keys, ok);
  portal(server, "/app/hotspotlist", keys, ok);
  portal(server, "/app/pcauth", keys, ok);
  portal(server, "/app/prioritylist", keys, [](const Json& fields, const httplib::Request&, httplib::Response& r) {
    Json list = Json::array();
    const Json macs = fields.contains("maclist") ? fields["maclist"] : Json::array();
    for (const auto& mac : macs) {
      if (!mac.is_string()) continue;
      list.push_back({{"mac", mac}, {"type", mac == DemoData::kRouterBssid ? "0" : "1"}, {"onlineUsers", "12"}});
    }
    replyJson(r, {{"maclist", list}, {"msg", "ok"}});
  });
  portal(server, "/app/binding", keys, [&state](const Json& fields, const httplib::Request&, httplib::Response& r) {
    if (text(fields, "rmac") != DemoData::kRouterBssid) return replyJson(r, refused(2, "路由器未登记"));
    {
      std::lock_guard lock(state.mutex);
      if (!state.boundDevices.put(text(fields, "cuuid"), true)) return replyJson(r, refused(3, "设备标识不合法"));
    }
    replyJson(r, refused(0, "绑定成功"));
  });
  // The apps list and the exit share the word "articles"; the apps list adds its query to the path itself.
  server.Post(R"(/app/articles.*)", [](const httplib::Request&, httplib::Response& r) {
    replyJson(r, {{"msg", "ok"}});
  });

  server.Post("/tarka.velmo.user.login", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    const Json fields = requestFields(request);
    if (text(fields, "appKey") != keys.appKey || text(fields, "secretKey") != keys.requestSecret) {
      return replyJson(r, refused(403, "应用校验失败"));
    }
    if (checkPassword(state, text(fields, "phone"), text(fields, "password"), clientOf(state, request))) {
      const auto token = newSessionToken();
      const auto refresh = newSessionToken();
      if (!token || !refresh) return replyJson(r, refused(503, "服务器繁忙，请稍后再试"));
      std::lock_guard lock(state.mutex);
      keepSession(state, *token, text(fields, "phone"), "");
      return replyJson(
          r,
          {{"access_token", *token}, {"expires_in", "604800"}, {"refresh_token", *refresh}, {"token_type", "bearer"}});
    }
    replyJson(r, refused(401, "手机号或密码错误"));
  });

  server.Post("/app/integral", [&state](const httplib::Request& request, httplib::Response& r) {
    auto phone = tokenOwner(state, request);
    if (!phone) return replyJson(r, refused(401, "请先登录"));
    const Json fields = requestFields(request);
    const long type = std::strtol(text(fields, "type").c_str(), nullptr, 10);
    const long value = pointsFor(type);
    // A record keeps the texts the app sends (a message's id and title), within bounds, as they will be answered
    // and kept.
    PointsHistory::Record record;
    record.type = type;
    record.value = value;
    record.related = text(fields, "relatedid");
    record.remark = text(fields, "remark");
    // Dated when it is earned, as the phone's clock showed it then, in the form the points history shows.
    record.created = phoneTimeNow(state.timeZone);
    if (!keptPointsType(record.type) || !keptPointsText(record.related) || !keptPointsText(record.remark)) {
      return replyJson(r, refused(2, "参数错误"));
    }
    // Kept before the answer says it was earned; should the disk not take it, the record and the total are as they
    // were, and the answer says the server could not keep it.
    const Earned earned = earnPoints(state, *phone, std::move(record));
    if (earned.outcome == Earned::Full) return replyJson(r, refused(507, "服务器存储已满"));
    if (earned.outcome == Earned::Unwritten) return refuseUnwritten(request, r);
    replyJson(r, {{"value", std::to_string(earned.value)}, {"totalValue", std::to_string(earned.total)}});
  });
  server.Post(R"(/app/api/integrallist)", [&state](const httplib::Request& request, httplib::Response& r) {
    auto phone = tokenOwner(state, request);
    if (!phone) return replyJson(r, refused(401, "请先登录"));
    const PageRange range = pageRange(requestFields(request));
    std::lock_guard lock(state.mutex);
    // Newest first, as the history screen lists them.
    replyJson(r, {{"list", state.pointsHistory.page(*phone, range.first, range.count)},
                  {"totalCount", std::to_string(state.pointsHistory.count(*phone))}});
  });
  server.Post(R"(/app/api/integralcommoditylist)", [&state](const httplib::Request& request, httplib::Response& r) {
    if (!tokenOwner(state, request)) return replyJson(r, refused(401, "请先登录"));
    std::lock_guard lock(state.mutex);
    replyJson(r, {{"scorecommoditylist", state.world["commodities"]}});
  });
  server.Post("/app/statuses/home_timeline", [&state](const httplib::Request& request, httplib::Response& r) {
    const Json fields = requestFields(request);
    const long since = std::strtol(text(fields, "since_id").c_str(), nullptr, 10);
    Json newer = Json::array();
    std::lock_guard lock(state.mutex);
    for (const auto& message : state.world["pushMessages"]) {
      if (std::strtol(message["mid"].get<std::string>().c_str(), nullptr, 10) > since) newer.push_back(message);
    }
    replyJson(r, {{"Data", newer}});
  });
  server.Post("/app/place/nearby_timeline", [](const httplib::Request&, httplib::Response& r) {
    replyJson(r, {{"msg", "ok"}});
  });
  auto nearby = [&server, &state, &keys](const std::string& path, const char* member, const char* listKey) {
    server.Post(path, [&state, &keys, member, listKey](const httplib::Request& request, httplib::Response& r) {
      if (!portalFieldsValid(requestFields(request), keys)) return replyJson(r, refused(1, "客户端校验失败"));
      std::lock_guard lock(state.mutex);
      const Json& items = state.world[member];
      if (!listKey) return replyJson(r, items);
      replyJson(r, {{listKey, items}, {"totalCount", std::to_string(items.size())}});
    });
  };
  nearby("/api/category/home", "homeCategories", "data");
  nearby("/api/category/brand", "brands", "data");
  nearby("/api/category/config", "filters", nullptr);
  // The store list. An area ("district") takes the place of the distance: the area's stores wherever they are;
  // otherwise the stores within "range" metres of "geo" (longitude first), and without a readable point every
  // store. An unreadable range is the app's own default of 10 km. "ctype" other than "0" keeps one category (a page
  // asked without it is the food list, below); "sortby" "popular" puts the best-rated first, anything else the nearest;
  // "search" keeps the stores whose name holds the text. With "page_index" the reply is that page of kStorePageSize
  // stores (an unreadable index is page 1), without it the whole list, as the map asks for it; "totalCount" counts
  // every store that matched.
  server.Post("/api/storelist", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    constexpr long kStorePageSize = 3;
    constexpr const char* kFoodCategory = "1";
    constexpr long kLastPage = 1000;
    const Json fields = requestFields(request);
    if (!portalFieldsValid(fields, keys)) return replyJson(r, refused(1, "客户端校验失败"));
    const auto around = lngLat(text(fields, "geo"));
    char* end = nullptr;
    const std::string rangeText = text(fields, "range");
    double range = std::strtod(rangeText.c_str(), &end);
    if (rangeText.empty() || *end != '\0' || !std::isfinite(range) || range <= 0) range = 10000;
    const std::string district = text(fields, "district");
    // The category merchant list behind the home's "美食" tile asks for its pages with neither a category nor a
    // search, so at this server such a page is the food tile's list and keeps the food stores. The map asks
    // without pages and the search with its text: both keep every category.
    const bool foodTilesList = !fields.contains("ctype") && !fields.contains("search") && fields.contains("page_index");
    const std::string category = foodTilesList ? std::string(kFoodCategory) : text(fields, "ctype");
    const std::string search = text(fields, "search");
    const bool popular = text(fields, "sortby") == "popular";
    struct Found {
      double metres;
      long stars;
      Json store;
    };
    std::vector<Found> found;
    {
      std::lock_guard lock(state.mutex);
      for (const Json& store : state.world["nearbyMerchants"]) {
        if (!category.empty() && category != "0" && store.value("ctype", "") != category) continue;
        if (!search.empty() && store.value("sname", "").find(search) == std::string::npos) continue;
        const auto at = lngLat(store.value("geo", ""));
        const double metres = around && at ? platform::location::distanceBetween(*around, *at) : 0;
        if (!district.empty()) {
          if (store.value("district", "") != district) continue;
        } else if (around && (!at || metres > range)) {
          continue;
        }
        found.push_back({metres, std::strtol(store.value("servicestar", "0").c_str(), nullptr, 10), store});
      }
    }
    std::stable_sort(found.begin(), found.end(), [popular](const Found& a, const Found& b) {
      return popular ? a.stars > b.stars : a.metres < b.metres;
    });
    size_t first = 0;
    size_t last = found.size();
    if (fields.contains("page_index")) {
      long page = std::strtol(text(fields, "page_index").c_str(), nullptr, 10);
      if (page < 1 || page > kLastPage) page = 1;
      first = std::min(found.size(), static_cast<size_t>((page - 1) * kStorePageSize));
      last = std::min(found.size(), first + static_cast<size_t>(kStorePageSize));
    }
    Json list = Json::array();
    for (size_t i = first; i < last; ++i) list.push_back(std::move(found[i].store));
    replyJson(r, {{"data", std::move(list)}, {"totalCount", std::to_string(found.size())}});
  });

  server.Post(R"(/vouchers/(\d+))", [&state](const httplib::Request& request, httplib::Response& r) {
    if (!tokenOwner(state, request)) return replyJson(r, refused(401, "请先登录"));
    const bool past = request.matches[1] == "1";
    // A voucher is past once the phone's today is after its last day.
    const std::string today = phoneDay(platform::currentWallTime(), 0, state.timeZone);
    Json list = Json::array();
    std::lock_guard lock(state.mutex);
    for (const auto& voucher : state.world["vouchers"]) {
      Json shown = voucherOn(voucher, today);
      if ((shown["vc"]["IsPast"] == "1") == past) list.push_back(std::move(shown));
    }
    replyJson(r, {{"data", pageOf(list, requestFields(request))}, {"totalcount", std::to_string(list.size())}});
  });
  server.Post("/vouchers/using", [&state](const httplib::Request& request, httplib::Response& r) {
    if (!tokenOwner(state, request)) return replyJson(r, refused(401, "请先登录"));
    const Json fields = requestFields(request);
    std::lock_guard lock(state.mutex);
    for (auto& voucher : state.world["vouchers"]) {
      if (voucher["Id"] == text(fields, "vid")) {
        voucher["CStatus"] = "1";
        const std::string today = phoneDay(platform::currentWallTime(), 0, state.timeZone);
        return replyJson(r, {{"data", Json::array({voucherOn(voucher, today)})}, {"totalcount", "1"}});
      }
    }
    replyJson(r, refused(404, "优惠券不存在"));
  });

  server.Get("/service/getIpInfo.php", [](const httplib::Request& request, httplib::Response& r) {
    if (request.get_param_value("ip") != "myip") return replyJson(r, {{"code", 1}, {"data", "invalid ip"}});
    replyJson(r, {{"code", 0}, {"data", {{"city", DemoData::kCity}, {"ip", "127.0.0.1"}}}});
  });
  server.Get("/app/bindingcheck",
             [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain; charset=utf-8"); });
  server.Get(R"(/msg/(details|shared)/(\d+))", [&state](const httplib::Request& request, httplib::Response& r) {
    std::lock_guard lock(state.mutex);
    for (const auto& message : state.world["pushMessages"]) {
      if (message["mid"] != request.matches[2].str()) continue;
      // The app's own page of a message speaks to the app through its links: the read-for-points countdown
      // for a reader who is logged in, the login for one who is not, the share icon and the merchant's map.
      std::string links;
      if (request.matches[1].str() == "details") {
        const bool known = state.tokens.count(request.get_param_value("t")) > 0;
        links = known ? "<a href=\"velmo:counter\">阅读领墨币</a>" : "<a href=\"velmo:login\">登录领墨币</a>";
        links += " <a href=\"velmo:nocounter\">分享</a>";
        if (!message.value("geo", "").empty())
          links += " <a href=\"geo:" + message.value("geo", "") + "\">商户位置</a>";
      }
      r.set_content("<html><head><meta charset=\"utf-8\"><title>" + message["title"].get<std::string>() +
                        "</title></head><body><h1>" + message["title"].get<std::string>() + "</h1><p>" +
                        message["text"].get<std::string>() + "</p>" + links + "</body></html>",
                    "text/html; charset=utf-8");
      return;
    }
    r.status = 404;
  });
}

}  // namespace devserver
