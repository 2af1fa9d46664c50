// The plain configured requests of the development server, answered in the `Code` envelope.
#include <algorithm>
#include <cctype>
#include <string>

#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"

namespace devserver {

using platform::Json;

namespace {

Json envelope(int code, const std::string& message, Json data) {
  return {{"Code", code}, {"Message", message}, {"RequestId", "dev"}, {"Data", std::move(data)}};
}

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

}  // namespace

void addConfiguredRoutes(httplib::Server& server, ServerState& state, const ServerKeys& keys) {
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
    const char* field;
    int change;
  };
  static constexpr Mark kMarks[] = {{"/api/business/praise", "Zan", "Praise", 1},
                                    {"/api/business/praise/cancel", "Zan", "Praise", -1},
                                    {"/api/business/attention", "GuanZhu", "Attention", 1},
                                    {"/api/business/attention/cancel", "GuanZhu", "Attention", -1}};
  for (const Mark& mark : kMarks) {
    server.Post(mark.path, [&state, &keys, mark](const httplib::Request& request, httplib::Response& r) {
      if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
      const auto phone = tokenOwner(state, request);
      if (!phone) return replyJson(r, envelope(401, "请先登录", nullptr));
      const std::string id = requestFields(request).value("BusinessID", "");
      std::lock_guard lock(state.mutex);
      Json* count = countOf(state.world, id, mark.field);
      if (!count) return replyJson(r, envelope(404, "商户不存在", nullptr));
      std::set<std::string>& marked = state.marks[*phone][mark.list];
      const bool changed = mark.change > 0 ? marked.insert(id).second : marked.erase(id) > 0;
      long value = std::strtol(count->get<std::string>().c_str(), nullptr, 10);
      if (changed) value = std::max(0L, value + mark.change);
      *count = std::to_string(value);
      replyJson(r, envelope(200, "成功", {{"num", std::to_string(value)}}));
    });
  }

  server.Get("/api/user/praise-attention", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    const auto phone = tokenOwner(state, request);
    if (!phone) return replyJson(r, envelope(401, "请先登录", nullptr));
    std::lock_guard lock(state.mutex);
    Json info = {{"userid", *phone}, {"integral", "0"}, {"money", "0"}, {"Geili", Json::array()}};
    for (const char* list : {"Zan", "GuanZhu"}) {
      Json ids = Json::array();
      for (const std::string& id : state.marks[*phone][list]) ids.push_back(id);
      info[list] = ids;
    }
    replyJson(r, envelope(200, "成功", info));
  });

  server.Get("/api/business/tickets", [&state, &keys](const httplib::Request& request, httplib::Response& r) {
    if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
    std::lock_guard lock(state.mutex);
    const Json& tickets = state.world["businessTickets"];
    const std::string id = request.get_param_value("BID");
    replyJson(r, envelope(200, "成功", {{"Result", tickets.contains(id) ? tickets[id] : Json::array()}}));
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

}  // namespace devserver
