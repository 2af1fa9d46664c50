#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/UserManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "shell/MessageDetailsViewController.h"
#include "shell/PushManager.h"
#include "support/DrawnInk.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/CollectViewCell.h"
#include "views/CustomToastView.h"
#include "views/MapLocationScreen.h"
#include "views/ScreenRegistry.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

// Path the point award is posted to. awards() counts requests to it, and that count builds up over
// a whole test because the backend is shared.
constexpr const char* kAward = "/app/integral";
// Router endpoint the subscription pop-up posts to; the method form field tells which call it is.
constexpr const char* kRouterPath = "/forward/api/rest/router";

// The screens the page opens live in libraries above the shell; these stand in for them by name.
struct NamedScreen : ui::ViewController {
  // Only the name is kept, so a test can tell which screen was pushed by casting the top
  // controller and reading its name.
  explicit NamedScreen(std::string n) : name(std::move(n)) {}
  std::string name;
};
// Registered under the map screen's name. It also implements MapLocationScreen, so the location
// the controller passes can be read back; "(unset)" means none was passed.
struct MapScreen : NamedScreen, MapLocationScreen {
  MapScreen() : NamedScreen("SingleShopMapController") {}
  void setLocation(const std::string& l) override { location = l; }
  std::string location = "(unset)";
};

// Builds an HTML reply whose title element and body both hold the given text, so pageTitle() can
// be checked against it. The content type marks it as an HTML page rather than plain text.
Reply page(const std::string& title) {
  Reply reply = Reply::text("<html><head><title>" + title + "</title></head><body>" + title + "</body></html>");
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

// The default ID "7" is why page requests go to /msg/details/7. The geo value is the place the map
// screen receives, and the title and alert fill the share panel.
PushInfoModel message(const std::string& id = "7") {
  PushInfoModel m;
  m.ID = id;
  m.MessageTitle = "周末咖啡买一送一";
  m.alert = "本周六日到店，任意咖啡买一送一。";
  m.geo = "22.5405,113.9432";
  return m;
}

class MessageDetailsViewControllerTest : public velmo_test::UiTest {
 protected:
  // Every server base URL points at the fake backend, and the trusted-hosts list holds only the
  // backend's base URL, so by default the token is added to backend pages alone. Screens the
  // controller opens are created by name through ScreenRegistry. Default replies serve any detail
  // page and the official site.
  MessageDetailsViewControllerTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
    platform::Device::current().updateProfile(
        [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::WiFi; });
    auto& settings = platform::Settings::shared();
    for (const char* name : {"APP_SERVER_BASE_URL", "PUSH_PAGE_BASE_URL", "ROUTER_BASE_URL"}) {
      settings.override(name, backend.baseUrl());
    }
    settings.override("OFFICIAL_SITE_URL", backend.url("/official"));
    settings.override("WEB_TRUSTED_HOSTS", backend.baseUrl());
    auto& screens = ScreenRegistry::shared();
    screens.add("LoginViewController", [] { return std::make_shared<NamedScreen>("LoginViewController"); });
    screens.add("SingleShopMapController", [] { return std::make_shared<MapScreen>(); });
    backend.onPrefix("GET", "/msg/details/", page("消息"));
    backend.on("GET", "/official", page("官方网站"));
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
  }
  // Waits for background work and clears the loop, so no timer or reply from this test fires into
  // the next one.
  ~MessageDetailsViewControllerTest() override {
    app.process().waitForBackgroundWork();
    app.loop().clear();
  }

  // Logs in with a stored total of "100", the baseline the award tests compare against.
  void logIn(const std::string& token = "tok-1") {
    AppDataService::instance().setToken(token);
    AppDataService::instance().setIsLogin(true);
    AppDataService::instance().setTotalIntegral(std::string("100"));
  }
  // The inbox's way in: title, message, push; then the page loads.
  std::shared_ptr<MessageDetailsViewController> open(const PushInfoModel& m = message()) {
    auto details = std::make_shared<MessageDetailsViewController>();
    details->setPushInfo(m);
    details->setTitle("消息详情");
    // The order follows the inbox: push info and title are set before messageDetails builds the
    // request, and the screen is pushed last.
    details->messageDetails(m);
    navigation->pushViewController(details, false);
    settle(*details);
    tick(1s);  // the loading HUD fades out
    return details;
  }
  void settle(MessageDetailsViewController& details) {
    // Waits for the web view to stop loading, then drains everything the finished load started,
    // such as the share button's changes.
    EXPECT_TRUE(app.runUntil([&] { return !details.myWebView()->isLoading(); }));
    settle();
  }
  // Background firings post to the main loop, whose tasks may start background work again.
  void settle() {
    // runUntilIdle returns how many tasks it ran. The loop stops only when a pass that first
    // waited for background work runs none, so a chain of background reply, main task and new
    // request settles fully.
    do {
      app.process().waitForBackgroundWork();
    } while (app.runUntilIdle() > 0);
  }
  void tick(std::chrono::milliseconds d = 1s) {
    // The clock moves only here and in app.advance, so each countdown step needs its own tick.
    app.advance(d);
    settle();
  }
  // The page goes to `href`; what that starts on the screen runs.
  void follow(MessageDetailsViewController& details, const std::string& href) {
    details.myWebView()->followLink(href);
    settle();
  }
  std::vector<RecordedRequest> awards() const { return backend.requestsTo(kAward); }
  // Runs until `count` award requests were sent and the reply of the last one was handled.
  void awaitAward(size_t count, const std::function<bool()>& handled) {
    // ASSERT ends this helper at once if the request never comes. The predicate then waits for the
    // reply's effect on screen, because a request can be recorded before its reply is handled.
    ASSERT_TRUE(app.runUntil([&] { return awards().size() >= count; }));
    EXPECT_TRUE(app.runUntil(handled));
    settle();
  }
  static std::string title(const MessageDetailsViewController& details) {
    // The share button's normal-state title, or empty when it has none; the countdown digits and
    // point messages all appear here.
    return details.shareButton()->titleForState(ui::ControlState::Normal).value_or("");
  }
  static bool showsShareIcon(const MessageDetailsViewController& details) {
    auto normal = details.shareButton()->imageForState(ui::ControlState::Normal);
    auto pressed = details.shareButton()->imageForState(ui::ControlState::Highlighted);
    // True only for the share button's final state: both share images, touches enabled and no
    // title. Any countdown digit or point message makes it false.
    return normal && pressed && normal->name().find("ic_actionbar_share_normal") != std::string::npos &&
           pressed->name().find("ic_actionbar_share_pressed") != std::string::npos &&
           details.shareButton()->isUserInteractionEnabled() && title(details).empty();
  }
  // Same as the reference overload, for callers holding the shared pointer.
  static std::string title(const std::shared_ptr<MessageDetailsViewController>& details) {
    return details->shareButton()->titleForState(ui::ControlState::Normal).value_or("");
  }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    // Text of the newest toast on the window, or empty when none is showing; where it matters,
    // tests hide older toasts first.
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  velmo_test::FakeBackend backend;
  // Bottom of the stack; tests compare topViewController() with it to see how far back went.
  std::shared_ptr<BaseViewController> root = std::make_shared<BaseViewController>();
  std::shared_ptr<ui::NavigationController> navigation;
};

