#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/session/AppDataService.h"
#include "platform/device/Device.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/DBWebViewController.h"
#include "views/MapLocationScreen.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"
#include "views/WebPageAddress.h"

namespace {

using velmo_test::Reply;

// The router address given to the "en0" network below; fields() expects it as the rmac value.
constexpr const char* kRouter = "d4:ee:07:5a:10:01";

// The screens the bridge opens live in libraries above this one; these stand in for them by name.
struct WebNamedScreen : ui::ViewController {
  // Registry factories return these so topName() can tell, by `name`, which screen a bridge call
  // pushed.
  explicit WebNamedScreen(std::string n) : name(std::move(n)) {}
  std::string name;
};
// Records what setLocation receives; the "(unset)" default tells a screen never given a location
// from one given an empty string.
struct WebMapScreen : WebNamedScreen, MapLocationScreen {
  WebMapScreen() : WebNamedScreen("SingleShopMapController") {}
  void setLocation(const std::string& l) override { location = l; }
  std::string location = "(unset)";
};

// Records each room id and navigation controller passed to addGroupChat; the other calls do
// nothing, so only chat-room bridge calls leave a trace.
struct WebMessaging : MessagingManager {
  std::vector<std::string> rooms;
  std::shared_ptr<ui::NavigationController> navigation;
  void openWithClientId(const std::string&) override {}
  void observeWithClientId(const std::string&) override {}
  void closeIM() override {}
  void addGroupChat(const std::string& id, const std::shared_ptr<ui::NavigationController>& nav) override {
    rooms.push_back(id);
    navigation = nav;
  }
};

// The title carries the given text, so pageTitle() shows which server and path answered; callers
// pass the path itself as the title.
Reply webPage(const std::string& title, const std::string& body = "") {
  Reply reply = Reply::text("<html><head><title>" + title + "</title></head><body>" + body + "</body></html>");
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

class DBWebViewControllerTest : public velmo_test::UiTest {
 protected:
  DBWebViewControllerTest() {
    // The constructor body runs after the members, so `backend` is already listening and its base
    // URL can be listed as trusted; the list separates entries with ", ".
    platform::Settings::shared().override("WEB_TRUSTED_HOSTS", "m.velmo.example, " + backend.baseUrl());
    // "tok-1" is the t value fields() expects.
    AppDataService::instance().setToken(std::string("tok-1"));
    // WiFi with a network on "en0" supplies the rmac field; one test later sets reachability to
    // None to get the no-network failure toast.
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::WiFi;
      p.currentNetworks["en0"] = platform::NetworkInfo{"VELMO-Cafe", kRouter};
    });
    auto& screens = ScreenRegistry::shared();
    screens.add("LoginViewController", [] { return std::make_shared<WebNamedScreen>("LoginViewController"); });
    screens.add("MyVoucherViewController", [] { return std::make_shared<WebNamedScreen>("MyVoucherViewController"); });
    screens.add("SingleShopMapController", [] { return std::make_shared<WebMapScreen>(); });
    // The destructor uninstalls it so the global never points at a destroyed fixture member.
    MessagingManager::install(&messaging);
    // Every path answers with a page titled by that path, e.g. "/a" loads a page whose title is
    // "/a".
    for (const char* path : {"/a", "/b", "/c", "/Store/Detail2", "/Store"}) backend.on("GET", path, webPage(path));
    // A plain root controller: after popping to root no web screen is on top and topName() returns
    // empty.
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
  }
  ~DBWebViewControllerTest() override { MessagingManager::install(nullptr); }

  // The fields this device and session add, after "?" or "&".
  std::string fields() const {
    // The order is t, v_ios, c, rmac; with the fixture's setup it starts "t=tok-1&v_ios=2.3.0&c="
    // and ends with "&rmac=" plus kRouter. The app key is read from settings, not fixed here.
    return "t=tok-1&v_ios=2.3.0&c=" + platform::Settings::shared().value("API_APP_KEY") + "&rmac=" + kRouter;
  }
  // Pushes a web screen on `base` and lets its first page load.
  std::shared_ptr<DBWebViewController> open(const std::string& base) {
    // setBaseUrlString builds the loaded address before the push, so the first load already uses
    // it.
    auto web = std::make_shared<DBWebViewController>();
    web->setBaseUrlString(base);
    navigation->pushViewController(web, false);
    settle(*web);
    return web;
  }
  void settle(DBWebViewController& web) {
    // An assertion failure here returns only from settle(); open() still returns the screen and
    // the test goes on.
    ASSERT_TRUE(app.runUntil([&] { return !web.contentWebView()->isLoading(); }));
    // Runs work posted once loading stops, such as a failure toast, before the caller looks.
    app.runUntilIdle();
  }
  // Follows a link of the shown page and lets what it starts (a load, a push) finish.
  void go(DBWebViewController& web, const std::string& href) {
    web.contentWebView()->followLink(href);
    settle(web);
    // The extra second lets work scheduled after the load run, such as a push started by a bridge
    // call.
    app.advance(std::chrono::seconds(1));
  }
  std::vector<std::string> history(const DBWebViewController& web) const {
    std::vector<std::string> paths;
    // Cuts the backend's base URL off each entry, e.g. base URL + "/b?x=1" becomes "/b?x=1";
    // entries are expected to be pages of this backend.
    for (const auto& r : web.requestList()) paths.push_back(r.url.substr(backend.baseUrl().size()));
    return paths;
  }
  std::string shownToast() const {
    // Empty when no toast is shown; otherwise the newest toast's text.
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }
  std::string topName() const {
    // A plain controller or the web screen itself casts to null, giving an empty name.
    auto top = std::dynamic_pointer_cast<WebNamedScreen>(navigation->topViewController());
    return top ? top->name : std::string();
  }

