// The merchant web site of the development server: the merchant pages the in-app web container shows, with the
// links of the native bridge, and the portal page that shares link to. A page greets the user whose login token
// it was given, as the real site does.
#include <cctype>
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

// A query value with everything but letters, digits and "-._~" percent-escaped.
std::string queryEscaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The position, city and token the store-list screen put in the query, to carry on to the pages linked.
std::string carriedQuery(const httplib::Request& request) {
  std::string query;
  for (const char* name : {"lat", "lng", "city", "t"}) {
    query += (query.empty() ? "?" : "&") + std::string(name) + "=" + queryEscaped(request.get_param_value(name));
  }
  return query;
}

// The links the store-list screen catches: the store on the map ("geo:" with latitude first), the login for a
// guest and the user's vouchers.
std::string storeLinks(const Json& store, bool loggedIn) {
  const std::string geo = store.value("geo", "");
  const size_t comma = geo.find(',');
  std::string links;
  if (comma != std::string::npos) {
    links += "<a href=\"geo:" + platform::html::escape(geo.substr(comma + 1) + "," + geo.substr(0, comma)) +
             "?q=" + queryEscaped(store.value("sname", "")) + "\">到店导航</a> ";
  }
  if (!loggedIn) links += "<a href=\"velmo:login\">登录领券</a> ";
  links += "<a href=\"velmo:coupon\">查看礼券</a>";
  return links;
}

// The nearby store of that id; null when there is none.
const Json* nearbyStore(const Json& world, const std::string& id) {
  for (const Json& store : world["nearbyMerchants"]) {
    if (store.value("sid", "") == id) return &store;
  }
  return nullptr;
}

bool knownToken(ServerState& state, const httplib::Request& request) {
  std::lock_guard lock(state.mutex);
  return state.tokens.count(request.get_param_value("t")) > 0;
}

// A store's own page: its facts and the links of the store-list screen.
void storePage(ServerState& state, const httplib::Request& request, httplib::Response& response, const Json& store) {
  const std::string name = store.value("sname", "");
  std::string body = "<h1>" + platform::html::escape(name) + "</h1><p>" +
                     platform::html::escape(store.value("categlory", "") + " · " + store.value("businessCircle", "")) +
                     "</p><p>" + platform::html::escape(store.value("promotion", "")) + "</p>";
  body += storeLinks(store, knownToken(state, request));
  replyPage(response, name, body);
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
    body += "<span>已收藏</span> <a href=\"/Store/Unfollow/" +
            platform::html::escape(merchant["BusinessID"].get<std::string>()) + "?t=" + platform::html::escape(token) +
            "\">取消收藏</a> ";
  } else {
    body += "<a href=\"/Store/Follow/" + platform::html::escape(merchant["BusinessID"].get<std::string>()) +
            "?t=" + platform::html::escape(token) + "\">收藏</a> ";
  }
  body += "<a href=\"tel:" + platform::html::escape(merchant["Mobile"].get<std::string>()) + "\">电话</a> ";
  body += "<a href=\"/wifi/portal\">免费WiFi</a> ";
  // The same page in the store-list screen, which catches its own kind of links.
  {
    std::lock_guard lock(state.mutex);
    if (const Json* store = nearbyStore(state.world, merchant["BusinessID"].get<std::string>())) {
      body += storeLinks(*store, phone.has_value());
    }
  }
  replyPage(response, name, body);
}

// The demo world's pictures (logos, avatars): a disc in a colour of the name's own on a dark square, so each
// picture is told apart from the others.
}  // namespace