// The address is the configured template with every {msgid} replaced by the escaped ID. The token
// is appended as t, after ? or &, only when logged in and the host is trusted. Trusted means the
// backend's host with the same port, or the named host on its scheme's default port or any host
// under it. Another port, no port, another name for the same machine, or a host that only starts
// or ends alike gets no token.
TEST_F(MessageDetailsViewControllerTest, ThePageAddressEscapesTheIdAndCarriesTheTokenOnlyToTheServicesHosts) {
  const std::string base = backend.baseUrl();
  // Another program on this machine listens on another port of the same address.
  const std::string otherPort = "http://127.0.0.1:" + std::to_string(backend.port() % 65535 + 1);
  struct Case {
    std::string name;
    std::string page;  // the configuration's template
    std::string id;
    bool loggedIn;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"a guest", base + "/msg/details/{msgid}", "7", false, base + "/msg/details/7"},
      {"a user", base + "/msg/details/{msgid}", "7", true, base + "/msg/details/7?t=tok-1"},
      {"a template with a query", base + "/msg?id={msgid}&from=push", "7", true, base + "/msg?id=7&from=push&t=tok-1"},
      {"every placeholder", base + "/m/{msgid}?again={msgid}", "12", true, base + "/m/12?again=12&t=tok-1"},
      {"an id that would add a field", base + "/msg?id={msgid}", "7&t=evil", true,
       base + "/msg?id=7%26t%3Devil&t=tok-1"},
      {"an id that would leave the path", base + "/msg/{msgid}/page", "../../admin?x#y", false,
       base + "/msg/..%2F..%2Fadmin%3Fx%23y/page"},
      {"another host", "http://pages.elsewhere.example/msg/{msgid}", "7", true, "http://pages.elsewhere.example/msg/7"},
      {"a host that only begins like ours", "http://127.0.0.1.elsewhere.example/msg/{msgid}", "7", true,
       "http://127.0.0.1.elsewhere.example/msg/7"},
      {"a name before our address", "http://1.127.0.0.1/msg/{msgid}", "7", true, "http://1.127.0.0.1/msg/7"},
      {"another port of our address", otherPort + "/msg/{msgid}", "7", true, otherPort + "/msg/7"},
      {"our address without its port", "http://127.0.0.1/msg/{msgid}", "7", true, "http://127.0.0.1/msg/7"},
      {"our port under another name", "http://localhost:" + std::to_string(backend.port()) + "/msg/{msgid}", "7", true,
       "http://localhost:" + std::to_string(backend.port()) + "/msg/7"},
      {"our named host at another port", "http://pages.velmo.example:8080/msg/{msgid}", "7", true,
       "http://pages.velmo.example:8080/msg/7"},
      {"our named host at its https port", "https://pages.velmo.example:443/msg/{msgid}", "7", true,
       "https://pages.velmo.example:443/msg/7?t=tok-1"},
      {"a host under our named one", "http://news.pages.velmo.example/msg/{msgid}", "7", true,
       "http://news.pages.velmo.example/msg/7?t=tok-1"},
      {"a host that only ends like ours", "http://evilpages.velmo.example/msg/{msgid}", "7", true,
       "http://evilpages.velmo.example/msg/7"},
      {"our named host inside another", "http://pages.velmo.example.elsewhere.example/msg/{msgid}", "7", true,
       "http://pages.velmo.example.elsewhere.example/msg/7"},
  };
  // Trusted hosts are a comma-separated list, and the named host is given without a port.
  platform::Settings::shared().override("WEB_TRUSTED_HOSTS", backend.baseUrl() + ", pages.velmo.example");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The token is set in every case, so the login flag alone decides whether it is sent.
    AppDataService::instance().setToken(std::string("tok-1"));
    AppDataService::instance().setIsLogin(c.loggedIn);
    ConfigModel config = ConfigModel::defaults();
    config.messagedetailpage = c.page;
    UserManager::instance().setConfigModel(std::make_shared<const ConfigModel>(config));
    // A fresh controller per case that is never shown. request() holds what messageDetails built
    // from the configuration set just above.
    MessageDetailsViewController details;
    details.messageDetails(message(c.id));
    ASSERT_TRUE(details.request());
    // For example, the ID "7&t=evil" becomes 7%26t%3Devil, so it stays a single query value and
    // the real t field comes after it.
    EXPECT_EQ(details.request()->url, c.address);
  }

  MessageDetailsViewController site;
  // With an empty argument it loads the OFFICIAL_SITE_URL setting, which the fixture pointed at
  // the backend's /official page.
  site.loadOfficerWebsite("");
  EXPECT_EQ(site.request()->url, backend.url("/official")) << "the official site gets no token";
}