  // Declared first of the three so it is constructed before the constructor body reads its URL.
  velmo_test::FakeBackend backend;
  WebMessaging messaging;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(DBWebViewControllerTest, TheClientFieldsAreAddedOnceAndOnlyToPagesOfTheService) {
  const std::string site = backend.baseUrl();
  struct Case {
    std::string base;
    std::string loaded;
  };
  // The fields go after "?" when there is no query, after "&" when there is one, and before any
  // fragment. Old t and rmac values are dropped: "/p?t=old&x=1&rmac=aa" becomes "/p?x=1&" plus the
  // fields. A trailing "?" is reused, and host letters are compared without case. The other hosts
  // get nothing, including one that names the trusted host only as user info before "@".
  const std::vector<Case> cases = {
      {site + "/Store/Detail2", site + "/Store/Detail2?" + fields()},
      {site + "/Store/Detail2?bid=1001", site + "/Store/Detail2?bid=1001&" + fields()},
      {site + "/Vouchers/Coupon/0/7?lat=22.5&lng=113.9#rules",
       site + "/Vouchers/Coupon/0/7?lat=22.5&lng=113.9&" + fields() + "#rules"},
      {site + "/p?t=old&x=1&rmac=aa", site + "/p?x=1&" + fields()},
      {"https://M.Velmo.Example/p?", "https://M.Velmo.Example/p?" + fields()},
      {"http://evil.example/p?x=1", "http://evil.example/p?x=1"},
      {"http://m.velmo.example.evil.example/p", "http://m.velmo.example.evil.example/p"},
      {"http://m.velmo.example@evil.example/p", "http://m.velmo.example@evil.example/p"},
      // A host under a trusted one is the service's; one that only ends in the same letters is not.
      {"https://shop.m.velmo.example/p?x=1", "https://shop.m.velmo.example/p?x=1&" + fields()},
      {"http://evilm.velmo.example/p", "http://evilm.velmo.example/p"},
      {"http://velmo.example/p", "http://velmo.example/p"},
      // An address literal has nothing under it: labels before it make a name someone else owns.
      {"http://1.127.0.0.1/p", "http://1.127.0.0.1/p"},
  };
  // Controllers here are never pushed: setting the base alone builds urlString(), and
  // baseUrlString() keeps the base exactly as given.
  for (const auto& c : cases) {
    DBWebViewController web;
    web.setBaseUrlString(c.base);
    EXPECT_EQ(web.baseUrlString(), c.base);
    EXPECT_EQ(web.urlString(), c.loaded) << c.base;
  }

  // A new token replaces the old one when the base is set again; none changes nothing.
  DBWebViewController web;
  web.setBaseUrlString(site + "/a?x=1");
  // Characters that would break the query are escaped in the token: "tok&2 #" goes out as
  // "tok%262%20%23".
  AppDataService::instance().setToken(std::string("tok&2 #"));
  // Setting the same base again rebuilds the address with the current token.
  web.setBaseUrlString(web.baseUrlString());
  EXPECT_EQ(web.urlString(), site + "/a?x=1&t=tok%262%20%23&v_ios=2.3.0&c=" +
                                 platform::Settings::shared().value("API_APP_KEY") + "&rmac=" + kRouter);
  // nullopt leaves the previous base in place.
  web.setBaseUrlString(std::nullopt);
  EXPECT_EQ(web.baseUrlString(), site + "/a?x=1");
}

// Another program on this machine listens on another port of the service's address. Its pages, under the
// address or under "localhost", and the service's own server named "localhost", receive each request as the
// address names it: no token, key or MAC; and the bridge is closed to them.
TEST_F(DBWebViewControllerTest, OnlyTheServicesOwnOriginReceivesTheFields) {
  // A second server on another port of the same machine, answering the same path with a different
  // title.
  velmo_test::FakeBackend other;
  other.on("GET", "/tiny-0.html", webPage("另一个程序"));
  backend.on("GET", "/tiny-0.html", webPage("我们的"));
  // Ports are spliced into "localhost" addresses so the same server is reached under another host
  // name.
  const std::string ourPort = std::to_string(backend.port()), otherPort = std::to_string(other.port());
  struct Case {
    const char* name;
    std::string address;
    velmo_test::FakeBackend* server;
    std::string received;
    std::string title;
    bool bridge;
  };
  // Only the first case, the backend under the base URL listed as trusted, gets the fields and an
  // open bridge; reaching either server as "localhost" counts as another host.
  const std::vector<Case> cases = {
      {"the service's page", backend.url("/tiny-0.html"), &backend, "/tiny-0.html?" + fields(), "我们的", true},
      {"another port of 127.0.0.1", other.url("/tiny-0.html?x=1"), &other, "/tiny-0.html?x=1", "另一个程序", false},
      {"that port as localhost", "http://localhost:" + otherPort + "/tiny-0.html", &other, "/tiny-0.html", "另一个程序",
       false},
      {"the service's port as localhost", "http://localhost:" + ourPort + "/tiny-0.html", &backend, "/tiny-0.html",
       "我们的", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both servers are cleared so the request counts below belong to this case alone.
    backend.clear();
    other.clear();
    auto web = open(c.address);
    EXPECT_EQ(web->contentWebView()->pageTitle(), c.title);
    ASSERT_EQ(c.server->requestCount(), 1u);
    EXPECT_EQ(c.server->lastRequest()->target, c.received);
    EXPECT_EQ(backend.requestCount() + other.requestCount(), 1u) << "one request, to the server the address names";
    // The login action pushes LoginViewController only where the bridge is open.
    go(*web, R"(velmo_native_api:{"action":"login"})");
    EXPECT_EQ(topName() == "LoginViewController", c.bridge);
    // Taking the screen off keeps the next case's topName() free of this one's pushes.
    navigation->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

// The check that gives a page the fields reads an address as the HTTP layer loads it: a page it takes for the
// service's is loaded with them, one it does not is loaded (or refused) without them, and a page that cannot be
// loaded says so instead of leaving the screen blank. Scheme letters are read without case; a host with a final
// dot is, for libcurl, a name to look up ("127.0.0.1." is not this machine's address), so it is no trusted host
// and no loopback host either.
TEST_F(DBWebViewControllerTest, APageTakenForTheServicesIsLoadedWithTheFieldsAndOneThatCannotBeLoadedSaysSo) {
  velmo_test::FakeBackend other;
  other.on("GET", "/tiny-0.html", webPage("另一个程序"));
  backend.on("GET", "/tiny-0.html", webPage("我们的"));
  const std::string ours = "127.0.0.1:" + std::to_string(backend.port());
  const std::string theirs = "127.0.0.1:" + std::to_string(other.port());
  struct Case {
    std::string address;
    bool withFields;                  // the address the screen built holds them
    velmo_test::FakeBackend* server;  // null: none receives anything
    std::string received;
    std::string title;
    std::string toast;
  };
  const std::string failed = "加载异常，请重试";
  // Uppercase or mixed-case schemes still get the fields. Hosts with a final dot load nothing and
  // show the load-failure toast. The "%ZZ" address is built with the fields yet never sent. ftp is
  // refused.
  const std::vector<Case> cases = {
      {"HTTP://" + ours + "/tiny-0.html", true, &backend, "/tiny-0.html?" + fields(), "我们的", ""},
      {"HtTp://" + ours + "/tiny-0.html?x=1", true, &backend, "/tiny-0.html?x=1&" + fields(), "我们的", ""},
      {"HTTP://" + theirs + "/tiny-0.html", false, &other, "/tiny-0.html", "另一个程序", ""},
      {"http://127.0.0.1.:" + std::to_string(backend.port()) + "/tiny-0.html", false, nullptr, "", "", failed},
      {"HTTP://127.0.0.1.:" + std::to_string(backend.port()) + "/tiny-0.html", false, nullptr, "", "", failed},
      {"http://localhost.:" + std::to_string(backend.port()) + "/tiny-0.html", false, nullptr, "", "", failed},
      // Addresses the screen cannot load at all: an escape that reads as no byte, a scheme no web page has.
      {"http://" + ours + "/tiny-0.html%ZZ", true, nullptr, "", "", failed},
      {"ftp://" + ours + "/tiny-0.html", false, nullptr, "", "", failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    backend.clear();
    other.clear();
    // Clearing toasts and running idle work keeps one case's failure toast from being read in the
    // next.
    CustomToastView::hideAllToastsForView(*window);
    app.runUntilIdle();
    auto web = open(c.address);
    EXPECT_EQ(backend.requestCount() + other.requestCount(), c.server ? 1u : 0u);
    // Checks the address the screen built, whether or not it was loaded.
    EXPECT_EQ(web->urlString().find("t=tok-1") != std::string::npos, c.withFields);
    // Cases with no server expected only check that nothing was received.
    if (c.server) {
      ASSERT_EQ(c.server->requestCount(), 1u);
      EXPECT_EQ(c.server->lastRequest()->target, c.received);
    }
    EXPECT_EQ(web->contentWebView()->pageTitle(), c.title);
    EXPECT_EQ(shownToast(), c.toast);
    navigation->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
  }

  // A load that a newer one replaces has not failed; without a network the failure says so.
  CustomToastView::hideAllToastsForView(*window);
  app.runUntilIdle();
  auto web = open(backend.url("/a"));
  // Two reloads in a row: the first is replaced by the second, and the replaced one must show no
  // failure toast; the "/a" title shows the last load finished.
  web->reload();
  web->reload();
  settle(*web);
  EXPECT_EQ(web->contentWebView()->pageTitle(), "/a");
  EXPECT_EQ(shownToast(), "");
  // With no network, the same unloadable address shows a different toast from the load-failure
  // one.
  platform::Device::current().updateProfile(
      [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::None; });
  open("http://127.0.0.1.:" + std::to_string(backend.port()) + "/tiny-0.html");
  EXPECT_EQ(shownToast(), "无网络，请重试");
}

TEST_F(DBWebViewControllerTest, ItsOwnHistoryWalksBackThroughPagesBeforeTheScreenLeaves) {
  auto web = open(backend.url("/a"));
  EXPECT_EQ(web->contentWebView()->frame(), ui::Rect(0, 0, 320, 504));
  EXPECT_EQ(web->contentWebView()->pageTitle(), "/a");
  // Only the first page carries the fields, and it is history entry 0.
  EXPECT_EQ(history(*web), std::vector<std::string>{"/a?" + fields()});
  EXPECT_EQ(web->currentRequestIndex(), 0);

  // Pages reached by links are recorded as asked, with no fields added.
  go(*web, "/b?x=1");
  go(*web, "/c");
  EXPECT_EQ(history(*web), (std::vector<std::string>{"/a?" + fields(), "/b?x=1", "/c"}));
  EXPECT_EQ(web->currentRequestIndex(), 2);

  // A page of the same base as an earlier one goes back to that entry and forgets what came after it.
  go(*web, "/b?x=2");
  EXPECT_EQ(history(*web), (std::vector<std::string>{"/a?" + fields(), "/b?x=1"}));
  EXPECT_EQ(web->currentRequestIndex(), 1);
  EXPECT_EQ(web->contentWebView()->request()->url, backend.url("/b?x=2")) << "the page asked for is shown";

  // At index 1, back loads entry 0 and removes entry 1, and the screen stays on top.
  ASSERT_ACTS(ui::tap(*web->backButton()));
  settle(*web);
  EXPECT_EQ(web->contentWebView()->pageTitle(), "/a");
  EXPECT_EQ(history(*web), std::vector<std::string>{"/a?" + fields()});
  EXPECT_EQ(navigation->topViewController(), web);
  // At the first entry there is nothing to walk back to, so back pops the screen; the second of
  // waiting lets the pop complete.
  ASSERT_ACTS(ui::tap(*web->backButton()));
  app.advance(std::chrono::seconds(1));
  EXPECT_NE(navigation->topViewController(), web) << "the first page's back leaves the screen";

  // Reload loads the built address again, the history back to its first page.
  auto again = open(backend.url("/a"));
  go(*again, "/c");
  again->reload();
  settle(*again);
  EXPECT_EQ(history(*again), std::vector<std::string>{"/a?" + fields()});
  EXPECT_EQ(again->contentWebView()->request()->url, backend.url("/a?" + fields()));
}

TEST_F(DBWebViewControllerTest, BaseEqualityComparesTheAddressesBeforeTheirQueries) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // Queries are ignored, and per these cases a base that starts the other counts as equal
  // ("/Store" and "/Store/Detail2/1001"). Siblings ("/Store/1", "/Store/2") differ, and so do
  // different schemes.
  const std::vector<Case> cases = {
      {"http://h/Store/Detail2?bid=1", "http://h/Store/Detail2?bid=2", true},
      {"http://h/Store", "http://h/Store/Detail2/1001", true},
      {"http://h/Store/Detail2/1001?x", "http://h/Store", true},
      {"http://h/Store/1", "http://h/Store/2", false},
      {"http://h/a", "https://h/a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DBWebViewController::isBaseUrlEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
  }
  EXPECT_EQ(DBWebViewController::getBaseUrlWithUrlString("http://h/p?a=1?b"), "http://h/p");
  EXPECT_EQ(DBWebViewController::getBaseUrlWithUrlString("http://h/p"), "http://h/p");
}

TEST_F(DBWebViewControllerTest, EachBridgeActionOfAServicePageOpensWhatItNames) {
  auto web = open(backend.url("/Store/Detail2?bid=1001"));
  // Kept to check after each call that the bridge address never replaced the loaded request.
  const auto shown = web->contentWebView()->request();
  struct Case {
    std::string call;
    std::string top;  // the screen on top afterwards; empty: the web screen
    std::string toast;
  };
  // Known actions push the named screen or show the given toast, and the percent-escaped form of a
  // toast call works too. An unknown action, a JSON array and unterminated JSON do nothing.
  const std::vector<Case> cases = {
      {R"({"action":"login"})", "LoginViewController", ""},
      {R"({"action":"openMyVouchers"})", "MyVoucherViewController", ""},
      {R"({"action":"openMap","latitude":22.54,"longitude":113.95})", "SingleShopMapController", ""},
      {R"({"action":"toast","content":"领取成功"})", "", "领取成功"},
      {"%7B%22action%22%3A%22toast%22%2C%22content%22%3A%22%E5%B7%B2%E5%85%B3%E6%B3%A8%22%7D", "", "已关注"},
      {R"({"action":"dance"})", "", ""},
      {R"(["action","login"])", "", ""},
      {R"({"action":"login")", "", ""},
  };
  for (const auto& c : cases) {
    CustomToastView::hideAllToastsForView(*window);
    app.runUntilIdle();
    go(*web, std::string("velmo_native_api:") + c.call);
    EXPECT_EQ(topName(), c.top) << c.call;
    EXPECT_EQ(shownToast(), c.toast) << c.call;
    // Pops back to the web screen so the next case starts with it on top, where topName() is
    // empty.
    if (!c.top.empty()) navigation->popToViewController(*web, false);
    EXPECT_EQ(web->contentWebView()->request(), shown) << "a bridge address never loads";
    EXPECT_EQ(web->requestList().size(), 1u) << "nor enters the history";
  }

  // Coordinates given as strings are accepted and passed joined as "22.54,113.95", and the pushed
  // map screen gets a title.
  go(*web, R"(velmo_native_api:{"action":"openMap","latitude":"22.54","longitude":"113.95"})");
  auto map = std::dynamic_pointer_cast<WebMapScreen>(navigation->topViewController());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->location, "22.54,113.95");
  EXPECT_EQ(map->title(), "商户");
  navigation->popToViewController(*web, false);
  // With only a latitude the screen is still pushed, but its location is set to an empty string.
  go(*web, R"(velmo_native_api:{"action":"openMap","latitude":22.54})");
  map = std::dynamic_pointer_cast<WebMapScreen>(navigation->topViewController());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->location, "") << "half a place is no place";
  navigation->popToViewController(*web, false);

  // A call without groupId still enters a room, with an empty id; both calls hand the fixture's
  // navigation controller to messaging.
  go(*web, R"(velmo_native_api:{"action":"enterChatRoom","groupId":"g-1001"})");
  go(*web, R"(velmo_native_api:{"action":"enterChatRoom"})");
  EXPECT_EQ(messaging.rooms, (std::vector<std::string>{"g-1001", ""}));
  EXPECT_EQ(messaging.navigation, navigation);
}

TEST_F(DBWebViewControllerTest, PagesOfOtherHostsGetNoFieldsAndTheirBridgeCallsAreIgnored) {
  auto web = open(backend.url("/a"));
  // HTML loaded under a foreign base URL becomes a history entry, yet every bridge call from it is
  // ignored.
  web->contentWebView()->loadHTMLString("<a href='x'>x</a>", "http://evil.example/landing");
  settle(*web);
  EXPECT_EQ(web->requestList().size(), 2u) << "it is still a page of the history";
  for (const char* call : {R"({"action":"toast","content":"pwned"})", R"({"action":"login"})",
                           R"({"action":"enterChatRoom","groupId":"g-1"})"}) {
    go(*web, std::string("velmo_native_api:") + call);
  }
  EXPECT_EQ(shownToast(), "");
  EXPECT_EQ(navigation->topViewController(), web);
  EXPECT_TRUE(messaging.rooms.empty());

  // While a foreign page is loading, a call that its redirect would make finds the bridge closed; once a page
  // of the service has loaded it is open again.
  go(*web, backend.url("/a"));
  // The bridge link is followed before the foreign load settles, so it is checked against the page
  // that is loading, not the service page still shown.
  web->contentWebView()->loadHTMLString("", "http://evil.example/redirecting");
  web->contentWebView()->followLink(R"(velmo_native_api:{"action":"toast","content":"pwned"})");
  settle(*web);
  EXPECT_EQ(shownToast(), "");
  go(*web, backend.url("/a"));
  go(*web, R"(velmo_native_api:{"action":"toast","content":"ok"})");
  EXPECT_EQ(shownToast(), "ok");

  // Only the service's own hosts and the hosts under them open it, whether the page is shown or still loading.
  struct Case {
    std::string host;
    bool open;
  };
  const std::vector<Case> cases = {
      {"shop.m.velmo.example", true}, {"evilm.velmo.example", false}, {"m.velmo.example.evil.example", false},
      {"velmo.example", false},       {"1.127.0.0.1", false},
  };
  for (const auto& c : cases) {
    const std::string page = "http://" + c.host + "/landing";
    CustomToastView::hideAllToastsForView(*window);
    go(*web, backend.url("/a"));
    web->contentWebView()->loadHTMLString("", page);
    settle(*web);
    go(*web, R"(velmo_native_api:{"action":"toast","content":"shown"})");
    EXPECT_EQ(shownToast(), c.open ? "shown" : "") << page;

    CustomToastView::hideAllToastsForView(*window);
    go(*web, backend.url("/a"));
    web->contentWebView()->loadHTMLString("", page);
    web->contentWebView()->followLink(R"(velmo_native_api:{"action":"toast","content":"loading"})");
    settle(*web);
    // Gives a toast or push started by the call made during loading time to appear.
    app.advance(std::chrono::seconds(1));
    EXPECT_EQ(shownToast(), c.open ? "loading" : "") << page;
  }

  // A screen opened on a foreign page from the start: no fields, no bridge.
  platform::Settings::shared().override("WEB_TRUSTED_HOSTS", "m.velmo.example");
  auto foreign = open(backend.url("/b?x=1"));
  EXPECT_EQ(foreign->urlString(), backend.url("/b?x=1"));
  ASSERT_TRUE(backend.lastRequest());
  EXPECT_EQ(backend.lastRequest()->target, "/b?x=1") << "the token never reaches the page";
  go(*foreign, R"(velmo_native_api:{"action":"login"})");
  EXPECT_EQ(navigation->topViewController(), foreign);
}

TEST_F(DBWebViewControllerTest, OnlyAPhoneLinkWithANumberStartsACall) {
  auto web = open(backend.url("/a"));
  struct Case {
    std::string link;
    std::string dialled;  // empty: no call
  };
  const std::vector<Case> cases = {
      {"tel:0755-86000001", "tel://0755-86000001"},
      {"TEL:+86 755 8600", "tel://+86%20755%208600"},
      {"tel://10086", "tel://10086"},
      {"tel:%2B8613800000000", "tel://+8613800000000"},
      {"javascript:location='tel:10086'", ""},
      {"hotel:5", ""},
      {"tel:10086;ext=2", ""},
      {"tel:", ""},
      {"tel:--", ""},
  };
  for (const auto& c : cases) {
    // Counting before each case detects whether that link opened anything.
    const size_t before = ui::Application::shared().openedURLs().size();
    go(*web, c.link);
    const auto& opened = ui::Application::shared().openedURLs();
    if (c.dialled.empty()) {
      EXPECT_EQ(opened.size(), before) << c.link;
    } else {
      ASSERT_EQ(opened.size(), before + 1) << c.link;
      EXPECT_EQ(opened.back(), c.dialled);
    }
    // Whether dialled or not, a phone link never loads or enters the history.
    EXPECT_EQ(history(*web), std::vector<std::string>{"/a?" + fields()}) << c.link << " never loads";
  }
  EXPECT_EQ(shownToast(), "");

  // "tel:" inside a page's address is no phone link: the page loads and nothing is dialled.
  for (const std::string path : {"/b?room=hotel:5", "/hotel:5/b", "/c?contact=tel:10086"}) {
    const size_t before = ui::Application::shared().openedURLs().size();
    go(*web, path);
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), before) << path;
    EXPECT_EQ(history(*web).back(), path) << path;
    ASSERT_TRUE(backend.lastRequest());
    EXPECT_EQ(backend.lastRequest()->target, path) << "the page itself was asked for";
  }

  // With a different device model, a phone link shows a toast and opens nothing.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.model = "iPod touch"; });
  const size_t before = ui::Application::shared().openedURLs().size();
  go(*web, "tel:10086");
  EXPECT_EQ(shownToast(), "请使用iPhone打电话");
  EXPECT_EQ(ui::Application::shared().openedURLs().size(), before);
}

// Every %XX read as its byte, again and again until none is left: the token in any escaped form shows.
std::string unescapedThroughout(std::string text) {
  // Up to eight rounds, stopping once a round changes nothing, so escapes of escapes unfold:
  // "%2574" becomes "%74", then "t".
  for (int round = 0; round < 8; ++round) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      // Both hex digits must lie inside the text; a "%" without two following hex digits is copied
      // as it is.
      if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    if (out == text) break;
    text = out;
  }
  return text;
}

