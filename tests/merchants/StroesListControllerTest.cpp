// The store-list web screen over a table of scripted pages: the addresses of its five load operations, the links
// it catches, what the page reports through its scripts, the share button, back and close, and where the login
// token may go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/network/ConfigModel.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "core/session/UserManager.h"
#include "merchants/MyVoucherViewController.h"
#include "merchants/SingleShopMapController.h"
#include "merchants/StorePageTitleView.h"
#include "merchants/StroesListController.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"
#include "views/WebPageAddress.h"

using velmo_test::Reply;

namespace {

// The screen with its award in view.
class StoresScreen : public StroesListController {
 public:
  using StroesListController::shareAward;
};

// The login screen as the store pages see it: a screen of that name.
class LoginStandIn : public ui::ViewController {};

// The fake backend serves every scripted page and is both MERCHANT_SITE_URL and the only
// WEB_TRUSTED_HOSTS entry. A second backend, other, answers under another host name and port.
class StroesListControllerTest : public velmo_test::UiTest {
 protected:
  // One scripted page: its path on the site, the text of its title element, and its anchors
  // written into the body in order.
  struct Page {
    const char* path;
    const char* title;
    std::vector<std::pair<const char*, const char*>> links;  // href, text
  };

  StroesListControllerTest() {
    auto& settings = platform::Settings::shared();
    // Site and host list share one base URL. That lets the token cases tell the site's own scheme,
    // host and port apart from any variation of them.
    settings.override("MERCHANT_SITE_URL", backend.baseUrl());
    settings.override("WEB_TRUSTED_HOSTS", backend.baseUrl());
    const Page pages[] = {
        {"/Store/s_list/b1", "Velmo咖啡门店", {{"/Store/Detail2/1002", "湘味小馆"}}},
        {"/Store/Detail2/1002",
         "湘味小馆",
         {{"geo:22.5398,113.9451?q=%E6%B9%98", "到店导航"},
          {"velmo:login", "登录领券"},
          {"velmo:coupon", "查看礼券"},
          {"/Store/Other?next=velmo:login&x=1", "其他"},
          {"/Store/Detail2/1002?from=velmo%3Alogin", "登录(转义)"},
          {"/Store/Detail/1003", "旧版门店"},
          {"/away", "离开"}}},
        {"/Store/Detail/1003", "轻氧健身", {{"/Store/Other", "其他"}}},
        {"/Store/Other", "其他页面", {}},
        {"/msg/details/7", "周末咖啡买一送一", {}},
        {"/Store/Coupon/u1/t1", "全场8折券", {{"velmo:coupon", "查看礼券"}}},
        {"/Store/Detail2/1009", "一家名字很长很长很长很长很长很长很长的门店", {}},
    };
    // Minimal HTML is enough for the web view to report the title and for tests to follow links by
    // href. The UTF-8 charset header lets the non-ASCII titles decode.
    for (const Page& page : pages) {
      std::string html = "<html><head><title>" + std::string(page.title) + "</title></head><body>";
      for (const auto& [href, text] : page.links) html += "<a href=\"" + std::string(href) + "\">" + text + "</a> ";
      backend.on("GET", page.path,
                 Reply::text(html + "</body></html>").withHeader("Content-Type", "text/html; charset=utf-8"));
    }
    // A page of the site that sends the browser elsewhere, and the page it sends to.
    other.on("GET", "/landing",
             Reply::text("<html><head><title>别处</title></head><body>" +
                         std::string("<a href=\"velmo:login\">登录</a></body></html>"))
                 .withHeader("Content-Type", "text/html"));
    // /away redirects with 302 to the other backend's /landing. That page has a velmo:login link,
    // which must not act once the site has been left.
    backend.on("GET", "/away", Reply::text("", 302).withHeader("Location", foreign("/landing")));

    // These values give the query suffix most addresses end in: lat=22.54&lng=113.94, the city
    // percent-encoded, then t=tok-1.
    auto& place = *BaiduLocationManager::instance().locationModel();
    place.latitude = 22.54;
    place.longitude = 113.94;
    place.city = "深圳市";
    AppDataService::instance().setToken("tok-1");
    // Registering this name means a login link pushes a LoginStandIn, which the tests identify by
    // its type.
    ScreenRegistry::shared().add("LoginViewController", [] { return std::make_shared<LoginStandIn>(); });
    root = std::make_shared<ui::ViewController>();
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
  }
  // Clears the shared token so that the next test does not start logged in.
  ~StroesListControllerTest() override { AppDataService::instance().setToken(std::nullopt); }