// The countdown starts only when the page follows velmo:counter. It shows 5 at once and one less
// each second. At five seconds one award is posted; then the title shows the point, a second later
// the new total, and a second after that the share icon.
TEST_F(MessageDetailsViewControllerTest, AReaderCountsDownFiveSecondsThenEarnsAPointAndSeesTheShareIcon) {
  logIn();
  backend.on("POST", kAward, Reply::json(R"({"value":"5","totalValue":"1255"})"));
  auto details = open();
  // Logged in, so the page request carries the token as t.
  EXPECT_EQ(backend.requestsTo("/msg/details/7").at(0).queryValue("t"), "tok-1");
  EXPECT_FALSE(details->shareButton()->isHidden()) << "shown once the page is there";
  EXPECT_TRUE(title(details).empty());
  // The button is visible but blank, with no title and no image, until a counter or nocounter
  // link.
  EXPECT_FALSE(details->shareButton()->imageForState(ui::ControlState::Normal));

  follow(*details, "velmo:counter");
  EXPECT_TRUE(details->isCounting());
  EXPECT_EQ(title(details), "5");
  EXPECT_FALSE(details->shareButton()->isUserInteractionEnabled()) << "no touches while counting";
  for (const char* shown : {"4", "3", "2", "1"}) {
    tick();
    EXPECT_EQ(title(details), shown);
  }
  // A second countdown link while one runs starts nothing beside it.
  follow(*details, "velmo:counter");
  // 999 ms after the second link the title is still 1 and nothing is posted. 1 ms more completes
  // five seconds from the first link, and the award goes out. A restarted countdown would show a
  // higher digit here.
  tick(999ms);
  EXPECT_EQ(title(details), "1");
  EXPECT_TRUE(awards().empty()) << "nothing before 5 s";
  tick(1ms);
  // The predicate accepts either a point message or the share icon, whichever the reply leads to.
  awaitAward(1, [&] { return title(details) != "" || showsShareIcon(*details); });
  ASSERT_EQ(awards().size(), 1u);
  const auto sent = awards()[0];
  EXPECT_EQ(sent.formValue("relatedid"), "7");
  EXPECT_EQ(sent.formValue("type"), "2");
  EXPECT_EQ(sent.formValue("remark"), "查看未读消息送墨币");
  // The reading award sends an empty platform; the shared-message award below names one.
  EXPECT_EQ(sent.formValue("platform"), "");
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-1");
  // The stored total is replaced by the reply's totalValue.
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "1255");
  EXPECT_EQ(title(details), "墨币+1") << "one point, whatever the reply's value";
  tick();
  EXPECT_EQ(title(details), "总墨币1255");
  tick();
  EXPECT_TRUE(showsShareIcon(*details));
  EXPECT_FALSE(details->isCounting());

  // Ten more seconds show that no second timer is left to post another award.
  tick(10s);
  EXPECT_EQ(awards().size(), 1u) << "one timer, one award";
}