TEST_F(DBWebViewControllerTest, AddressesAreLoggedWithNoQueryOrFragmentValuesAndUnreadableOnesAreRefused) {
  // A distinct token that the checks below can search for in every captured line.
  AppDataService::instance().setToken(std::string("secret-token-9"));
  struct Case {
    std::string sent;
    std::string logged;
  };
  // Each address as the page sends it; read unescaped first, most of them would move the token past the mask.
  const std::vector<Case> cases = {
      {"/b?t=secret-token-9&x=%E4%BD%A0", "/b?t=***&x=***"},
      {"/b?t=%73ecret-token-9", "/b?t=***"},
      {"/b%3Fx?t=secret-token-9", "/b***?t=***"},
      {"/b%3ft=secret-token-9", "/b***"},
      {"/b?x=%23&t=secret-token-9", "/b?x=***&t=***"},
      {"/b?x=1%23&t=secret-token-9#top", "/b?x=***&t=***#***"},
      {"/b?%2574=secret-token-9&y", "/b?***&***"},
      {"/b%253Ft=secret-token-9", "/b***"},
      {"/b%25253Ft%3Dsecret-token-9", "/b***"},
      {"/b#t=secret-token-9", "/b#***"},
      {"/b#secret-token-9", "/b#***"},
  };
  auto& console = platform::Process::current().console();
  console.startCapture();
  auto web = open(backend.url("/a"));
  for (const auto& c : cases) go(*web, c.sent);
  // An escape that is not hex, and a byte that cannot stand in UTF-8 text, are both refused:
  // neither is logged nor loaded.
  go(*web, "/c?x=%E4%ZZ");
  go(*web, "/c?x=%FF");
  console.stopCapture();
  const auto lines = console.captured();
  auto logged = [&lines](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(text); });
  };
  for (const auto& line : lines) {
    // Each line is unescaped through every layer before searching, so the token cannot show in any
    // escaped form.
    EXPECT_EQ(unescapedThroughout(line).find("secret-token-9"), std::string::npos) << line;
  }
  // The first page's address is logged with each field value masked.
  EXPECT_TRUE(logged(backend.url("/a?t=***&v_ios=***&c=***&rmac=***")));
  for (const auto& c : cases) EXPECT_TRUE(logged(backend.url(c.logged))) << c.sent;
  // No line mentions either refused address.
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.find("/c?") != l.npos; }));
  const auto pages = history(*web);
  ASSERT_EQ(pages.size(), 2u);
  // Every "/b" address walks back to the first "/b" entry, which keeps its address as first sent,
  // escapes included.
  EXPECT_EQ(pages[1], "/b?t=secret-token-9&x=%E4%BD%A0") << "text that cannot be unescaped never loads";
}

