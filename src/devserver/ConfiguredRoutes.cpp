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

  // Recommend and follow: each changes the merchant's count by one and answers the new count.
  struct Mark {
    const char* path;
    const char* field;
    int change;
  };
  static constexpr Mark kMarks[] = {{"/api/business/praise", "Praise", 1},
                                    {"/api/business/praise/cancel", "Praise", -1},
                                    {"/api/business/attention", "Attention", 1},
                                    {"/api/business/attention/cancel", "Attention", -1}};
  for (const Mark& mark : kMarks) {
    server.Post(mark.path, [&state, &keys, mark](const httplib::Request& request, httplib::Response& r) {
      if (!fromTheApp(request, keys)) return replyJson(r, envelope(403, "非法客户端", nullptr));
      if (!tokenOwner(state, request)) return replyJson(r, envelope(401, "请先登录", nullptr));
      const Json fields = requestFields(request);
      std::lock_guard lock(state.mutex);
      Json& merchant = state.world["merchant"];
      if (fields.value("BusinessID", "") != merchant["BusinessID"]) {
        return replyJson(r, envelope(404, "商户不存在", nullptr));
      }
      const long count =
          std::max(0L, std::strtol(merchant[mark.field].get<std::string>().c_str(), nullptr, 10) + mark.change);
      merchant[mark.field] = std::to_string(count);
      replyJson(r, envelope(200, "成功", {{"num", std::to_string(count)}}));
    });
  }
}

}  // namespace devserver