// Whenever no point is granted, the title goes from the last digit straight to the share icon, and
// the stored total of 100 stays. A guest posts nothing. A refusal in an error object, a 503 and a
// grant without totalValue each post once; only the grant still shows the point and then the
// stored total.
TEST_F(MessageDetailsViewControllerTest, AGuestOrARefusedAwardGoesFromTheCountdownStraightToTheShareIcon) {
  struct Case {
    std::string name;
    bool loggedIn;
    std::optional<Reply> reply;
    std::string total;
  };
  const std::vector<Case> cases = {
      {"a guest", false, std::nullopt, "100"},
      {"a refused award", true, Reply::json(R"({"error":{"code":"3","message":"已领取"},"value":"1"})"), "100"},
      {"a server fault", true, Reply::text("busy", 503), "100"},
      {"a granted award without a total", true, Reply::json(R"({"value":"1"})"), "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The backend and its recorded requests last for the whole test, so before is the count left
    // by earlier cases.
    AppDataService::instance().setIsLogin(c.loggedIn);
    AppDataService::instance().setToken(std::string("tok-1"));
    AppDataService::instance().setTotalIntegral(std::string("100"));
    // A guest case registers no reply, so any award request it made would still show in the count.
    if (c.reply) backend.on("POST", kAward, *c.reply);
    const size_t before = awards().size();
    auto details = open();
    if (!c.loggedIn) {
      EXPECT_EQ(backend.requestsTo("/msg/details/7").back().rawQuery, "") << "no token";
    }
    follow(*details, "velmo:counter");
    tick(5s);
    if (c.loggedIn) awaitAward(before + 1, [&] { return title(details) != "" || showsShareIcon(*details); });
    EXPECT_EQ(awards().size(), before + (c.loggedIn ? 1 : 0));
    if (c.name == "a granted award without a total") {
      EXPECT_EQ(title(details), "墨币+1");
      tick(1s);
      EXPECT_EQ(title(details), "总墨币100") << "the stored total stays";
      tick(1s);
    }
    EXPECT_TRUE(showsShareIcon(*details));
    EXPECT_EQ(AppDataService::instance().totalIntegral(), c.total);
    // Pops the screen so the next case opens a new one.
    navigation->popToRootViewControllerAnimated(false);
  }
}

// The back button pops to the root, cancels the countdown and lets the screen be freed. Leaving
// any other way keeps the timer, which holds the screen until its award and point messages are
// done.
TEST_F(MessageDetailsViewControllerTest, BackCancelsTheCountdownButLeavingOtherwiseDoesNot) {
  logIn();
  backend.on("POST", kAward, Reply::json(R"({"value":"5","totalValue":"1255"})"));
  // A screen between the root and the message, to show that back skips past it.
  navigation->pushViewController(std::make_shared<BaseViewController>(), false);
  auto details = open();
  follow(*details, "velmo:counter");
  tick(2s);
  ASSERT_TRUE(details->backButton());
  ASSERT_ACTS(ui::tap(*details->backButton()));
  tick(1s);
  EXPECT_EQ(navigation->topViewController(), root) << "back to the root, past the screen under it";
  EXPECT_FALSE(details->isCounting());
  // After reset only the weak pointer is left, so expiry proves nothing else, the timer included,
  // still owns the screen.
  std::weak_ptr<MessageDetailsViewController> gone = details;
  details.reset();
  tick(10s);
  EXPECT_TRUE(awards().empty());
  EXPECT_TRUE(gone.expired()) << "the cancelled timer lets the screen go";

  // A screen pushed on top, or the screen taken off the stack, leaves the countdown running to its award.
  details = open();
  follow(*details, "velmo:counter");
  tick(2s);
  navigation->pushViewController(std::make_shared<NamedScreen>("other"), false);
  navigation->popToRootViewControllerAnimated(false);
  gone = details;
  details.reset();
  EXPECT_FALSE(gone.expired()) << "the timer keeps the screen";
  // Two seconds passed before, so three more complete the countdown.
  tick(3s);
  awaitAward(1, [] { return AppDataService::instance().totalIntegral() == "1255"; });
  EXPECT_EQ(awards().size(), 1u);
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "1255");
  // The point, total and share-icon steps take two more seconds; after them the timer lets the
  // screen go.
  tick(3s);
  EXPECT_TRUE(gone.expired()) << "and lets it go once it is done";
}