void addPageRoutes(RouteTable& server, ServerState& state) {
  server.Get("/Store/Detail2", [&state](const httplib::Request& request, httplib::Response& response) {
    if (request.get_param_value("bid") != DemoData::world()["merchant"]["BusinessID"].get<std::string>()) {
      response.status = 404;
      return;
    }
    merchantPage(state, request, response);
  });
  server.Get(R"(/Store/Detail2/(\d+))", [&state](const httplib::Request& request, httplib::Response& response) {
    if (request.matches[1] == DemoData::world()["merchant"]["BusinessID"].get<std::string>()) {
      return merchantPage(state, request, response);
    }
    const Json* store = nearbyStore(DemoData::world(), request.matches[1]);
    if (!store) {
      response.status = 404;
      return;
    }
    storePage(state, request, response, *store);
  });
  // A brand's stores, each linked to its page with the asker's position, city and token carried on. The brands
  // are those of the chain-store categories; "brandStores" names each one's stores.
  server.Get(R"(/Store/s_list/([A-Za-z0-9_-]+))", [](const httplib::Request& request, httplib::Response& response) {
    const Json& world = DemoData::world();
    const std::string brandId = request.matches[1];
    for (const Json& category : world["brands"]) {
      for (const Json& brand : category["brandlist"]) {
        if (brand.value("id", "") != brandId) continue;
        const std::string title = brand.value("name", "") + "门店";
        std::string body = "<h1>" + platform::html::escape(title) + "</h1>";
        for (const Json& member : world["brandStores"].value(brandId, Json::array())) {
          const Json* store = nearbyStore(world, member.get<std::string>());
          if (!store) continue;
          body += "<p><a href=\"/Store/Detail2/" + queryEscaped(store->value("sid", "")) +
                  platform::html::escape(carriedQuery(request)) + "\">" +
                  platform::html::escape(store->value("sname", "")) + "</a></p>";
        }
        return replyPage(response, title, body);
      }
    }
    response.status = 404;
  });
  // A voucher of the user's, with the way to the vouchers screen.
  server.Get(R"(/Store/Coupon/([A-Za-z0-9_-]*)/([A-Za-z0-9_-]+))", [](const httplib::Request& request,
                                                                      httplib::Response& response) {
    for (const Json& voucher : DemoData::world()["vouchers"]) {
      if (voucher.value("VId", "") != request.matches[2]) continue;
      const std::string title = voucher.value("VTitle", "");
      replyPage(response, title,
                "<h1>" + platform::html::escape(title) + "</h1><p>" +
                    platform::html::escape(voucher.value("BName", "") + " · " + voucher.value("VContent", "")) +
                    "</p><a href=\"velmo:coupon\">查看礼券</a>");
      return;
    }
    response.status = 404;
  });
  // The page's follow and unfollow links: the user's follow mark and the merchant's count change as the app's
  // follow calls change them, and the page comes back saying so.
  for (const bool follow : {true, false}) {
    server.Get(follow ? R"(/Store/Follow/(\d+))" : R"(/Store/Unfollow/(\d+))",
               [&state, follow](const httplib::Request& request, httplib::Response& response) {
                 {
                   std::lock_guard lock(state.mutex);
                   const std::string id = request.matches[1];
                   Json& merchant = state.world["merchant"];
                   auto owner = state.tokens.find(request.get_param_value("t"));
                   if (merchant["BusinessID"] != id || owner == state.tokens.end()) {
                     response.status = 404;
                     return;
                   }
                   changeMark(state, owner->second, id, "GuanZhu", follow);
                 }
                 merchantPage(state, request, response);
               });
  }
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
  // The official web site, which the About screen's "官方网站" opens (its address is the server's own).
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    replyPage(
        response, "维墨Velmo官方网站",
        "<h1>维墨Velmo</h1><p>连上商户的Velmo WiFi，就能看到商户的优惠券和热聊，好友、墨币和积分商城都在一个App里。</p>"
        "<a href=\"/wifi/portal\">免费WiFi</a>");
  });
  server.Get("/wifi/portal", [](const httplib::Request&, httplib::Response& response) {
    replyPage(response, "维墨智能免费Wifi", "<h1>维墨智能免费Wifi</h1><p>连上商户的Velmo WiFi，优惠自动送到。</p>");
  });
}

}  // namespace devserver
