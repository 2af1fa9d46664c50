/*
 * Drives the share panel in a test window and checks what it shows, how it animates in and out,
 * and what each target hands to the sharing service or a composer. A Host screen is the panel's
 * delegate and its presenting screen, and it records each report as a "type/state" text so tests
 * compare reports as plain strings. showPanel and tapTarget advance the fake clock so the show and
 * close animations, the reports and the panel's removal have finished before the next step. The
 * sharing service and composer facts are shared singletons, so tests set the apps and abilities a
 * target depends on before tapping it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "platform/sharing/ComposerFacts.h"
#include "platform/sharing/SharingService.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "support/UiTest.h"
#include "views/CustomShareView.h"

namespace {

using namespace std::chrono_literals;
using platform::sharing::ComposerFacts;
using platform::sharing::ShareApp;
using platform::sharing::SharePlatform;
using platform::sharing::SharingService;

// The screen that shows the panel and hears its reports, as "type/state" texts.
struct Host : ui::ViewController, CustomShareViewDelegate {
  std::vector<std::string> heard;
  // The suffix " more" marks a report that is not the last of its share, so a begin followed by a
  // success reads "1/0 more", then "1/1".
  void sharedResult(const ShareResultModel& r) override {
    heard.push_back(std::to_string(r.type) + "/" + std::to_string(r.state) + (r.end ? "" : " more"));
  }
};

class CustomShareViewTest : public velmo_test::UiTest {
 protected:
  CustomShareViewTest() {
    // The default share URL is built on this setting, which is why the first test expects the
    // portal path under this site.
    platform::Settings::shared().override("MERCHANT_SITE_URL", "http://m.velmo.example/");
    window->setRootViewController(host);
    // The panel covers the whole window, and its sheet starts just below the bottom edge (y 568)
    // until show is called.
    panel = std::make_shared<CustomShareView>(window->bounds());
    panel->setShareDelegate(host);
    // Mail and text composers are presented from this screen; with none set, those two targets do
    // nothing, as the last test shows.
    panel->setSuperViewController(host);
  }

  void showPanel() {
    panel->show();
    // One second covers the 250 ms slide and the 0.3 s bounce that follows it.
    app.advance(1s);
  }
  // Taps a target of the shown panel and lets the reports and the closing run.
  void tapTarget(const std::string& id) {
    auto button = ui::findByAccessibilityId(id);
    ASSERT_TRUE(button) << id;
    ASSERT_ACTS(ui::tap(*button));
    // runUntilIdle delivers the report posted by the tap; the extra second lets the 250 ms close
    // finish and remove the panel.
    app.runUntilIdle();
    app.advance(1s);
  }
  std::string alertMessage() const {
    auto alert = ui::findFirst<ui::AlertView>();
    // Title and message are joined with "/" to match the expected texts; an empty string means no
    // alert is up.
    return alert ? alert->title() + "/" + alert->message() : std::string();
  }
  // The panel adds itself to the window on show and leaves once its close ends, so its superview
  // tells whether it is up.
  bool onWindow() const { return panel->superview() == window; }

  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::shared_ptr<CustomShareView> panel;
};

TEST_F(CustomShareViewTest, ItStartsWithTheProductsContentAndTheSheetBelowTheWindow) {
  EXPECT_EQ(panel->shareTitle(), "维墨智能免费Wifi上网");
  EXPECT_EQ(panel->shareContent(),
            "维墨智能免费Wifi，连上就能快速上网，妈妈再也不用担心我的流量费啦，小伙伴们快来试试吧");
  EXPECT_EQ(panel->shareURL(), "http://m.velmo.example/wifi/portal");
  EXPECT_EQ(panel->backgroundColor(), ui::Color::blackColor().withAlpha(0));
  EXPECT_EQ(panel->animateView()->frame().y(), 568) << "its top edge at the panel's bottom edge";
  EXPECT_EQ(panel->shareView()->cornerRadius(), 6);
  EXPECT_EQ(panel->cancelButton()->cornerRadius(), 6);
  ASSERT_EQ(panel->targetButtons().size(), 7u);
  for (long tag = 1; tag <= 7; ++tag) EXPECT_EQ(panel->targetButtons()[tag - 1]->tag(), tag);
  EXPECT_FALSE(panel->isShow());
  EXPECT_FALSE(onWindow());
}

TEST_F(CustomShareViewTest, ShowDimsTheWindowSlidesTheSheetUpAndBouncesItAndCancelTakesItAway) {
  panel->show();
  EXPECT_TRUE(onWindow());
  EXPECT_TRUE(panel->isShow());
  EXPECT_EQ(panel->backgroundColor(), ui::Color::blackColor().withAlpha(0.5));
  // Show places the sheet at once with its bottom on the window's bottom; only the bounce is
  // animated.
  EXPECT_EQ(panel->animateView()->frame().maxY(), 568);
  EXPECT_EQ(panel->animateView()->animationForKey("bounce"), nullptr);
  // The bounce is added after 250 ms as a keyframe going 0, up 20, back to 0 over 0.3 s.
  app.advance(250ms);
  const auto* bounce = panel->animateView()->animationForKey("bounce");
  ASSERT_NE(bounce, nullptr);
  EXPECT_EQ(bounce->values, (std::vector<double>{0, -20, 0}));
  EXPECT_EQ(bounce->duration, 0.3);

  EXPECT_ACTS(ui::tapText("取消"));
  // Cancel moves the sheet below the window at once, but the panel stays on the window for exactly
  // 250 ms more, as the checks at 249 and 250 ms show.
  EXPECT_EQ(panel->animateView()->frame().y(), 568);
  app.advance(249ms);
  EXPECT_TRUE(panel->isShow());
  EXPECT_TRUE(onWindow());
  app.advance(1ms);
  EXPECT_FALSE(panel->isShow());
  EXPECT_FALSE(onWindow());

  // A dismissal overtaken by a new show leaves the panel up.
  panel->show();
  // The dismissal's delayed removal must not undo the show that follows it, so after a full second
  // the panel is still up.
  panel->dismiss();
  panel->show();
  app.advance(1s);
  EXPECT_TRUE(onWindow());
  EXPECT_TRUE(panel->isShow());
}

TEST_F(CustomShareViewTest, EachTargetSharesOrSaysWhichAppIsMissing) {
  struct Case {
    std::string button;
    std::vector<ShareApp> installed;
    std::string alert;  // set when the target is refused
    std::string heard;  // the report of a share
  };
  const std::string noWechat = "提示/您没有安装微信客户端，请安装后再试";
  const std::string noQQ = "提示/您没有安装QQ客户端，请安装后再试";
  // Weibo shares whether or not its app is present; WeChat and Moments need WeChat, and QQ and
  // QZone need QQ. Their reports carry types 1, 22, 23, 24 and 6, each with state 1.
  const std::vector<Case> cases = {
      {"share.weibo", {}, "", "1/1"},
      {"share.weibo", {ShareApp::SinaWeibo}, "", "1/1"},
      {"share.wechat", {ShareApp::QQ}, noWechat, ""},
      {"share.wechat", {ShareApp::WeChat}, "", "22/1"},
      {"share.moments", {}, noWechat, ""},
      {"share.moments", {ShareApp::WeChat}, "", "23/1"},
      {"share.qq", {ShareApp::WeChat}, noQQ, ""},
      {"share.qq", {ShareApp::QQ}, "", "24/1"},
      {"share.qzone", {}, noQQ, ""},
      {"share.qzone", {ShareApp::QQ}, "", "6/1"},
  };
  auto& sharing = SharingService::shared();
  for (const auto& c : cases) {
    // Every app is marked absent first, so each case starts from only its own installed list.
    for (auto app : {ShareApp::SinaWeibo, ShareApp::WeChat, ShareApp::QQ}) sharing.setAppInstalled(app, false);
    for (auto app : c.installed) sharing.setAppInstalled(app, true);
    host->heard.clear();
    // The service keeps all shares across cases, so the count is compared with its value before
    // this case.
    const size_t shares = sharing.shares().size();
    showPanel();
    tapTarget(c.button);
    EXPECT_EQ(alertMessage(), c.alert) << c.button;
    if (c.alert.empty()) {
      EXPECT_EQ(host->heard, std::vector<std::string>{c.heard}) << c.button;
      EXPECT_EQ(sharing.shares().size(), shares + 1);
      EXPECT_FALSE(onWindow()) << "a report closes the panel";
    } else {
      EXPECT_TRUE(host->heard.empty());
      EXPECT_EQ(sharing.shares().size(), shares) << "nothing is shared";
      EXPECT_TRUE(onWindow()) << "the panel stays";
      // The alert is cleared and the panel closed by hand, so the next case's show starts from a
      // closed panel.
      ASSERT_ACTS(ui::tapText("确定"));
      panel->dismiss();
      app.advance(1s);
    }
  }
}

TEST_F(CustomShareViewTest, WhatEachTargetIsGiven) {
  auto& sharing = SharingService::shared();
  for (auto app : {ShareApp::WeChat, ShareApp::QQ}) sharing.setAppInstalled(app, true);
  panel->setShareTitle("周末咖啡买一送一");
  panel->setShareContent("本周六日到店");
  panel->setShareURL("http://m.velmo.example/msg/shared/3");
  // The panel is shown again before each target because each share closes it.
  for (const char* id : {"share.weibo", "share.wechat", "share.moments", "share.qq", "share.qzone"}) {
    showPanel();
    tapTarget(id);
  }
  const auto& shares = sharing.shares();
  ASSERT_EQ(shares.size(), 5u);
  // Each of the five shares gets the same item: title, URL, the content in all three text fields,
  // the news media type and the share icon, with status bar tips off.
  for (const auto& share : shares) {
    EXPECT_EQ(share.item.content, "本周六日到店");
    EXPECT_EQ(share.item.defaultContent, "本周六日到店");
    EXPECT_EQ(share.item.description, "本周六日到店");
    EXPECT_EQ(share.item.title, "周末咖啡买一送一");
    EXPECT_EQ(share.item.url, "http://m.velmo.example/msg/shared/3");
    EXPECT_EQ(share.item.mediaType, platform::sharing::kShareMediaTypeNews);
    ASSERT_TRUE(share.item.image);
    EXPECT_EQ(share.item.image->name, "icon_share");
    EXPECT_EQ(share.tips, platform::sharing::StatusBarTips::Off);
  }
  // For Weibo the text sent is the title and the URL joined by a space, not the content.
  EXPECT_EQ(shares[0].item.contentFor(SharePlatform::SinaWeibo),
            "周末咖啡买一送一 http://m.velmo.example/msg/shared/3");
  EXPECT_EQ(shares[1].platform, SharePlatform::WeChatSession);
  EXPECT_EQ(shares[2].platform, SharePlatform::WeChatTimeline);
  EXPECT_EQ(shares[2].item.contentFor(SharePlatform::WeChatTimeline), "本周六日到店");
  EXPECT_EQ(shares[3].platform, SharePlatform::QQ);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(shares[i].auth) << "client shares";
  ASSERT_TRUE(shares[4].auth) << "QZone alone is an authorised share";
  EXPECT_EQ(shares[4].platform, SharePlatform::QZone);
  EXPECT_TRUE(shares[4].auth->autoAuth);
  EXPECT_TRUE(shares[4].auth->allowCallback);
  EXPECT_EQ(shares[4].auth->authViewStyle, 2);
  EXPECT_FALSE(shares[4].auth->powerByHidden);
  EXPECT_TRUE(shares[4].auth->styleScreen);
  EXPECT_EQ(shares[4].item.titleFor(SharePlatform::QZone), "周末咖啡买一送一");
}

TEST_F(CustomShareViewTest, WeiboWithoutItsAppShowsTheHudUntilTheServiceReports) {
  auto& sharing = SharingService::shared();
  // The service is scripted to report a non-final begin after 2 s, then a final success 1 s later.
  sharing.scriptNextShare({{platform::sharing::kShareStateBegin, false, std::nullopt, 2s},
                           {platform::sharing::kShareStateSuccess, true, std::nullopt, 1s}});
  showPanel();
  ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId("share.weibo")));
  // The HUD appears only when the Weibo app is absent, to cover the wait for the service.
  auto hud = ui::findFirst<ui::ProgressHUD>();
  ASSERT_TRUE(hud);
  EXPECT_EQ(hud->labelText(), "分享中...");
  EXPECT_TRUE(hud->isShowing());
  app.advance(2s);
  EXPECT_FALSE(hud->isShowing()) << "the first report hides it";
  EXPECT_EQ(host->heard, std::vector<std::string>{"1/0 more"});
  EXPECT_EQ(panel->animateView()->frame().y(), 568) << "and closes the panel";
  app.advance(1s);
  EXPECT_EQ(host->heard, (std::vector<std::string>{"1/0 more", "1/1"})) << "a second report still reaches the host";
  EXPECT_FALSE(onWindow());

  host->heard.clear();
  // With the app installed the share reports at once and no HUD is shown.
  sharing.setAppInstalled(ShareApp::SinaWeibo, true);
  showPanel();
  tapTarget("share.weibo");
  EXPECT_FALSE(hud->isShowing()) << "with the app there is no wait to cover";
  EXPECT_EQ(host->heard, std::vector<std::string>{"1/1"});
}

TEST_F(CustomShareViewTest, TheComposersReportTheirOutcomeOnceTheyHaveGone) {
  struct Case {
    std::string target;
    std::string button;
    bool failing;
    std::string heard;
  };
  // Mail reports type 18 and text type 19. State 1 is a sent message, 2 a failed send and 3 a
  // cancel; a saved mail draft also reports 3.
  const std::vector<Case> cases = {
      {"share.mail", "mail.send", false, "18/1"}, {"share.mail", "mail.send", true, "18/2"},
      {"share.mail", "mail.save", false, "18/3"}, {"share.mail", "mail.cancel", false, "18/3"},
      {"share.sms", "sms.send", false, "19/1"},   {"share.sms", "sms.send", true, "19/2"},
      {"share.sms", "sms.cancel", false, "19/3"},
  };
  for (const auto& c : cases) {
    ComposerFacts::current().sendingFails = c.failing;
    // The style is reset so the check below shows that presenting a composer switches the status
    // bar to light content.
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
    host->heard.clear();
    showPanel();
    tapTarget(c.target);
    EXPECT_FALSE(onWindow()) << "the panel goes before the composer comes";
    ASSERT_TRUE(host->presentedViewController()) << c.target;
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
    ASSERT_ACTS(ui::tap(*ui::findByAccessibilityId(c.button)));
    // The report is held until the composer's dismissal ends, which the next second of clock
    // allows.
    EXPECT_TRUE(host->heard.empty()) << "not before the composer has gone";
    app.advance(1s);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(host->heard, std::vector<std::string>{c.heard}) << c.target << " " << c.button;
  }

  platform::sharing::ComposerFacts::current().sendingFails = false;
  // The content and URL carry markup, an ampersand and quotes, to show how each composer treats
  // them.
  panel->setShareContent("本周<b>特惠</b> & 更多");
  panel->setShareURL("http://m.velmo.example/p?a=1&b=\"2\"");
  showPanel();
  tapTarget("share.mail");
  auto mail = std::dynamic_pointer_cast<platform::sharing::MailComposeViewController>(host->presentedViewController());
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->subject(), "维墨智能");
  EXPECT_TRUE(mail->isBodyHTML());
  // Mail is sent as HTML. The content and URL are escaped and joined by three spaces, and the URL
  // becomes both the href and the text of a single link.
  EXPECT_EQ(mail->messageBody(),
            "本周&lt;b&gt;特惠&lt;/b&gt; &amp; 更多   <a href=\"http://m.velmo.example/p?a=1&amp;b=&quot;2&quot;\">"
            "http://m.velmo.example/p?a=1&amp;b=&quot;2&quot;</a>");
  auto page = std::dynamic_pointer_cast<ui::WebView>(ui::findByAccessibilityId("mail.body"));
  ASSERT_TRUE(page);
  // Because of the escaping the rendered body holds only that one link, and its href unescapes
  // back to the original URL.
  ASSERT_EQ(page->links().size(), 1u) << "the text cannot add links of its own";
  EXPECT_EQ(page->links()[0].href, "http://m.velmo.example/p?a=1&b=\"2\"");
  mail->cancel();
  app.advance(1s);

  showPanel();
  tapTarget("share.sms");
  auto sms =
      std::dynamic_pointer_cast<platform::sharing::MessageComposeViewController>(host->presentedViewController());
  ASSERT_TRUE(sms);
  // The text message gets the raw content and URL joined by one space.
  EXPECT_EQ(sms->body(), "本周<b>特惠</b> & 更多 http://m.velmo.example/p?a=1&b=\"2\"") << "a text message is no HTML";
}

TEST_F(CustomShareViewTest, ComposersNeedADeviceThatSendsAndAScreenToPresentThem) {
  // With neither ability, the mail and text targets only raise alerts and present nothing.
  ComposerFacts::current().canSendMail = false;
  ComposerFacts::current().canSendText = false;
  showPanel();
  tapTarget("share.mail");
  EXPECT_EQ(alertMessage(), "提示/请先设置您的邮箱账号");
  ASSERT_ACTS(ui::tapText("确定"));
  tapTarget("share.sms");
  EXPECT_EQ(alertMessage(), "提示/当前设备无法发送短信");
  ASSERT_ACTS(ui::tapText("确定"));
  EXPECT_TRUE(onWindow());
  EXPECT_EQ(host->presentedViewController(), nullptr);

  ComposerFacts::current().canSendMail = true;
  ComposerFacts::current().canSendText = true;
  // With no presenting screen both targets do nothing, yet the panel still records the last chosen
  // target as its current share type.
  panel->setSuperViewController(nullptr);
  tapTarget("share.mail");
  tapTarget("share.sms");
  EXPECT_EQ(alertMessage(), "");
  EXPECT_TRUE(onWindow()) << "without a presenting screen nothing happens at all";
  EXPECT_TRUE(host->heard.empty());
  EXPECT_EQ(panel->currentShareType(), CustomShareView::kSMS);
}

}  // namespace