// Counter and nocounter links load, starting the countdown or showing the share icon at once.
// Nocounter is found even with its colon percent-encoded. The login link is blocked, also as the
// fragment of a page address, and pushes the login screen with kLoginChannel set. A geo link is
// blocked and pushes the map screen. An ordinary page address loads.
TEST_F(MessageDetailsViewControllerTest, EachLinkOfThePageDoesItsOwnThing) {
  struct Case {
    std::string href;
    bool loads;  // let through to the web view
    std::string pushed;
  };
  const std::vector<Case> cases = {
      {"velmo:counter", true, ""},
      {"velmo:counter?from=page", true, ""},
      {"velmo:nocounter", true, ""},
      {"velmo%3Anocounter", true, ""},
      {"velmo:login", false, "LoginViewController"},
      {"/msg/details/7#velmo:login", false, "LoginViewController"},
      {"geo:22.5405,113.9432", false, "SingleShopMapController"},
      {"/msg/details/8", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    // Cleared in each case, so the check below sees only the flag this case set.
    platform::UserDefaults::standard().setBool(false, MessageDetailsViewController::kLoginChannel);
    auto details = open();
    const size_t pages = backend.requestsTo("/msg/details/8").size();
    CustomToastView::hideAllToastsForView(*window);
    // Replaces the screen as the web view's delegate, forwarding each call to it and recording the
    // load decision, so the test sees what the screen answered for the followed link.
    struct Watch : ui::WebViewDelegate {
      std::shared_ptr<MessageDetailsViewController> screen;
      std::optional<bool> allowed;
      bool shouldStartLoadWithRequest(ui::WebView& w, const ui::URLRequest& r, ui::WebViewNavigationType t) override {
        allowed = screen->shouldStartLoadWithRequest(w, r, t);
        return *allowed;
      }
      void webViewDidFinishLoad(ui::WebView& w) override { screen->webViewDidFinishLoad(w); }
      void didFailLoadWithError(ui::WebView& w, const platform::net::HttpError& e) override {
        screen->didFailLoadWithError(w, e);
      }
    };
    auto watch = std::make_shared<Watch>();
    watch->screen = details;
    details->myWebView()->setDelegate(watch);
    follow(*details, c.href);
    // Also waits for a load to finish, for links such as /msg/details/8 that start a real page
    // load.
    settle(*details);
    tick(1s);
    ASSERT_TRUE(watch->allowed);
    EXPECT_EQ(*watch->allowed, c.loads);
    // Neither a blocked link nor an interrupted load shows the failure toast.
    EXPECT_EQ(toast(), "") << "no page failure";
    EXPECT_FALSE(details->shareButton()->isHidden());
    auto top = std::dynamic_pointer_cast<NamedScreen>(navigation->topViewController());
    EXPECT_EQ(top ? top->name : "", c.pushed);
    if (c.pushed == "SingleShopMapController") {
      EXPECT_EQ(std::dynamic_pointer_cast<MapScreen>(top)->location, "22.5405,113.9432") << "the message's place";
      EXPECT_EQ(top->title(), "商户");
    }
    // Set only when the login screen was pushed.
    EXPECT_EQ(platform::UserDefaults::standard().boolForKey(MessageDetailsViewController::kLoginChannel),
              c.pushed == "LoginViewController");
    // Any link starting with velmo:counter starts counting, including one with a query.
    EXPECT_EQ(details->isCounting(), c.href.starts_with("velmo:counter"));
    EXPECT_EQ(showsShareIcon(*details), c.href.find("nocounter") != std::string::npos);
    if (c.href == "/msg/details/8") {
      EXPECT_EQ(backend.requestsTo("/msg/details/8").size(), pages + 1);
    }
    // Leaves through the left button, which also ends any countdown, before the next case opens a
    // new screen.
    details->onTapLeftButton();
    tick(1s);
  }

  // Links that follow one another before the web view has given up on the first are still no page failure.
  auto details = open();
  // Three links with no settling between them, so each interrupts the load the one before started.
  details->myWebView()->followLink("velmo:nocounter");
  details->myWebView()->followLink("velmo:counter");
  details->myWebView()->followLink("velmo:nocounter");
  settle(*details);
  tick(1s);
  EXPECT_EQ(toast(), "");
  EXPECT_FALSE(details->shareButton()->isHidden());
  follow(*details, "http://127.0.0.1:1/unreachable");
  settle(*details);
  EXPECT_EQ(toast(), "加载异常，请重试") << "a page that fails after them still says so";
}

// A dropped reply makes the load fail. The share button hides, the loading HUD goes, and the toast
// depends on device reachability: WiFi gives the load-error text, None gives the no-network text.
TEST_F(MessageDetailsViewControllerTest, APageThatFailsHidesTheButtonAndSaysWhetherTheNetworkIsThere) {
  struct Case {
    platform::NetworkReachability network;
    std::string toast;
  };
  for (const auto& c : std::vector<Case>{{platform::NetworkReachability::WiFi, "加载异常，请重试"},
                                         {platform::NetworkReachability::None, "无网络，请重试"}}) {
    SCOPED_TRACE(c.toast);
    CustomToastView::hideAllToastsForView(*window);
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.reachability = c.network; });
    // Every detail-page request is dropped instead of answered.
    backend.onPrefix("GET", "/msg/details/", Reply::dropped());
    auto details = open();
    EXPECT_TRUE(details->shareButton()->isHidden());
    EXPECT_EQ(toast(), c.toast);
    EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*details->view()).empty()) << "the loading HUD is gone";

    // "kNotificationReloadMessageDetail" loads the page again, with the login of now.
    logIn("tok-2");
    backend.onPrefix("GET", "/msg/details/", page("消息"));
    platform::NotificationCenter::defaultCenter().post(MessageDetailsViewController::kReloadMessageDetail);
    settle(*details);
    // The new request carries tok-2, read at reload time rather than when the screen was made.
    EXPECT_EQ(backend.requestsTo("/msg/details/7").back().queryValue("t"), "tok-2");
    EXPECT_FALSE(details->shareButton()->isHidden());
    // Logs out and pops, so the next case starts as a guest on a fresh screen.
    AppDataService::instance().setIsLogin(false);
    navigation->popToRootViewControllerAnimated(false);
  }
}

