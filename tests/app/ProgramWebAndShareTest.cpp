#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/sharing/ComposerFacts.h"
#include "platform/sharing/SharingService.h"
#include "platform/ui/Application.h"
#include "support/FakeBackend.h"

namespace {

// The `velmo` program run by script through a merchant page, its bridge and the share panel, against its
// embedded development server.
class ProgramWebAndShareTest : public velmo_test::ProgramFixture {
 protected:
  // The guide was seen: the tab bar comes first.
  ProgramWebAndShareTest() { seenTheGuide(); }
  // What a command printed, a failure's line included.
  std::string runFailing(const std::string& command) {
    run(command, velmo_app::Outcome::Failed);
    return err.str();
  }
};

TEST_F(ProgramWebAndShareTest, AMerchantPageCallsTheAppAndTheSharePanelReportsItsScriptedOutcomes) {
  start();

  std::string printed = run("web /Store/Detail2?bid=1001");
  EXPECT_TRUE(shows(printed, "WebView (0,0,320,504) \"Velmo咖啡(科技园店)\"")) << printed;
  EXPECT_TRUE(shows(printed, "links: [登录] [地图] [我的礼券] [热聊] [收藏] [电话] [免费WiFi]")) << printed;
  printed = run("link 地图");
  EXPECT_TRUE(shows(printed, "\"商户\"")) << printed;
  EXPECT_TRUE(shows(printed, "#map.pin")) << printed;
  printed = run("back");
  printed += run("link 收藏");
  EXPECT_TRUE(shows(printed, "\"登录\"")) << "a guest logs in before following: " << printed;
  run("back");
  printed = run("link 电话");
  ASSERT_FALSE(ui::Application::shared().openedURLs().empty()) << printed;
  EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel://0755-86000001");
  // No other app runs here: what the phone would hand over is said in one line.
  EXPECT_TRUE(shows(printed, "the phone app calls tel://0755-86000001\n")) << printed;
  printed = run("link 到店导航");
  EXPECT_TRUE(shows(printed, "the maps app shows the way to geo:22.5405,113.9432?q=")) << printed;
  EXPECT_TRUE(shows(run("link 登录"), "\"登录\"")) << "the login screen is on top";
  run("back");
  EXPECT_TRUE(shows(runFailing("link 没有的链接"), "cannot:"));

  // The share panel with scripted outcomes and device facts.
  // Each setting says in words what the device now does, taking every app away included.
  EXPECT_EQ(run("share apps"), "the device has none of the share apps (weibo, wechat or qq)\n");
  EXPECT_EQ(run("share apps wechat"), "the device has wechat, not weibo or qq\n");
  EXPECT_TRUE(platform::sharing::SharingService::shared().isAppInstalled(platform::sharing::ShareApp::WeChat));
  EXPECT_FALSE(platform::sharing::SharingService::shared().isAppInstalled(platform::sharing::ShareApp::QQ));
  EXPECT_EQ(run("share next cancel success"), "the next share reports cancel then success, the last ending it\n");
  EXPECT_TRUE(shows(run("share panel"), "\"微信好友\" #share.wechat"));
  printed = run("tap 微信好友");
  printed += run("wait 2");
  EXPECT_TRUE(shows(printed, "share result: 微信好友 was cancelled (type 22, state 3)")) << printed;
  EXPECT_TRUE(shows(printed, "share result: 微信好友 succeeded (type 22, state 1)")) << printed;
  EXPECT_TRUE(shows(run("screen"), "\"分享成功\""));

  run("share panel");
  EXPECT_TRUE(shows(run("tap QQ好友"), "您没有安装QQ客户端，请安装后再试"));
  run("tap 确定");
  EXPECT_EQ(run("share mail off"), "the device cannot send e-mail\n");
  EXPECT_TRUE(shows(run("tap 邮件"), "请先设置您的邮箱账号"));
  run("tap 确定");
  EXPECT_FALSE(platform::sharing::ComposerFacts::current().canSendMail);
  EXPECT_EQ(run("share sms on"), "the device sends text messages\n");
  EXPECT_EQ(run("share sending fail"), "the composers' sending fails\n");
  printed = run("tap 短信");
  EXPECT_TRUE(shows(printed, "#sms.send")) << printed;
  printed = run("tap #sms.send");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "share result: 短信 failed (type 19, state 2)")) << printed;

  EXPECT_TRUE(shows(runFailing("share next maybe"), "cannot:"));
  EXPECT_TRUE(shows(runFailing("share apps telegram"), "cannot: no app telegram"));
  EXPECT_TRUE(shows(run("help"), "share next success|fail|cancel|begin"));
}

