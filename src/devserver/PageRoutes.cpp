// The merchant web site of the development server: the merchant pages the in-app web container shows, with the
// links of the native bridge, and the portal page that shares link to. A page greets the user whose login token
// it was given, as the real site does.
#include <cstdlib>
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
  const std::string token = request.get_param_value("t");
  std::optional<std::string> phone;
  Json merchant;
  bool followed = false;
  {
    std::lock_guard lock(state.mutex);
    auto owner = state.tokens.find(token);
    if (owner != state.tokens.end()) phone = owner->second;
    merchant = state.world["merchant"];
    if (phone) followed = state.marks[*phone]["GuanZhu"].count(merchant["BusinessID"].get<std::string>()) > 0;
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
  // Following here is the same mark the app's follow button sets, so the tab shows it once the page closes.
  // A guest logs in first.
  if (!phone) {
    body += bridgeLink({{"action", "login"}}, "收藏");
  } else if (followed) {
    body += "<span>已收藏</span> ";
  } else {
    body += "<a href=\"/Store/Follow/" + platform::html::escape(merchant["BusinessID"].get<std::string>()) +
            "?t=" + platform::html::escape(token) + "\">收藏</a> ";
  }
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
  // The page's follow link: the user's follow mark and the merchant's count change as the app's follow call
  // changes them, and the page comes back saying so.
  server.Get(R"(/Store/Follow/(\d+))", [&state](const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(state.mutex);
      const std::string id = request.matches[1];
      Json& merchant = state.world["merchant"];
      auto owner = state.tokens.find(request.get_param_value("t"));
      if (merchant["BusinessID"] != id || owner == state.tokens.end()) {
        response.status = 404;
        return;
      }
      if (state.marks[owner->second]["GuanZhu"].insert(id).second) {
        const long count = std::strtol(merchant.value("Attention", "0").c_str(), nullptr, 10);
        merchant["Attention"] = std::to_string(count + 1);
      }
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