// The page scrolls once it has loaded, without indicators; a page that fails leaves the view still where it was,
// for the finger and in the picture, until a page loads again.
TEST_F(MessageDetailsViewControllerTest, ThePageScrollsOnceLoadedAndAFailedLoadLeavesItStill) {
  std::string words;
  // Adds numbered paragraphs until the text passes 8000 bytes, so the page is taller than the web
  // view and can scroll.
  for (int k = 1; words.size() < 8000; ++k) words += "第" + std::to_string(k) + "段 ";
  const Reply longPage = page(words);
  backend.onPrefix("GET", "/msg/details/", longPage);
  auto details = open();
  auto scroll = details->myWebView()->scrollView();
  EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
  EXPECT_FALSE(scroll->showsHorizontalScrollIndicator());
  EXPECT_TRUE(scroll->isScrollEnabled());
  // Dragging up by 200 points moves the content offset by exactly 200.
  ASSERT_ACTS(ui::drag(*scroll, {0, 200}, {0, 0}));
  EXPECT_EQ(scroll->contentOffset().y, 200);

  // Swaps the detail reply, posts the reload notification, then waits for the load and the HUD
  // fade.
  auto reload = [&](const Reply& reply) {
    backend.onPrefix("GET", "/msg/details/", reply);
    platform::NotificationCenter::defaultCenter().post(MessageDetailsViewController::kReloadMessageDetail);
    settle(*details);
    tick(1s);
  };
  reload(Reply::dropped());
  EXPECT_EQ(toast(), "加载异常，请重试");
  EXPECT_FALSE(scroll->isScrollEnabled());
  // The web view's bounds in window coordinates: the area whose dark pixels are compared before
  // and after the flick.
  const ui::Rect shown = details->myWebView()->convertRect(details->myWebView()->bounds(), nullptr);
  const auto still = ui::render(*window);
  // A drag the other way, refused because scrolling is off.
  const ui::ActionResult flick = ui::drag(*scroll, {0, 400}, {0, -800});
  EXPECT_FALSE(flick.ok);
  EXPECT_NE(flick.why.find("does not scroll"), std::string::npos) << flick.why;
  EXPECT_EQ(scroll->contentOffset().y, 200);
  // The count of pixels darker than half in that area matches the picture taken before the flick,
  // so nothing moved on screen either.
  EXPECT_EQ(velmo_test::inkPixels(*ui::render(*window), shown, velmo_test::darkerThan(0.5)),
            velmo_test::inkPixels(*still, shown, velmo_test::darkerThan(0.5)));

  reload(longPage);
  EXPECT_TRUE(scroll->isScrollEnabled());
  EXPECT_EQ(scroll->contentOffset().y, 0) << "the page loaded shows from its top";
  ASSERT_ACTS(ui::drag(*scroll, {0, 400}, {0, 0}));
  EXPECT_EQ(scroll->contentOffset().y, 400);
}