  // The other side: the same server seen under a name the service does not trust.
  std::string foreign(const std::string& path) const {
    return "http://localhost:" + std::to_string(other.port()) + path;
  }

  // Returns the subclass that exposes shareAward; nothing is loaded or pushed yet.
  std::shared_ptr<StoresScreen> make() {
    auto screen = std::make_shared<StoresScreen>();
    return screen;
  }
  // No script answerer is installed: the web view itself tells the screen the page's address.
  void push(const std::shared_ptr<StroesListController>& screen) {
    navigation->pushViewController(screen, false);
    // Returns only after the screen's first load has finished.
    settle(*screen);
  }
  void settle(StroesListController& screen) {
    // runUntil fails the test if loading never stops. The idle run after it lets work queued by
    // the finished load happen before any assertion.
    ASSERT_TRUE(app.runUntil([&] { return !screen.mainWebView()->isLoading(); }));
    app.runUntilIdle();
  }
  void follow(StroesListController& screen, const std::string& href) {
    screen.mainWebView()->followLink(href);
    settle(screen);
  }
  // loadChainListDatail takes its place from the device, not from store.geo, so this page's
  // address carries lat=22.54&lng=113.94.
  std::shared_ptr<StoresScreen> storePage() {
    auto screen = make();
    NearbyMerchantsModel store;
    store.sid = "1002";
    store.sname = "湘味小馆";
    store.target = backend.baseUrl() + "/Store/Detail2/1002";
    store.geo = "113.5,22.25";
    screen->loadChainListDatail(store);
    push(screen);
    return screen;
  }