// The About screen's "官方网站" opens the official site, which the development server serves as its front page.
// The embedded server trusts its own origin alone. A page of another program on another port of this machine,
// named by address or as localhost, is requested as the address names it, without the logged-in user's token,
// the app key or the router's MAC, while the server's own merchant page still knows the user.
TEST_F(ProgramWebAndShareTest, APageOnAnotherPortOfTheMachineReceivesNoToken) {
  velmo_test::FakeBackend other;
  velmo_test::Reply tiny = velmo_test::Reply::text("<html><head><title>小页</title></head><body>x</body></html>");
  tiny.contentType = "text/html; charset=utf-8";
  other.on("GET", "/tiny-0.html", tiny);
  start();
  logInAsDemo();
  const std::string merchant = run("web /Store/Detail2?bid=1001");
  EXPECT_TRUE(shows(merchant, "links: [地图]"))
      << "the server's own page has the token, so no login link: " << merchant;
  for (const std::string& address :
       {other.url("/tiny-0.html"), "http://localhost:" + std::to_string(other.port()) + "/tiny-0.html"}) {
    SCOPED_TRACE(address);
    other.clear();
    run("back");
    EXPECT_TRUE(shows(run("web " + address), "\"小页\""));
    ASSERT_EQ(other.requestCount(), 1u);
    EXPECT_EQ(other.lastRequest()->target, "/tiny-0.html");
  }
}

// Against another server (`--server URL`), that server's origin is the one trusted: its pages get the client
// fields, a page on another port of its host gets none.
TEST_F(ProgramWebAndShareTest, AgainstAnotherServerOnlyThatServersPortGetsTheFields) {
  velmo_test::FakeBackend server, other;
  velmo_test::Reply tiny = velmo_test::Reply::text("<html><head><title>小页</title></head><body>x</body></html>");
  tiny.contentType = "text/html; charset=utf-8";
  server.on("GET", "/tiny-0.html", tiny);
  other.on("GET", "/tiny-0.html", tiny);
  velmo_app::ProgramOptions o = options();
  o.serverUrl = server.baseUrl();
  start(o);
  const std::string key = platform::Settings::shared().value("API_APP_KEY");
  run("web " + server.url("/tiny-0.html"));
  const auto ours = server.requestsTo("/tiny-0.html");
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_NE(ours.front().target.find("&c=" + key + "&rmac="), std::string::npos) << ours.front().target;
  run("back");
  run("web " + other.url("/tiny-0.html"));
  ASSERT_EQ(other.requestCount(), 1u);
  EXPECT_EQ(other.lastRequest()->target, "/tiny-0.html");
}

// The server's address as a person may type it: scheme letters in capitals are its page, with the fields; a
// final dot makes another host for the HTTP layer (a name it looks up, "127.0.0.1." is not the address), which
// gets no fields, is not reached over http, and the screen says the page failed instead of staying blank.
// A page its server answers with an error status did not load, whatever it holds: its own words show, and so does
// the web container's failure, as for a page that cannot be reached.
TEST_F(ProgramWebAndShareTest, AnErrorPageWithWordsOfItsOwnShowsThemAndTheFailure) {
  start();
  velmo_test::FakeBackend server;
  velmo_test::Reply broken =
      velmo_test::Reply::text("<html><head><title>出错了</title></head><body>稍后再试</body></html>", 500);
  broken.contentType = "text/html; charset=utf-8";
  server.on("GET", "/broken.html", broken);
  velmo_test::Reply fine = velmo_test::Reply::text("<html><head><title>好了</title></head><body>欢迎</body></html>");
  fine.contentType = "text/html; charset=utf-8";
  server.on("GET", "/fine.html", fine);
  std::string printed = run("web " + server.url("/broken.html"));
  EXPECT_TRUE(shows(printed, "\"出错了\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"加载异常，请重试\"")) << printed;
  run("back");
  run("wait 3");
  printed = run("web " + server.url("/fine.html"));
  EXPECT_TRUE(shows(printed, "\"好了\"")) << printed;
  EXPECT_FALSE(shows(printed, "\"加载异常，请重试\"")) << printed;
}

TEST_F(ProgramWebAndShareTest, TheServersAddressInCapitalsGetsTheFieldsAndWithAFinalDotFailsInWords) {
  velmo_test::FakeBackend server;
  velmo_test::Reply tiny = velmo_test::Reply::text("<html><head><title>小页</title></head><body>x</body></html>");
  tiny.contentType = "text/html; charset=utf-8";
  server.on("GET", "/tiny-0.html", tiny);
  velmo_app::ProgramOptions o = options();
  o.serverUrl = server.baseUrl();
  start(o);
  const std::string key = platform::Settings::shared().value("API_APP_KEY");
  const std::string port = std::to_string(server.port());
  std::string printed = run("web HTTP://127.0.0.1:" + port + "/tiny-0.html");
  EXPECT_TRUE(shows(printed, "\"小页\"")) << printed;
  auto received = server.requestsTo("/tiny-0.html");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_NE(received.front().target.find("&c=" + key + "&rmac="), std::string::npos) << received.front().target;
  run("back");
  printed = run("web http://127.0.0.1.:" + port + "/tiny-0.html");
  EXPECT_TRUE(shows(printed, "\"加载异常，请重试\"")) << printed;
  EXPECT_FALSE(shows(printed, "\"小页\"")) << printed;
  EXPECT_EQ(server.requestsTo("/tiny-0.html").size(), 1u) << "nothing more reached the server";
}

TEST_F(ProgramWebAndShareTest, TheOfficialSiteOpensFromTheAboutScreen) {
  start();
  run("tap 我的");
  run("tap #me.settings");
  run("tap 关于维墨");
  run("tap 官方网站");
  run("wait 1");
  const std::string printed = run("page");
  EXPECT_TRUE(shows(printed, "维墨Velmo官方网站")) << printed;
  EXPECT_TRUE(shows(printed, "免费WiFi")) << printed;
}

}  // namespace