// The share button opens the panel with the message's title and alert, a shared-page address
// without the token, and the screen as delegate. A successful share result shows the success toast
// and posts a type-3 award naming the platform. It also stores the new total and shows a pop-up
// with the value earned from the reply.
TEST_F(MessageDetailsViewControllerTest, SharingFillsThePanelWithTheMessageAndASuccessEarnsPoints) {
  logIn();
  backend.on("POST", kAward, Reply::json(R"({"value":"10","totalValue":"110"})"));
  auto details = open(message("9"));
  // nocounter makes the share button tappable at once, with no countdown.
  follow(*details, "velmo:nocounter");
  ASSERT_ACTS(ui::tap(*details->shareButton()));
  app.advance(1s);
  auto panel = details->shareView();
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->shareTitle(), "周末咖啡买一送一");
  EXPECT_EQ(panel->shareContent(), "本周六日到店，任意咖啡买一送一。");
  EXPECT_EQ(panel->shareURL(), backend.baseUrl() + "/msg/shared/9") << "no token in a shared link";
  EXPECT_EQ(panel->shareDelegate(), details);

  panel->dismiss();
  details->sharedResult({22, 1, nullptr, nullptr, true});
  EXPECT_EQ(toast(), "分享成功");
  // Waits until the point pop-up sits in a view, which happens once the award reply is handled.
  awaitAward(1, [&] { return details->customPopView()->superview() != nullptr; });
  const auto sent = awards()[0];
  EXPECT_EQ(sent.formValue("relatedid"), "9");
  EXPECT_EQ(sent.formValue("type"), "3");
  EXPECT_EQ(sent.formValue("remark"), "分享消息送墨币");
  EXPECT_EQ(sent.formValue("platform"), "WeChat");
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "110");
  EXPECT_EQ(details->customPopView()->titleLabel()->text(), "分享消息成功");
  // Shows the reply's value of 10, whereas the reading award always shows one point.
  EXPECT_EQ(details->customPopView()->messageLabel()->text(), "赚取10墨币");

  // Another screen on top takes the panel's delegate away; coming back gives it again.
  navigation->pushViewController(std::make_shared<NamedScreen>("other"), false);
  EXPECT_EQ(panel->shareDelegate(), nullptr);
  EXPECT_EQ(panel->superViewController(), nullptr);
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(panel->shareDelegate(), details);
}

