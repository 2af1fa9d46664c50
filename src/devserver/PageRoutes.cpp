// The merchant web site of the development server: the merchant pages the in-app web container shows, with the
// links of the native bridge, and the portal page that shares link to. A page greets the user whose login token
// it was given, as the real site does.
#include <string>

#include "devserver/DemoData.h"
#include "devserver/DevServerState.h"
#include "platform/text/HtmlEscape.h"

namespace devserver {

using platform::Json;

namespace {

void replyPage(httplib::Response& response, const std::string& title, const std::string& body) {
  response.set_content("<html><head><meta charset=\"utf-8\"><title>" + platform::html::escape(title) +
                           "</title></head><body>" + body + "</body></html>",
                       "text/html; charset=utf-8");
}

std::string bridgeLink(const Json& call, const std::string& text) {
  return "<a href='velmo_native_api:" + platform::html::escape(call.dump()) + "'>" + platform::html::escape(text) +
         "</a> ";
}

// The demo merchant's page: its facts and what the page lets the app do.
void merchantPage(ServerState& state, const httplib::Request& request, httplib::Response& response) {
  std::optional<std::string> phone;
  {
    std::lock_guard lock(state.mutex);
    auto owner = state.tokens.find(request.get_param_value("t"));
    if (owner != state.tokens.end()) phone = owner->second;
  }
  Json merchant;
  {
    std::lock_guard lock(state.mutex);
    merchant = state.world["merchant"];
  }
  const std::string name = merchant["BusinessName"].get<std::string>();
  std::string body = "<h1>" + platform::html::escape(name) + "</h1><p>" +
                     platform::html::escape(merchant["Address"].get<std::string>()) + "</p><p>" +
                     platform::html::escape(merchant["BusinessDes"].get<std::string>()) + "</p>";
  body +=
      phone
          ? "<p>" +
                platform::html::escape("欢迎回来，" + phone->substr(0, 3) + "****" + phone->substr(phone->size() - 4)) +
                "</p>"
          : bridgeLink({{"action", "login"}}, "登录");
  body += bridgeLink({{"action", "openMap"}, {"latitude", merchant["Latitude"]}, {"longitude", merchant["Longitude"]}},
                     "地图");
  body += bridgeLink({{"action", "openMyVouchers"}}, "我的礼券");
  body += bridgeLink({{"action", "enterChatRoom"}, {"groupId", merchant["GroupID"]}}, "热聊");
  body += bridgeLink({{"action", "toast"}, {"content", "已收藏" + name}}, "收藏");
  body += "<a href=\"tel:" + platform::html::escape(merchant["Mobile"].get<std::string>()) + "\">电话</a> ";
  body += "<a href=\"/wifi/portal\">免费WiFi</a>";
  replyPage(response, name, body);
}

// The demo world's pictures (logos, avatars): a disc in a colour of the name's own on a dark square, so each
// picture is told apart from the others.
}  // namespace

void addPageRoutes(httplib::Server& server, ServerState& state) {
  server.Get("/Store/Detail2", [&state](const httplib::Request& request, httplib::Response& response) {
    if (request.get_param_value("bid") != DemoData::world()["merchant"]["BusinessID"].get<std::string>()) {
      response.status = 404;
      return;
    }
    merchantPage(state, request, response);
  });
  server.Get(R"(/Store/Detail2/(\d+))", [&state](const httplib::Request& request, httplib::Response& response) {
    if (request.matches[1] != DemoData::world()["merchant"]["BusinessID"].get<std::string>()) {
      response.status = 404;
      return;
    }
    merchantPage(state, request, response);
  });
  // A coupon of any merchant, with its claimed count as it stands and the place it is looked at from.
  server.Get(R"(/Vouchers/Coupon/0/([A-Za-z0-9_-]+))",
             [&state](const httplib::Request& request, httplib::Response& response) {
               Json coupon;
               {
                 std::lock_guard lock(state.mutex);
                 for (const auto& [merchant, tickets] : state.world["businessTickets"].items()) {
                   for (const Json& ticket : tickets) {
                     if (ticket.value("Id", "") == request.matches[1]) coupon = ticket;
                   }
                 }
               }
               if (coupon.is_null()) {
                 response.status = 404;
                 return;
               }
               const std::string title = coupon.value("Title", "");
               std::string body = "<h1>" + platform::html::escape(title) + "</h1><p>" +
                                  platform::html::escape(coupon.value("PickedNum", "0") + "人已领取") + "</p><p>" +
                                  platform::html::escape("有效期至" + coupon.value("ETime", "")) + "</p>";
               const std::string city = request.get_param_value("city");
               if (!city.empty()) body += "<p>" + platform::html::escape("当前城市：" + city) + "</p>";
               body += bridgeLink({{"action", "openMyVouchers"}}, "我的礼券");
               replyPage(response, title, body);
             });
  server.Get("/wifi/portal", [](const httplib::Request&, httplib::Response& response) {
    replyPage(response, "维墨智能免费Wifi", "<h1>维墨智能免费Wifi</h1><p>连上商户的Velmo WiFi，优惠自动送到。</p>");
  });
}

}  // namespace devserver
