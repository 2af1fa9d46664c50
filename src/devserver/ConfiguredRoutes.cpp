// The plain configured requests of the development server, answered in the `Code` envelope. The merchants each
// account recommends and follows are kept in the data directory ("marks.json"), so the next run's lists have them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"

namespace devserver {

using platform::Json;

Json envelope(int code, const std::string& message, Json data) {
  return {{"Code", code}, {"Message", message}, {"RequestId", "dev"}, {"Data", std::move(data)}};
}

namespace {

std::string lowerHexDigits(std::string text) {
  std::string out;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Configured requests name the app's key in "ClientId"; a request without it is refused as the servers do.
bool fromTheApp(const httplib::Request& request, const ServerKeys& keys) {
  return request.get_header_value("ClientId") == keys.appKey;
}

// The count field of a merchant: the router's merchant ("Praise", "Attention") or a store's merchant record
// ("praise", "attention"); null for an unknown id.
Json* countOf(Json& world, const std::string& id, const char* field) {
  if (id.empty()) return nullptr;
  if (world["merchant"]["BusinessID"] == id) return &world["merchant"][field];
  for (Json& store : world["hotChatStores"]) {
    Json& merchant = store["businessModel"];
    if (merchant.value("businessID", "") != id) continue;
    std::string lower = field;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    if (!merchant.contains(lower)) merchant[lower] = "0";
    return &merchant[lower];
  }
  return nullptr;
}

// A decimal number of a request field; none when the field is missing, not a number or not finite.
std::optional<double> numberField(const Json& fields, const char* name) {
  const std::string text = fields.value(name, "");
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A whole number of a request field, within [low, high]; the fallback when missing or out of range.
long integerField(const Json& fields, const char* name, long low, long high, long fallback) {
  const auto value = numberField(fields, name);
  if (!value || *value < static_cast<double>(low) || *value > static_cast<double>(high)) return fallback;
  return static_cast<long>(*value);
}

// Kilometres between two places on the earth's surface.
double kilometresBetween(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
  constexpr double kEarthRadiusKm = 6371.0;
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  const double dLat = (latitudeB - latitudeA) * kRadians;
  const double dLng = (longitudeB - longitudeA) * kRadians;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(latitudeA * kRadians) *
                                                                 std::cos(latitudeB * kRadians) * std::sin(dLng / 2) *
                                                                 std::sin(dLng / 2);
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

// The nearby tickets: every coupon of the nearby stores, with the store's name, logo and category and its
// distance from the asker.
Json nearTickets(const Json& world, const Json& fields) {
  // Before its first fix the app sends 0,0: the demo device is then where the router's merchant is, as it is
  // when the request names no usable position (one off the earth included).
  auto latitude = numberField(fields, "Latitude");
  auto longitude = numberField(fields, "Longitude");
  if (!latitude || !longitude || (*latitude == 0 && *longitude == 0) || std::fabs(*latitude) > 90 ||
      std::fabs(*longitude) > 180) {
    latitude = std::strtod(world["merchant"].value("Latitude", "0").c_str(), nullptr);
    longitude = std::strtod(world["merchant"].value("Longitude", "0").c_str(), nullptr);
  }
  const long category = integerField(fields, "BusinessCategory", -1, 1000000, -1);
  const long orderField = integerField(fields, "OrderField", 1, 2, 1);
  const long pageIndex = integerField(fields, "PageIndex", 1, 1000, 1);
  const long pageSize = integerField(fields, "PageSize", 1, 50, 10);

  struct Row {
    double distance;
    long picked;
    Json ticket;
  };
  std::vector<Row> rows;
  for (const Json& store : world["nearbyMerchants"]) {
    const std::string id = store.value("sid", "");
    if (!world["businessTickets"].contains(id)) continue;
    const std::string code = store.value("ctype", "0");
    if (category > 0 && std::to_string(category) != code) continue;
    const std::string geo = store.value("geo", "");
    const size_t comma = geo.find(',');
    const double storeLongitude = std::strtod(geo.substr(0, comma).c_str(), nullptr);
    const double storeLatitude = comma == std::string::npos ? 0 : std::strtod(geo.substr(comma + 1).c_str(), nullptr);
    const double distance = kilometresBetween(*latitude, *longitude, storeLatitude, storeLongitude);
    char distanceText[32];
    std::snprintf(distanceText, sizeof distanceText, "%.3f", distance);
    for (const Json& coupon : world["businessTickets"][id]) {
      const std::string ticketId = coupon.value("Id", "");
      Json ticket = {{"Id", ticketId},
                     {"BID", id},
                     {"BName", store.value("sname", "")},
                     {"LogUrl", store.value("logo", "")},
                     {"Title", coupon.value("Title", "")},
                     {"Distance", distanceText},
                     {"BusinessCategory", code},
                     {"BusinessCategoryName", store.value("categlory", "")},
                     {"PickedNum", coupon.value("PickedNum", "0")},
                     {"H5Url", world.value("site", "") + "/Vouchers/Coupon/0/" + ticketId}};
      rows.push_back({distance, std::strtol(coupon.value("PickedNum", "0").c_str(), nullptr, 10), std::move(ticket)});
    }
  }
  // Nearest first, or most claimed first; ties keep the stores' order.
  std::stable_sort(rows.begin(), rows.end(), [orderField](const Row& a, const Row& b) {
    return orderField == 2 ? a.picked > b.picked : a.distance < b.distance;
  });
  Json page = Json::array();
  const size_t first = static_cast<size_t>((pageIndex - 1) * pageSize);
  for (size_t i = first; i < rows.size() && i < first + static_cast<size_t>(pageSize); ++i) {
    page.push_back(std::move(rows[i].ticket));
  }
  return page;
}

// The stores of the nearby stores list: "ctype" other than "0" keeps one category, "brandid" one chain brand's
// stores, "search" the stores whose name holds the text; an area ("district") takes the place of the distance,
// otherwise the stores within "range" metres of "geo" (longitude first; without a usable point the device is
// at the router's merchant, and an unreadable or non-positive range is the list's first 1000 m). "sortby"
// "popular" puts the best-rated first, anything else the nearest. Pages of kStoresPerPage by "page_index";
// "Distance" is not read. Each store carries its distance in metres, its recommendations, its coupon count and
// its offer marks.
Json nearStores(const Json& world, const Json& fields) {
  constexpr long kStoresPerPage = 20;
  auto latitude = std::optional<double>();
  auto longitude = std::optional<double>();
  const std::string geo = fields.value("geo", "");
  if (const size_t comma = geo.find(','); comma != std::string::npos) {
    const Json point = {{"lng", geo.substr(0, comma)}, {"lat", geo.substr(comma + 1)}};
    longitude = numberField(point, "lng");
    latitude = numberField(point, "lat");
  }
  if (!latitude || !longitude || (*latitude == 0 && *longitude == 0) || std::fabs(*latitude) > 90 ||
      std::fabs(*longitude) > 180) {
    latitude = std::strtod(world["merchant"].value("Latitude", "0").c_str(), nullptr);
    longitude = std::strtod(world["merchant"].value("Longitude", "0").c_str(), nullptr);
  }
  const long range = integerField(fields, "range", 1, 100000000, 1000);
  const long pageIndex = integerField(fields, "page_index", 1, 1000, 1);
  const std::string category = fields.value("ctype", "");
  const std::string district = fields.value("district", "");
  const std::string search = fields.value("search", "");
  const bool popular = fields.value("sortby", "") == "popular";
  std::optional<std::set<std::string>> brandStores;
  if (const std::string brand = fields.value("brandid", ""); !brand.empty()) {
    brandStores.emplace();
    const Json& members = world["brandStores"];
    if (members.is_object() && members.contains(brand) && members[brand].is_array()) {
      for (const Json& store : members[brand]) {
        if (store.is_string()) brandStores->insert(store.get<std::string>());
      }
    }
  }

  struct Row {
    double metres;
    long stars;
    Json store;
  };
  std::vector<Row> rows;
  for (const Json& store : world["nearbyMerchants"]) {
    const std::string id = store.value("sid", "");
    if (!category.empty() && category != "0" && store.value("ctype", "") != category) continue;
    if (brandStores && !brandStores->count(id)) continue;
    if (!search.empty() && store.value("sname", "").find(search) == std::string::npos) continue;
    const std::string at = store.value("geo", "");
    const size_t comma = at.find(',');
    const double storeLongitude = std::strtod(at.substr(0, comma).c_str(), nullptr);
    const double storeLatitude = comma == std::string::npos ? 0 : std::strtod(at.substr(comma + 1).c_str(), nullptr);
    const double metres = kilometresBetween(*latitude, *longitude, storeLatitude, storeLongitude) * 1000;
    if (!district.empty()) {
      if (store.value("district", "") != district) continue;
    } else if (metres > static_cast<double>(range)) {
      continue;
    }
    const Json& tickets = world["businessTickets"].contains(id) ? world["businessTickets"][id] : Json::array();
    const Json marks = world["storeMarks"].value(id, Json::object());
    Json row = {{"sid", id},
                {"sname", store.value("sname", "")},
                {"businessCircle", store.value("businessCircle", "")},
                {"logo", store.value("logo", "")},
                {"promotion", std::to_string(tickets.size())},
                {"servicestar", store.value("servicestar", "0")},
                {"categlory", store.value("categlory", "")},
                {"geo", at},
                {"valuation", store.value("valuation", "")},
                {"target", store.value("target", "")},
                {"distance", metres},
                {"recommend", marks.value("recommend", 0)},
                {"haveGif", marks.value("haveGif", 0)},
                {"haveDis", marks.value("haveDis", 0)},
                {"haveCoupon", tickets.empty() ? 0 : 1}};
    rows.push_back({metres, std::strtol(store.value("servicestar", "0").c_str(), nullptr, 10), std::move(row)});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [popular](const Row& a, const Row& b) { return popular ? a.stars > b.stars : a.metres < b.metres; });
  Json page = Json::array();
  const size_t first = static_cast<size_t>((pageIndex - 1) * kStoresPerPage);
  for (size_t i = first; i < rows.size() && i < first + static_cast<size_t>(kStoresPerPage); ++i) {
    page.push_back(std::move(rows[i].store));
  }
  return page;
}

// A followed merchant as the followed-merchants list shows it, from the router's merchant or a store's merchant
// record and the demo world's trade and rating; null for an unknown id.
Json followedMerchant(const ServerState& state, const std::string& id) {
  const Json& world = state.world;
  const Json facts = world["merchantFacts"].value(id, Json::object());
  auto hotChat = [&state, &world](const std::string& merchantId) {
    for (const Json& store : world["hotChatStores"]) {
      if (store.value("bussinessId", "") == merchantId) return roomMemberCount(state, store);
    }
    return std::string("0");
  };
  const Json& merchant = world["merchant"];
  if (merchant.value("BusinessID", "") == id) {
    return {{"BusinessID", id},
            {"BusinessName", merchant.value("BusinessName", "")},
            {"Longitude", merchant.value("Longitude", "")},
            {"Latitude", merchant.value("Latitude", "")},
            {"Address", merchant.value("Address", "")},
            {"LogoUrl", merchant.value("LogoUrl", "")},
            {"FavCount", merchant.value("Attention", "0")},
            {"StoreStar", facts.value("StoreStar", "")},
            {"HotChatNum", hotChat(id)},
            {"TradeTypeName", facts.value("TradeTypeName", "")},
            {"Recommend", merchant.value("Praise", "0")}};
  }
  for (const Json& store : world["hotChatStores"]) {
    const Json& record = store["businessModel"];
    if (record.value("businessID", "") != id) continue;
    return {{"BusinessID", id},
            {"BusinessName", record.value("BusinessName", "")},
            {"Longitude", store.value("lon", "")},
            {"Latitude", store.value("lat", "")},
            {"Address", record.value("address", "")},
            {"LogoUrl", record.value("logoUrl", "")},
            {"FavCount", record.value("attention", "0")},
            {"StoreStar", facts.value("StoreStar", "")},
            {"HotChatNum", roomMemberCount(state, store)},
            {"TradeTypeName", facts.value("TradeTypeName", "")},
            {"Recommend", record.value("praise", "0")}};
  }
  return nullptr;
}

constexpr const char* kMarksFile = "marks.json";
// The two marks a user gives a merchant: the list each is kept in, and the merchant's count it adds to.
struct MarkList {
  const char* list;
  const char* field;
};
constexpr MarkList kMarkLists[] = {{"Zan", "Praise"}, {"GuanZhu", "Attention"}};

}  // namespace

void saveMarks(ServerState& state, KeptFileWriter::Undo undo) {
  Json kept = Json::object();
  for (const auto& [phone, lists] : state.marks) {
    Json entry = Json::object();
    for (const auto& [list, field] : kMarkLists) {
      const auto ids = lists.find(list);
      entry[list] = ids == lists.end() ? Json::array() : Json(ids->second);
    }
    kept[phone] = std::move(entry);
  }
  writeKeptFile(state, kMarksFile, kept, std::move(undo));
}

std::optional<long> changeMark(ServerState& state, const std::string& phone, const std::string& id,
                               std::string_view list, bool set) {
  const auto kind = std::find_if(std::begin(kMarkLists), std::end(kMarkLists),
                                 [&](const MarkList& mark) { return mark.list == list; });
  if (kind == std::end(kMarkLists)) return std::nullopt;
  Json* count = countOf(state.world, id, kind->field);
  if (!count) return std::nullopt;
  std::set<std::string>& marked = state.marks[phone][kind->list];
  const bool changed = set ? marked.insert(id).second : marked.erase(id) > 0;
  const std::string before = count->get<std::string>();
  long value = std::strtol(before.c_str(), nullptr, 10);
  if (changed) value = std::max(0L, value + (set ? 1 : -1));
  *count = std::to_string(value);
  if (changed) {
    // Should the disk not take it, the mark and the count are as they were.
    saveMarks(state, [&state, phone, id, kind, set, before] {
      std::set<std::string>& marks = state.marks[phone][kind->list];
      if (set) {
        marks.erase(id);
      } else {
        marks.insert(id);
      }
      if (Json* kept = countOf(state.world, id, kind->field)) *kept = before;
    });
  }
  return value;
}

void addConfiguredRoutes(RouteTable& server, ServerState& state, const ServerKeys& keys) {
  server.Get("/api/business/info", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const std::string router = lowerHexDigits(request.get_param_value("RMac"));
    if (router.empty() || router != lowerHexDigits(DemoData::kRouterBssid)) {
      return replyJson(r, envelope(404, "该路由器没有绑定商户", nullptr));
    }
    std::lock_guard lock(state.mutex);
    replyJson(r, envelope(200, "成功", state.world["merchant"]));
  });

  // Recommend and follow, for the router's merchant and for the stores: each changes the merchant's count by one
  // when the user's own mark changes, and answers the count.
  struct Mark {
    const char* path;
    const char* list;
    bool set;
  };
  static constexpr Mark kMarks[] = {{"/api/business/praise", "Zan", true},
                                    {"/api/business/praise/cancel", "Zan", false},
                                    {"/api/business/attention", "GuanZhu", true},
                                    {"/api/business/attention/cancel", "GuanZhu", false}};
  for (const Mark& mark : kMarks) {
    server.Post(mark.path, [&state, &keys, mark](const httplib::Request& request, httplib::Response& r) {
      if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
      const auto phone = tokenOwner(state, request);
      if (!phone) return replyJson(r, envelope(401, "请先登录", nullptr));
      const std::string id = requestFields(request).value("BusinessID", "");
      std::lock_guard lock(state.mutex);
      const auto value = changeMark(state, *phone, id, mark.list, mark.set);
      if (!value) return replyJson(r, envelope(404, "商户不存在", nullptr));
      replyJson(r, envelope(200, "成功", {{"num", std::to_string(*value)}}));
    });
  }

  server.Get("/api/user/praise-attention", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const auto phone = tokenOwner(state, request);
    if (!phone) return replyJson(r, envelope(401, "请先登录", nullptr));
    std::lock_guard lock(state.mutex);
    auto points = state.points.find(*phone);
    Json info = {{"userid", *phone},
                 {"integral", std::to_string(points == state.points.end() ? 0 : points->second)},
                 {"money", "0"},
                 {"Geili", Json::array()}};
    for (const char* list : {"Zan", "GuanZhu"}) {
      Json ids = Json::array();
      for (const std::string& id : state.marks[*phone][list]) ids.push_back(id);
      info[list] = ids;
    }
    replyJson(r, envelope(200, "成功", info));
  });

  // The merchants the user follows, by their id in the order asked for, one page of them; a page size of 0 gives
  // an empty page with the count, and no size makes the server copy more than a bounded page.
  server.Get("/api/user/attention-business", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const auto phone = tokenOwner(state, request);
    if (!phone) return replyJson(r, envelope(401, "请先登录", nullptr));
    const Json fields = requestFields(request);
    const long pageIndex = integerField(fields, "pageindex", 1, 1000000, 1);
    const long pageSize = integerField(fields, "pagesize", 0, 200, 10);
    const bool ascending = integerField(fields, "isAsc", 0, 1, 1) == 1;
    std::lock_guard lock(state.mutex);
    std::vector<Json> followed;
    for (const std::string& id : state.marks[*phone]["GuanZhu"]) {
      Json merchant = followedMerchant(state, id);
      if (!merchant.is_null()) followed.push_back(std::move(merchant));
    }
    // Ids are compared as numbers where both are, as the service's id column is numeric.
    std::stable_sort(followed.begin(), followed.end(), [ascending](const Json& a, const Json& b) {
      const std::string x = a["BusinessID"].get<std::string>();
      const std::string y = b["BusinessID"].get<std::string>();
      const bool less = x.size() != y.size() ? x.size() < y.size() : x < y;
      const bool greater = x.size() != y.size() ? x.size() > y.size() : x > y;
      return ascending ? less : greater;
    });
    Json page = Json::array();
    const auto first = static_cast<size_t>(pageIndex - 1) * static_cast<size_t>(pageSize);
    for (size_t i = first; i < followed.size() && i < first + static_cast<size_t>(pageSize); ++i) {
      page.push_back(followed[i]);
    }
    replyJson(r, envelope(200, "成功", {{"totalCount", followed.size()}, {"Result", page}}));
  });