// The official site shows a labelled loading HUD, and no share or subscribe button even after a
// nocounter link. Its left button pops only one screen, where the message page's back goes to the
// root.
TEST_F(MessageDetailsViewControllerTest, TheOfficialSiteShowsNoButtonsAndBackPopsOneScreen) {
  navigation->pushViewController(std::make_shared<BaseViewController>(), false);
  auto middle = navigation->topViewController();
  auto site = std::make_shared<MessageDetailsViewController>();
  site->setTitle("官方网站");
  site->loadOfficerWebsite("");
  navigation->pushViewController(site, false);
  // Read before settling, while the page is still loading.
  auto huds = ui::ProgressHUD::allHUDsForView(*site->view());
  ASSERT_EQ(huds.size(), 1u) << "while the page loads";
  EXPECT_EQ(huds[0]->labelText(), "努力加载中...");
  settle(*site);
  tick(1s);
  EXPECT_TRUE(ui::ProgressHUD::allHUDsForView(*site->view()).empty());
  EXPECT_EQ(site->myWebView()->pageTitle(), "官方网站");
  EXPECT_TRUE(site->shareButton()->isHidden());
  EXPECT_FALSE(site->subscribeButton());
  follow(*site, "velmo:nocounter");
  EXPECT_TRUE(site->shareButton()->isHidden());
  site->onTapLeftButton();
  tick(1s);
  EXPECT_EQ(navigation->topViewController(), middle);
}

// Tapping subscribe puts the pop-up on the window, and it fetches seller categories through the
// router. Choosing one and submitting posts an update, shows the success toast and removes the
// pop-up. It then pops the detail screen and posts PushManager's reload notification once.
TEST_F(MessageDetailsViewControllerTest, ASubscriptionClosesTheScreenAndAsksTheInboxToReload) {
  // Answers by router method. The seller-list call gets two categories, the first already
  // subscribed; every other call, the update included, gets an empty seller list with a success
  // count.
  backend.on("POST", kRouterPath, [](const RecordedRequest& r) {
    std::string sellers = "[]";
    if (r.formValue("method") == "tarka.router.elec.fence.rss.seller.get") {
      sellers = R"([{"id":"1","name":"美食","color":"#FE6600","isRss":"1"},{"id":"2","name":"咖啡","isRss":"0"}])";
    }
    return Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"sellerInfoList":)" + sellers + "}");
  });
  int reloads = 0;
  // Counts how often the inbox is told to reload.
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      PushManager::kReloadNotification, [&](const platform::Notification&) { ++reloads; });
  navigation->pushViewController(std::make_shared<BaseViewController>(), false);
  auto under = navigation->topViewController();
  auto details = open();
  ASSERT_TRUE(details->subscribeButton());
  ASSERT_ACTS(ui::tap(*details->subscribeButton()));
  auto pop = details->subscriptionView();
  EXPECT_EQ(pop->superview(), window);
  // The categories arrive later from the router; two items means that reply was handled.
  ASSERT_TRUE(app.runUntil([&] { return pop->itemArray().size() == 2; }));
  tick(1s);
  // Lays out the collection so its cells exist before one is selected.
  pop->mainCollectionView()->layoutIfNeeded();
  // Selects the category at index 1, id "2", not yet subscribed; the update then sends "2" as the
  // seller list.
  ASSERT_ACTS(ui::selectItem(*pop->mainCollectionView(), CustomSubscriptionView::indexPathOfCategory(1)));
  ASSERT_ACTS(ui::tap(*pop->subscriptBtn()));
  ASSERT_TRUE(app.runUntil([&] { return reloads > 0; }));
  tick(1s);
  auto updates = backend.requestsTo(kRouterPath);
  EXPECT_EQ(updates.back().formValue("method"), "tarka.router.elec.fence.rss.seller.update");
  EXPECT_EQ(updates.back().formValue("sellerList"), "2");
  EXPECT_EQ(toast(), "订阅成功！");
  EXPECT_EQ(pop->superview(), nullptr);
  EXPECT_EQ(navigation->topViewController(), under) << "the detail screen went";
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(details->subscriptionView(), pop) << "one pop-up per screen";
}

}  // namespace
