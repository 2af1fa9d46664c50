/*
 * Drives the development server the way the in-app web container and a plain HTTP client would
 * reach it. The fixture starts the server, copies its host settings into the shared settings and
 * marks the network as WiFi, so every page() load goes to that server. The first test covers the
 * merchant page under both URL forms, its native-bridge links, the greeting for a logged-in user
 * and a follow/unfollow round trip checked against the follow API. The other tests cover the
 * store-list pages and the generated picture routes.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/SessionReplyModels.h"
#include "devserver/DevServer.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/WebView.h"
#include "support/TestProcess.h"

namespace {

// The merchant web site of the development server, as the in-app web container reads it.
class PageRoutesTest : public velmo_test::ProcessTest {
 protected:
  PageRoutesTest() {
    // Reply models are registered before any request, so the login replies in the tests can be
    // read as TokenInfoModel.
    registerCoreReplyModels();
    EXPECT_TRUE(server.start());
    // The settings are copied after start(); the first test expects MERCHANT_SITE_URL and
    // WEB_TRUSTED_HOSTS to equal baseUrl().
    for (const auto& [name, value] : server.hostSettings()) platform::Settings::shared().override(name, value);
    NetworkStatus::set(NetworkStatus::kWiFi);
  }
  // The page at `target`, as a web view reads it; its title is empty when it was not found.
  std::shared_ptr<ui::WebView> page(const std::string& target) {
    auto web = std::make_shared<ui::WebView>();
    web->loadRequest({server.baseUrl() + target});
    // EXPECT rather than ASSERT, so a load that never finishes still returns the view and the
    // caller's checks report what it holds.
    EXPECT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
    return web;
  }
  // Link texts in page order, so tests can compare a page's whole link list at once.
  std::vector<std::string> links(const ui::WebView& web) {
    std::vector<std::string> texts;
    for (const auto& link : web.links()) texts.push_back(link.text);
    return texts;
  }
  devserver::DevServer server;
};

TEST_F(PageRoutesTest, TheMerchantPageOffersTheBridgeAndGreetsALoggedInUser) {
  EXPECT_EQ(platform::Settings::shared().value("MERCHANT_SITE_URL"), server.baseUrl());
  EXPECT_EQ(platform::Settings::shared().value("WEB_TRUSTED_HOSTS"), server.baseUrl());
  for (const char* target : {"/Store/Detail2?bid=1001", "/Store/Detail2/1001"}) {
    auto merchant = page(target);
    EXPECT_EQ(merchant->pageTitle(), "Velmo咖啡(科技园店)") << target;
    EXPECT_EQ(links(*merchant), (std::vector<std::string>{"登录", "地图", "我的礼券", "热聊", "收藏", "电话",
                                                          "免费WiFi", "到店导航", "登录领券", "查看礼券"}));
  }
  // Index 1 is the link whose text is "地图" in the guest list above; index 5 is "电话".
  auto map = page("/Store/Detail2?bid=1001")->links()[1].href;
  EXPECT_EQ(map, R"(velmo_native_api:{"action":"openMap","latitude":"22.5405","longitude":"113.9432"})");
  EXPECT_EQ(page("/Store/Detail2?bid=1001")->links()[5].href, "tel:0755-86000001");

  std::optional<std::string> token;
  // The token is set only on a successful login, and runUntil waits for it; the ASSERT stops the
  // test there, since every later page dereferences *token.
  InterfaceManager::userLoginWith("13800000000", "velmo2026", [&](bool ok, const auto&, const ReplyObject& reply) {
    if (ok) token = reply.as<TokenInfoModel>()->access_token;
  });
  ASSERT_TRUE(app.runUntil([&] { return token.has_value(); }));
  // The token travels as the "t" query parameter of the page URL.
  auto greeted = page("/Store/Detail2?bid=1001&t=" + *token + "&v_ios=2.3.0");
  EXPECT_NE(greeted->pageText().find("欢迎回来，138****0000"), std::string::npos) << greeted->pageText();
  // A logged-in user's list starts at "地图" because the "登录" link is dropped.
  EXPECT_EQ(links(*greeted).front(), "地图") << "no login link for a logged-in user";

  // The page's follow link sets the user's follow mark, the one the app's merchant tab reads back.
  auto follows = [&] {
    httplib::Client client(server.baseUrl());
    // Asks the follow API as the app would, with its ClientId and the user's bearer token; with no
    // reply it returns an empty body, so find() gives npos.
    auto reply = client.Get(
        "/api/user/praise-attention",
        {{"ClientId", platform::Settings::shared().value("API_APP_KEY")}, {"Authorization", "Bearer " + *token}});
    EXPECT_TRUE(reply && reply->status == 200);
    return reply ? reply->body : std::string();
  };
  EXPECT_EQ(follows().find(R"("GuanZhu":["1001"])"), std::string::npos);
  // With "登录" gone, "收藏" moves to index 3 of the greeted page's links.
  const auto& follow = greeted->links()[3];
  ASSERT_EQ(follow.text, "收藏");
  // rfind("http", 0) == 0 tests for an absolute href; its base URL is cut off because page() adds
  // baseUrl() itself.
  auto followed = page(follow.href.rfind("http", 0) == 0 ? follow.href.substr(server.baseUrl().size()) : follow.href);
  EXPECT_EQ(followed->pageTitle(), "Velmo咖啡(科技园店)");
  EXPECT_NE(followed->pageText().find("已收藏"), std::string::npos) << followed->pageText();
  EXPECT_NE(follows().find(R"("GuanZhu":["1001"])"), std::string::npos) << follows();
  auto again = page("/Store/Detail2/1001?t=" + *token);
  // Once the store is followed, "收藏" reads "取消收藏", and "登录领券" is absent for a logged-in user.
  EXPECT_EQ(links(*again), (std::vector<std::string>{"地图", "我的礼券", "热聊", "取消收藏", "电话", "免费WiFi",
                                                     "到店导航", "查看礼券"}))
      << "followed already";
  // An empty title means not found: an unknown token cannot follow.
  EXPECT_EQ(page("/Store/Follow/1001?t=unknown")->pageTitle(), "") << "a guest follows after logging in";
  // Its unfollow link takes the mark away again, and the page offers the follow once more.
  const auto& unfollow = again->links()[3];
  auto unfollowed =
      page(unfollow.href.rfind("http", 0) == 0 ? unfollow.href.substr(server.baseUrl().size()) : unfollow.href);
  EXPECT_EQ(links(*unfollowed)[3], "收藏");
  EXPECT_EQ(follows().find(R"("GuanZhu":["1001"])"), std::string::npos) << follows();
  EXPECT_EQ(page("/Store/Unfollow/1001?t=unknown")->pageTitle(), "");

  // Store id 9 does not exist, so its page has no title.
  EXPECT_EQ(page("/Store/Detail2?bid=9")->pageTitle(), "");
  EXPECT_EQ(page("/wifi/portal")->pageTitle(), "维墨智能免费Wifi");
}

// The pages the store-list screen opens: a brand's stores, every nearby store's page and a voucher page, with
// the links that screen catches ("geo:" latitude first, "velmo:login" for a guest, "velmo:coupon").
TEST_F(PageRoutesTest, StoreListPagesLinkEveryStoreAndCarryTheScreensLinks) {
  auto hrefs = [](const ui::WebView& web) {
    std::vector<std::string> all;
    for (const auto& link : web.links()) all.push_back(link.href);
    return all;
  };
  // The city is percent-encoded, and the empty "t" marks a guest.
  const std::string query = "?lat=22.54&lng=113.94&city=%E6%B7%B1%E5%9C%B3%E5%B8%82&t=";
  auto brand = page("/Store/s_list/b1" + query);
  EXPECT_EQ(brand->pageTitle(), "Velmo咖啡门店");
  EXPECT_EQ(links(*brand), std::vector<std::string>{"Velmo咖啡(科技园店)"});
  // The store link keeps the list page's whole query string.
  EXPECT_EQ(hrefs(*brand), std::vector<std::string>{"/Store/Detail2/1001" + query}) << "the query is carried on";

  auto store = page("/Store/Detail2/1002" + query);
  EXPECT_EQ(store->pageTitle(), "湘味小馆");
  EXPECT_EQ(hrefs(*store), (std::vector<std::string>{"geo:22.5398,113.9451?q=%E6%B9%98%E5%91%B3%E5%B0%8F%E9%A6%86",
                                                     "velmo:login", "velmo:coupon"}));
  // Stores 1003 and 1004 each show three links, the same count as 1002's guest page.
  for (const char* id : {"1003", "1004"}) EXPECT_EQ(links(*page(std::string("/Store/Detail2/") + id)).size(), 3u);

  std::optional<std::string> token;
  InterfaceManager::userLoginWith("13800000000", "velmo2026", [&](bool ok, const auto&, const ReplyObject& reply) {
    if (ok) token = reply.as<TokenInfoModel>()->access_token;
  });
  ASSERT_TRUE(app.runUntil([&] { return token.has_value(); }));
  // The logged-in page drops the login link, leaving two texts.
  EXPECT_EQ(links(*page("/Store/Detail2/1002?t=" + *token)), (std::vector<std::string>{"到店导航", "查看礼券"}))
      << "no login link for a logged-in user";

  // The empty segment before t1 still finds the voucher, while "/Store/Coupon/u/t404" below does
  // not.
  auto voucher = page("/Store/Coupon//t1" + query);
  EXPECT_EQ(voucher->pageTitle(), "全场8折券");
  EXPECT_EQ(hrefs(*voucher), std::vector<std::string>{"velmo:coupon"});

  for (const char* missing : {"/Store/Detail2/1099", "/Store/s_list/b9", "/Store/Coupon/u/t404"}) {
    EXPECT_EQ(page(missing)->pageTitle(), "") << missing;
  }
}

}  // namespace

namespace {

// The demo data's picture addresses answer with a picture, the same one for the same name; nothing else under
// those paths does.
TEST_F(PageRoutesTest, TheDemoPicturesAreDrawnByName) {
  httplib::Client client(server.baseUrl());
  auto avatar = client.Get("/img/user-2001.png");
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->status, 200);
  EXPECT_EQ(avatar->get_header_value("Content-Type"), "image/png");
  const auto bitmap = ui::decodeImage(avatar->body);
  ASSERT_TRUE(bitmap);
  // A width of 96 shows the body decodes as a real image, not just carries the PNG content type.
  EXPECT_EQ(bitmap->width, 96);
  auto again = client.Get("/img/user-2001.png");
  ASSERT_TRUE(again);
  // A second request for the same name returns byte-identical data.
  EXPECT_EQ(again->body, avatar->body);
  auto other = client.Get("/files/chat/latte-art.png");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  // A different name under another picture path returns a different image.
  EXPECT_NE(other->body, avatar->body);
  for (const char* missing :
       {"/img/user-2001.jpg", "/img/.png", "/img/a/b.png", "/img/%2e%2e.png", "/pictures/a.png"}) {
    auto reply = client.Get(missing);
    ASSERT_TRUE(reply) << missing;
    EXPECT_EQ(reply->status, 404) << missing;
  }
}

}  // namespace