TEST_F(DBWebViewControllerTest, TheHostOfAnAddressIsReadTheWayEveryReaderReadsIt) {
  struct Case {
    std::string address;
    std::string host;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080/x", "127.0.0.1"},
      {"HTTPS://M.Velmo.Example/p?q", "m.velmo.example"},
      // As libcurl reaches them: a final dot stays (the resolver is asked for the name as written), an IPv4
      // address in another form is that address.
      {"http://M.Velmo.Example./p", "m.velmo.example."},
      {"http://127.0.0.1.:8080/x", "127.0.0.1."},
      {"http://127.1:8080/x", "127.0.0.1"},
      {"http://user:pw@m.velmo.example/p", "m.velmo.example"},
      {"http://a@evil.example@m.velmo.example/", ""},
      {"http://evil.example\\@m.velmo.example/", ""},
      {"http://evil.example/?next=http://m.velmo.example/", "evil.example"},
      {"http://[::1]:80/", "[::1]"},
      {"//m.velmo.example/x", ""},
      {"velmo_native_api:{}", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(web_page_address::hostOf(c.address), c.host) << c.address;

  // Entries are separated by commas or spaces and may carry a scheme and port. Per the cases
  // below, the ftp entry, the entry with a path, and entries whose ports are not numbers or out of
  // range (0, 65536) trust no page.
  platform::Settings::shared().override(
      "WEB_TRUSTED_HOSTS",
      "M.Velmo.Example, 127.0.0.1 [::1]:8080 HTTP://127.0.0.2:9/ shop.velmo.example:8443 Dot.Velmo.Example. "
      "ftp://m.velmo.example:21 127.0.0.3:abc 127.0.0.4:0 127.0.0.5:65536 http://127.0.0.6:9/path");
  // An entry without a port matches http on 80 and https on 443, and an empty port counts as the
  // default. Names also trust the hosts under them, but address literals do not. An entry with a
  // port needs that port, and with a scheme that scheme. A final dot must match the entry's.
  const std::vector<std::pair<std::string, bool>> pages = {
      {"https://m.velmo.example/x", true},
      {"http://shop.M.velmo.example/x", true},
      {"HTTP://shop.M.velmo.example/x", true},
      {"http://shop.m.velmo.example./x", false},
      {"https://m.velmo.example./x", false},
      {"https://dot.velmo.example./x", true},
      {"https://a.dot.velmo.example./x", true},
      {"https://dot.velmo.example/x", false},
      {"https://m.velmo.example:443/x", true},
      {"http://m.velmo.example:80/x", true},
      {"http://m.velmo.example:/x", true},
      {"http://a.b.m.velmo.example:8080/x", false},
      {"http://m.velmo.example:443/x", false},
      {"https://m.velmo.example:80/x", false},
      {"http://m.velmo.example:99999/x", false},
      {"http://m.velmo.example:8o/x", false},
      {"ftp://m.velmo.example/x", false},
      {"ftp://m.velmo.example:21/x", false},
      {"http://velmo.example/x", false},
      {"http://evilm.velmo.example/x", false},
      {"http://evil-m.velmo.example/x", false},
      {"http://m.velmo.example.evil.net/x", false},
      {"http://.m.velmo.example/x", false},
      {"http://127.0.0.1/x", true},
      {"HTTP://127.0.0.1/x", true},
      {"http://127.1/x", true},
      {"http://127.0.0.1./x", false},
      {"http:/127.0.0.1/x", false},
      {"https://127.0.0.1/x", true},
      {"http://127.0.0.1:9/x", false},
      {"http://localhost/x", false},
      {"http://1.127.0.0.1/x", false},
      {"http://a.127.0.0.1/x", false},
      {"http://127.0.0.2:9/x", true},
      {"https://127.0.0.2:9/x", false},
      {"http://127.0.0.2/x", false},
      {"http://[::1]:8080/x", true},
      {"http://[::1]/x", false},
      {"https://shop.velmo.example:8443/x", true},
      {"https://shop.velmo.example/x", false},
      {"http://127.0.0.3/x", false},
      {"http://127.0.0.4/x", false},
      {"http://127.0.0.5/x", false},
      {"http://127.0.0.6:9/x", false},
  };
  for (const auto& [page, trusted] : pages) EXPECT_EQ(web_page_address::isServicePage(page), trusted) << page;
  // An empty list trusts nothing.
  platform::Settings::shared().override("WEB_TRUSTED_HOSTS", "");
  EXPECT_FALSE(web_page_address::isServicePage("https://m.velmo.example/x")) << "no list, no trusted page";
}

// Pages made so that a reader which searched from each tag or "&" to the end of the page would stop the app for
// minutes: each opens in the web screen and reads as a browser reads it, its scripts and styles left out however
// their end tags are written, and every "&" that starts no reference within reach kept as text.
TEST_F(DBWebViewControllerTest, HostilePagesOpenWithTheirTitleTextAndLinksReadWhole) {
  constexpr size_t kMB = 1 << 20;
  // Whole pieces only, never past `bytes`, so the result can fall short: the 14-byte fragment
  // piece fits 74898 times, 1048572 bytes.
  auto filled = [](const std::string& piece, size_t bytes) {
    std::string out;
    out.reserve(bytes);
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
  };
  const std::string ampersands(kMB, '&');
  const std::string fragments = filled("&#&amp&#x&lt &", kMB);
  const std::string link = "<a href='/s?a=1&amp;b=2&'>店&amp;</a>";
  const std::string links = filled(link, kMB);
  // Exact, since `links` holds only whole copies of `link`.
  const size_t linkCount = links.size() / link.size();
  std::string linkWords;
  // Each link's words "店&amp;" read as "店&", so the expected text is that pair once per link.
  for (size_t k = 0; k < linkCount; ++k) linkWords += "店&";
  struct Case {
    const char* name;
    std::string title;
    std::string body;
    std::string text;
    size_t links = 0;
  };
  // The expected text drops scripts, styles and unterminated comments. In the ampersand case the
  // megabyte is both the title and the text, which keeps its final ";".
  const std::vector<Case> cases = {
      {"a megabyte of empty scripts", "页", filled("<script></script>", kMB) + "<p>尾</p>", "尾"},
      {"a megabyte of empty styles", "页", filled("<style></style>", kMB) + "<p>尾</p>", "尾"},
      {"scripts and styles closed in mixed case", "页", filled("<SCRIPT>a</ScRiPt><Style>b</STYLE>", kMB) + "尾", "尾"},
      {"a script whose end never comes", "页", "<p>头</p><script>" + filled("</scrip</</ <\\/script>", kMB), "头"},
      {"a megabyte of script tags never closed", "页", "<p>头</p>" + filled("<script", kMB), "头"},
      {"a megabyte of styles with no end", "页", "<p>头</p>" + filled("<style>", kMB), "头"},
      {"comments with no end", "页", "<p>头</p>" + filled("<!--", kMB), "头"},
      {"a megabyte of ampersands, in the title and before the text's one semicolon", ampersands, ampersands + ";",
       ampersands + ";"},
      {"references cut short, none with its semicolon", "页", fragments, fragments},
      {"a megabyte of links with references in their addresses and words", "页", links, linkWords, linkCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.on("GET", "/hostile", webPage(c.title, c.body));
    auto web = open(backend.url("/hostile"));
    const auto& page = *web->contentWebView();
    EXPECT_FALSE(page.isLoading());
    // Compared with == instead of EXPECT_EQ so a failure prints only sizes and a short prefix, not
    // megabytes of text.
    EXPECT_TRUE(page.pageTitle() == c.title) << page.pageTitle().size() << " bytes of title";
    EXPECT_TRUE(page.pageText() == c.text)
        << page.pageText().size() << " bytes of text: " << page.pageText().substr(0, 80);
    const std::vector<ui::WebLink>& read = page.links();
    EXPECT_EQ(read.size(), c.links);
    // "&amp;" in each address is unescaped to "&" while the bare trailing "&" stays.
    EXPECT_TRUE(std::all_of(read.begin(), read.end(),
                            [](const ui::WebLink& l) { return l.href == "/s?a=1&b=2&" && l.text == "店&"; }));
  }
}

}  // namespace