  server.Get("/api/business/tickets", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    std::lock_guard lock(state.mutex);
    const Json& tickets = state.world["businessTickets"];
    const std::string id = request.get_param_value("BID");
    replyJson(r, envelope(200, "成功", {{"Result", tickets.contains(id) ? tickets[id] : Json::array()}}));
  });

  server.Get("/api/ticket/near", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const Json fields = requestFields(request);
    std::lock_guard lock(state.mutex);
    replyJson(r, envelope(200, "成功", {{"Result", nearTickets(state.world, fields)}}));
  });

  // The filters of the nearby lists: distances, sort orders and store categories.
  server.Get("/api/store/config", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    std::lock_guard lock(state.mutex);
    const Json& world = state.world;
    replyJson(r, envelope(200, "成功",
                          {{"Total_page", 1},
                           {"Result",
                            {{"nears", world["filters"]["nears"]},
                             {"sorts", world["filters"]["sorts"]},
                             {"category", world["storeCategories"]}}}}));
  });

  server.Get("/api/store/list", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const Json fields = requestFields(request);
    std::lock_guard lock(state.mutex);
    replyJson(r, envelope(200, "成功", {{"Result", nearStores(state.world, fields)}}));
  });

  // A claim takes one of each of the merchant's coupons, once per user.
  server.Post("/api/ticket/request", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const auto phone = tokenOwner(state, request);
    if (!phone) return replyJson(r, envelope(401, "请先登录", nullptr));
    const std::string id = requestFields(request).value("bid", "");
    std::lock_guard lock(state.mutex);
    Json& tickets = state.world["businessTickets"];
    if (!tickets.contains(id) || tickets[id].empty()) return replyJson(r, envelope(404, "该商户暂无礼券", nullptr));
    if (!state.claims[*phone].insert(id).second) return replyJson(r, envelope(409, "您已领取过该商户的礼券", nullptr));
    for (Json& ticket : tickets[id]) {
      ticket["PickedNum"] =
          std::to_string(std::strtol(ticket["PickedNum"].get<std::string>().c_str(), nullptr, 10) + 1);
    }
    replyJson(r, envelope(200, "领取成功", nullptr));
  });
}

void loadSavedMarks(ServerState& state) {
  const auto kept = readKeptFile(state, kMarksFile);
  if (!kept) return;
  std::lock_guard lock(state.mutex);
  std::set<std::string, std::less<>> phones;
  for (const auto& account : state.world["accounts"]) phones.insert(fieldText(account, "phone"));
  for (const auto& [phone, lists] : kept->items()) {
    // An account's marks of a merchant the world has, each once: a hand-edited file adds nothing else.
    if (!phones.contains(phone) || !lists.is_object()) continue;
    for (const auto& [list, field] : kMarkLists) {
      const auto ids = lists.find(list);
      if (ids == lists.end() || !ids->is_array()) continue;
      for (const auto& id : *ids) {
        if (!id.is_string()) continue;
        Json* count = countOf(state.world, id.get<std::string>(), field);
        if (!count || !state.marks[phone][list].insert(id.get<std::string>()).second) continue;
        // The count the mark added when it was made.
        *count = std::to_string(std::strtol(count->get<std::string>().c_str(), nullptr, 10) + 1);
      }
    }
  }
}

}  // namespace devserver