  velmo_test::FakeBackend backend;
  velmo_test::FakeBackend other;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(StroesListControllerTest, EachLoadOperationBuildsItsAddressWithPlaceCityAndToken) {
  auto config = std::make_shared<ConfigModel>(ConfigModel::defaults());
  // The {msgid} slot of the template is filled with the notice's ID, so notice 7 gives
  // /msg/details/7.
  config->messagedetailpage = backend.baseUrl() + "/msg/details/{msgid}";
  UserManager::instance().setConfigModel(config);
  const std::string site = backend.baseUrl();
  const std::string city = "&city=%E6%B7%B1%E5%9C%B3%E5%B8%82";
  NearbyMerchantsModel store;
  store.sid = "1002";
  store.target = site + "/Store/Detail2/1002";
  // The store's geo is longitude first: for the map opener, 113.5,22.25 becomes
  // lat=22.25&lng=113.5.
  store.geo = "113.5,22.25";
  PushInfoModel notice;
  notice.ID = "7";
  // The notice's geo is latitude first, yet it yields the same lat=22.25&lng=113.5 as the store.
  notice.geo = "22.25,113.5";
  SingleMyVoucherModel voucher;
  voucher.UId = "u1";
  voucher.VId = "t1";
  struct Case {
    const char* opener;
    std::function<void(StroesListController&)> load;
    std::string expected;
  };
  // Every address is the path followed by lat, lng, city and t in that order. Only the shop and
  // notice openers take the place from their model; the others use the device place.
  const Case cases[] = {
      {"a chain brand", [](auto& s) { s.loadWebViewData("b1"); },
       site + "/Store/s_list/b1?lat=22.54&lng=113.94" + city + "&t=tok-1"},
      {"a category row", [&](auto& s) { s.loadChainListDatail(store); },
       site + "/Store/Detail2/1002?lat=22.54&lng=113.94" + city + "&t=tok-1"},
      {"a shop on the map, placed at the shop", [&](auto& s) { s.loadMerchantDetail(store); },
       site + "/Store/Detail2/1002?lat=22.25&lng=113.5" + city + "&t=tok-1"},
      {"a notice on the map, placed at the notice", [&](auto& s) { s.loadDisCountDetail(notice); },
       site + "/msg/details/7?lat=22.25&lng=113.5" + city + "&t=tok-1"},
      {"a voucher", [&](auto& s) { s.loadVoucherDetail(voucher); },
       site + "/Store/Coupon/u1/t1?lat=22.54&lng=113.94" + city + "&t=tok-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    // Called before the screen is pushed: the operation makes the view and its web view first.
    auto screen = make();
    c.load(*screen);
    ASSERT_TRUE(screen->mainWebView());
    ASSERT_TRUE(screen->request());
    EXPECT_EQ(screen->request()->url, c.expected);
    // shareInfoUrl holds the percent-unescaped form of the loaded address; value_or("?") makes a
    // failed unescape a mismatch.
    EXPECT_EQ(screen->shareInfoUrl(), web_page_address::percentUnescaped(c.expected).value_or("?"))
        << "as the web view was let load it";
    push(screen);
    EXPECT_EQ(screen->currentUrl(), c.expected) << "loaded";
    navigation->popToRootViewControllerAnimated(false);
  }
  // Two openers target /Store/Detail2/1002, so exactly two requests there show each push loaded
  // once.
  EXPECT_EQ(backend.requestsTo("/Store/Detail2/1002").size(), 2u);
}

TEST_F(StroesListControllerTest, TheTokenGoesOnlyToTheSitesOwnHostAndOtherPagesOpenOutside) {
  // Without a token, place and city are still appended, and the query ends in an empty t=.
  const std::string tail = "?lat=22.54&lng=113.94&city=%E6%B7%B1%E5%9C%B3%E5%B8%82&t=";
  struct Case {
    const char* name;
    std::string target;
    bool opensOutside;
  };
  const Case cases[] = {
      {"another host", foreign("/Store/Detail2/1002"), true},
      {"the site's host and port over another scheme", "https://127.0.0.1:" + std::to_string(backend.port()) + "/x",
       true},
      {"another port of the site's host", "http://127.0.0.1:" + std::to_string(other.port()) + "/x", true},
      {"the site's name as a user before another host",
       backend.baseUrl() + "@localhost:" + std::to_string(other.port()) + "/x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the count of opened URLs before and after shows whether the target was handed
    // outside the app.
    const size_t opened = ui::Application::shared().openedURLs().size();
    auto screen = make();
    NearbyMerchantsModel store;
    store.target = c.target;
    screen->loadChainListDatail(store);
    // The request keeps the target untouched, with no token value, even though it is not loaded in
    // the app.
    EXPECT_EQ(screen->request()->url, c.target + tail) << "no token";
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened + (c.opensOutside ? 1 : 0));
    screen->mainWebView()->stopLoading();
  }
  // The other backend receiving nothing confirms that the outside cases never fetched that page
  // inside the app.
  EXPECT_TRUE(other.requestsTo("/Store/Detail2/1002").empty()) << "nothing of another host loads in the app";

  // A link to another host leaves the site by opening outside; the page and the share address stay.
  auto screen = storePage();
  const std::string shared = screen->shareInfoUrl();
  // The followed link goes to the other backend, so it is handed outside; the current page, title
  // and share address remain those of the store.
  follow(*screen, foreign("/elsewhere"));
  EXPECT_EQ(ui::Application::shared().openedURLs().back(), foreign("/elsewhere"));
  EXPECT_EQ(screen->title(), "湘味小馆");
  EXPECT_EQ(screen->shareInfoUrl(), shared);
  EXPECT_TRUE(other.requestsTo("/elsewhere").empty());

  // A login afterwards reloads the site's page with the new token, and never another host's.
  AppDataService::instance().setToken("tok-2");
  // Posting the reload notification after the token changes makes the screen rebuild its request.
  // The reloaded address keeps the store's path, but its query now holds only t.
  platform::NotificationCenter::defaultCenter().post(StroesListController::kReloadMerchantsWebView);
  settle(*screen);
  EXPECT_EQ(screen->request()->url, backend.baseUrl() + "/Store/Detail2/1002?t=tok-2");
  EXPECT_EQ(backend.requestsTo("/Store/Detail2/1002").back().queryValue("t"), "tok-2");
}

TEST_F(StroesListControllerTest, SiteLinksAreCaughtOnTheUnescapedAddressAndOnlyFromTheSitesPages) {
  struct Case {
    const char* name;
    std::string href;
    std::string pushedTitle;  // of the screen on top afterwards, "" when the page stays
    std::string loadedPath;   // asked of the site, "" when nothing is
  };
  // The two path cases containing velmo:login show that the check runs on the unescaped address
  // and needs that text at its end. %3A unescapes so the query ends in velmo:login and is caught;
  // the same text followed by &x=1 loads as an ordinary page.
  const Case cases[] = {
      {"a place", "geo:22.5398,113.9451?q=%E6%B9%98", "商户", ""},
      {"a place with no query", "geo:1.5,2.5", "商户", ""},
      {"the login", "velmo:login", "login", ""},
      {"the login, escaped in the query's end", "/Store/Detail2/1002?from=velmo%3Alogin", "login", ""},
      {"the login text followed by more is a page", "/Store/Other?next=velmo:login&x=1", "", "/Store/Other"},
      {"the vouchers", "velmo:coupon", "vouchers", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = storePage();
    // The earlier request count is read only for cases that expect a page load.
    const size_t asked = c.loadedPath.empty() ? 0 : backend.requestsTo(c.loadedPath).size();
    follow(*screen, c.href);
    auto top = navigation->topViewController();
    if (c.pushedTitle == "商户") {
      auto map = std::dynamic_pointer_cast<SingleShopMapController>(top);
      ASSERT_TRUE(map);
      EXPECT_EQ(map->title(), "商户");
      // substr(4, find('?') - 4) drops "geo:" and any query, giving "22.5398,113.9451". For
      // "geo:1.5,2.5", find returns npos, so the length is huge and the rest, "1.5,2.5", is taken.
      EXPECT_EQ(map->location(), c.href.substr(4, c.href.find('?') - 4));
    } else if (c.pushedTitle == "login") {
      EXPECT_TRUE(std::dynamic_pointer_cast<LoginStandIn>(top));
    } else if (c.pushedTitle == "vouchers") {
      EXPECT_TRUE(std::dynamic_pointer_cast<MyVoucherViewController>(top)) << "no tab bar: on the screen's own stack";
    } else {
      EXPECT_EQ(top, screen);
      EXPECT_EQ(backend.requestsTo(c.loadedPath).size(), asked + 1);
      // After a followed site link, the share address becomes the full address of the new page.
      EXPECT_EQ(screen->shareInfoUrl(), backend.baseUrl() + c.href);
    }
    navigation->popToRootViewControllerAnimated(false);
  }

  // A page of the site that redirects elsewhere speaks no more for the site: its "velmo:" links do nothing.
  auto screen = storePage();
  follow(*screen, "/away");
  // The redirect leaves the screen on the other host's page, whose links no longer count as the
  // site's.
  ASSERT_EQ(screen->currentUrl(), foreign("/landing"));
  follow(*screen, "velmo:login");
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(StroesListControllerTest, ThePageReportsTitleAndAddressAndTheShareButtonFollowsStoreDetailPages) {
  auto screen = make();
  screen->loadWebViewData("b1");
  push(screen);
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* title;
    bool sharable;
  };
  // The share button shows only on /Store/Detail2/ and /Store/Detail/ store pages, never on the
  // brand list or another site page.
  const Step steps[] = {
      {"the brand's list", [] {}, "Velmo咖啡门店", false},
      {"a store", [&] { follow(*screen, "/Store/Detail2/1002"); }, "湘味小馆", true},
      {"an older store page", [&] { follow(*screen, "/Store/Detail/1003"); }, "轻氧健身", true},
      {"another page", [&] { follow(*screen, "/Store/Other"); }, "其他页面", false},
      {"back through the history", [&] { screen->onTapLeftButton(), settle(*screen); }, "轻氧健身", true},
      {"and back again", [&] { screen->onTapLeftButton(), settle(*screen); }, "湘味小馆", true},
      {"and to the first page", [&] { screen->onTapLeftButton(), settle(*screen); }, "Velmo咖啡门店", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(screen->title(), step.title);
    // On every step, including after going back, currentUrl matches the web view's own request.
    EXPECT_EQ(screen->currentUrl(), screen->mainWebView()->request()->url);
    EXPECT_EQ(!screen->shareButton()->isHidden(), step.sharable);
  }
  // On the first page, back has no history left, so it pops the screen.
  screen->onTapLeftButton();
  app.runUntilIdle();
  EXPECT_EQ(navigation->topViewController(), root) << "back on the first page leaves";

  auto deep = storePage();
  follow(*deep, "/Store/Other");
  // Close pops the screen even though web history remains.
  deep->onTapCloseButton();
  app.runUntilIdle();
  EXPECT_EQ(navigation->topViewController(), root) << "close leaves at once";
}

// A page the site answers with an error status did not load, whatever it holds: the screen says so, as for a page
// it cannot reach.
TEST_F(StroesListControllerTest, APageTheSiteAnswersWithAnErrorStatusSaysItDidNotLoad) {
  // /Store/Gone answers 404 with an empty body; /Store/Broken answers 500 with a full HTML page.
  backend.on("GET", "/Store/Gone", Reply::text("", 404));
  backend.on("GET", "/Store/Broken",
             Reply::text("<html><head><title>出错了</title></head><body></body></html>", 500)
                 .withHeader("Content-Type", "text/html; charset=utf-8"));
  auto screen = make();
  screen->loadWebViewData("b1");
  push(screen);
  const auto toasts = [&] {
    std::vector<std::string> texts;
    for (const auto& toast : CustomToastView::toastForView(*window)) texts.push_back(toast->textLabel()->text());
    return texts;
  };
  EXPECT_TRUE(toasts().empty());
  for (const char* path : {"/Store/Gone", "/Store/Broken"}) {
    SCOPED_TRACE(path);
    follow(*screen, path);
    EXPECT_EQ(toasts(), std::vector<std::string>{StroesListController::kLoadFailedText});
    // The five seconds let the earlier toast go, so each path's check sees only its own single
    // toast.
    app.advance(std::chrono::seconds(5));
    app.runUntilIdle();
  }
  // Although the 500 reply counts as a failed load, the title its HTML carries is still shown.
  EXPECT_EQ(screen->title(), "出错了") << "the page's own words show";
}

// A store's name too long for the bar is cut to the room between what the bar's items draw: its right end stands
// the title's gap clear of the share mark's near edge, as its left end stands clear of the close mark.
TEST_F(StroesListControllerTest, ATitleTooLongForTheBarIsCutClearOfTheMarksOnEitherSide) {
  auto screen = make();
  NearbyMerchantsModel store;
  store.sid = "1009";
  store.sname = "一家名字很长很长很长很长很长很长很长的门店";
  store.target = backend.baseUrl() + "/Store/Detail2/1009";
  screen->loadChainListDatail(store);
  push(screen);
  // Both the window and the title view are laid out, so the frames read below are final.
  window->layoutIfNeeded();
  ASSERT_FALSE(screen->shareButton()->isHidden());
  auto titleView = std::dynamic_pointer_cast<StorePageTitleView>(screen->navigationItem().titleView());
  ASSERT_TRUE(titleView);
  titleView->layoutIfNeeded();
  const auto& label = titleView->titleLabel();
  ASSERT_EQ(label->text(), store.sname);
  // Converting each bounds rectangle to window coordinates puts the label and both button images
  // in one space.
  const auto inWindow = [](const ui::View& view) { return view.convertRect(view.bounds(), nullptr); };
  const ui::Rect title = inWindow(*label);
  const ui::Rect share = inWindow(*screen->shareButton()->imageView());
  const ui::Rect close = inWindow(*screen->closeButton()->imageView());
  // sizeThatFits({0, 0}) gives the label's natural single-line width; a narrower frame means the
  // text was cut.
  EXPECT_LT(title.width(), label->sizeThatFits({0, 0}).width) << "the name is cut";
  EXPECT_NEAR(title.maxX(), share.minX() - StorePageTitleView::kGap, 1e-9);
  // Unlike the right edge, the left edge need only clear the close mark by at least the gap; the
  // 1e-9 absorbs rounding.
  EXPECT_GE(title.minX(), close.maxX() + StorePageTitleView::kGap - 1e-9);
}

TEST_F(StroesListControllerTest, TheShareNamesThePageAndTheAwardNamesTheStoreOrTheNoticeNeverNull) {
  auto store = storePage();
  store->shareButtonClicked();
  auto panel = store->shareView();
  EXPECT_EQ(panel->shareTitle(), "湘味小馆");
  EXPECT_EQ(panel->shareContent(), "湘味小馆");
  // The shared address keeps the city but drops lat, lng and t.
  EXPECT_EQ(panel->shareURL(), backend.baseUrl() + "/Store/Detail2/1002?city=%E6%B7%B1%E5%9C%B3%E5%B8%82")
      << "neither place nor token is shared";
  EXPECT_EQ(store->shareAward().relatedId, "1002");
  // A store page gives award type 3, and the award's related id is the store's sid.
  EXPECT_EQ(store->shareAward().type, 3);
  EXPECT_EQ(store->shareAward().remark, "分享消息送墨币");
  EXPECT_EQ(store->shareAward().rewardTitle, "分享商户成功");
  panel->dismiss();
  app.runUntilIdle();

  auto config = std::make_shared<ConfigModel>(ConfigModel::defaults());
  // A notice address is built from this template, so the config must be in place before
  // loadDisCountDetail.
  config->messagedetailpage = backend.baseUrl() + "/msg/details/{msgid}";
  UserManager::instance().setConfigModel(config);
  auto notice = make();
  PushInfoModel message;
  message.ID = "7";
  message.MessageTitle = "周末咖啡买一送一";
  message.alert = "任意咖啡买一送一";
  notice->loadDisCountDetail(message);
  push(notice);
  notice->shareButtonClicked();
  EXPECT_EQ(notice->shareView()->shareTitle(), "周末咖啡买一送一");
  EXPECT_EQ(notice->shareView()->shareContent(), "任意咖啡买一送一");
  EXPECT_EQ(notice->shareAward().relatedId, "7");
  notice->shareView()->dismiss();
  app.runUntilIdle();

  auto brand = make();
  brand->loadWebViewData("b1");
  push(brand);
  // A brand list has no store or notice, so its award's relatedId is an empty string.
  EXPECT_EQ(brand->shareAward().relatedId, "");
}

TEST_F(StroesListControllerTest, TheVouchersLinkLandsOnTheVouchersTabAndKeepsTheScreenItPushed) {
  auto delegate = std::make_shared<AppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  // The tab controller comes from the app delegate, so the vouchers tab here is the app's own
  // fourth tab.
  auto tabs = delegate->tabBarController();
  window->setRootViewController(tabs);
  app.runUntilIdle();
  ASSERT_GT(tabs->viewControllers().size(), 3u);
  auto tab = [&](size_t index) {
    return std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[index]);
  };

  // The link is followed both from tab 0 and from the vouchers tab itself.
  for (size_t from : {size_t{0}, size_t{3}}) {
    SCOPED_TRACE(from);
    tabs->setSelectedIndex(from);
    navigation = tab(from);
    auto screen = storePage();
    follow(*screen, "velmo:coupon");
    EXPECT_EQ(tabs->selectedIndex(), 3u);
    // In both cases the vouchers tab ends with its root and one MyVoucherViewController; opening
    // from tab 3 does not leave the store screen underneath.
    ASSERT_EQ(tab(3)->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyVoucherViewController>(tab(3)->topViewController()));
    if (from == 0) {
      EXPECT_EQ(tab(0)->viewControllers().size(), 1u) << "the screen's own tab back at its root";
    }
    tab(3)->popToRootViewControllerAnimated(false);
    app.runUntilIdle();
  }

  // With style 1 the link only closes the screen.
  tabs->setSelectedIndex(0);
  navigation = tab(0);
  auto screen = storePage();
  // Style 1 makes the coupon link pop the store screen without switching tabs or pushing the
  // vouchers screen.
  screen->setStyle(1);
  follow(*screen, "velmo:coupon");
  app.runUntilIdle();
  EXPECT_EQ(tab(0)->viewControllers().size(), 1u);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  // Clears the delegate so that later tests do not use this app delegate.
  ui::Application::shared().setDelegate(nullptr);
}

}  // namespace
