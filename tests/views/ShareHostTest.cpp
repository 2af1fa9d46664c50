/*
 * Drives ShareHost's handling of a share result through a recorder screen set as the root of a key
 * window, with the fake backend answering the award request. sharedResult maps the platform type
 * to a label and the state to a toast. Only a success by a logged-in user posts the award to
 * /app/integral. An accepted reply updates the session total and, while the screen still exists,
 * shows the reward pop-up and calls shareRewardShown. report waits for exactly those requests and
 * replies before each check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/FacadeFixture.h"
#include "core/session/AppDataService.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"
#include "views/BaseViewController.h"
#include "views/CustomToastView.h"
#include "views/ShareHost.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::Reply;

// A host with the settings screen's row of the award table.
struct HostRecorder : BaseViewController, ShareHost {
  // The fields are, in order, the related id, the award type, the remark and the pop-up title, as
  // the form values and title checked below show.
  Award award{"", 6, "分享Velmo送墨币", "分享维墨智能成功"};
  int rewardsShown = 0;
  Award shareAward() const override { return award; }
  // shared_from_this needs the host to be owned by a shared_ptr, as the fixture's host is.
  std::shared_ptr<ui::ViewController> shareHostScreen() override { return shared_from_this(); }
  // Counting calls lets report wait for the reward instead of sleeping.
  void shareRewardShown() override { ++rewardsShown; }
};

class ShareHostTest : public velmo_test::FacadeTest {
 protected:
  ShareHostTest() {
    window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(host);
  }
  // Clearing the loop drops callbacks still queued, such as a delayed award reply, before the
  // fixture's objects go.
  ~ShareHostTest() override { app.loop().clear(); }

  void logIn() {
    AppDataService::instance().setToken(std::string("tok-7"));
    AppDataService::instance().setIsLogin(true);
    AppDataService::instance().setTotalIntegral(std::string("100"));
  }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }
  // Hands a report to the host and lets the award's reply, if one was asked, arrive: until the reward shows
  // when one is expected, else for a while.
  void report(int32_t type, int32_t state, bool rewarded = false) {
    // Hiding first means toast() reads only the toast this report raises; an empty string means
    // none was raised.
    CustomToastView::hideAllToastsForView(*window);
    const size_t asked = backend.requestCount();
    const int shown = host->rewardsShown;
    host->sharedResult({type, state, nullptr, nullptr, true});
    // Mirrors the rule under check: the award is asked for only on state 1 while logged in.
    const bool asks = state == 1 && AppDataService::instance().isLogin();
    if (asks) {
      ASSERT_TRUE(backend.waitForRequests(asked + 1));
    }
    if (rewarded) {
      EXPECT_TRUE(app.runUntil([&] { return host->rewardsShown > shown; }));
    } else if (asks) {
      EXPECT_TRUE(app.settle());
    }
    // The extra second lets toasts and timers that fall due shortly after the reply run.
    app.advance(1s);
  }
  // The pop-up counts as shown only while it is attached directly to the window.
  bool rewardShown() const { return host->customPopView()->superview() == window; }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<HostRecorder> host = std::make_shared<HostRecorder>();
};

TEST_F(ShareHostTest, EachStateHasItsToastAndEachTargetItsLabel) {
  struct Case {
    int32_t type, state;
    std::string toast;
    std::string label;
  };
  // Type 99 has no label of its own and falls back to the same one as 23; states 0 and 5 raise no
  // toast. Every case runs as a guest.
  const std::vector<Case> cases = {
      {1, 1, "分享成功", "MicroBlog"},
      {22, 2, "分享失败或操作取消", "WeChat"},
      {23, 3, "您取消了分享", "WeChatFriends"},
      {99, 3, "您取消了分享", "WeChatFriends"},
      {24, 0, "", "QQ"},
      {6, 5, "", "Qzone"},
      {18, 1, "分享成功", "Mail"},
      {19, 2, "分享失败或操作取消", "SMS"},
  };
  for (const auto& c : cases) {
    report(c.type, c.state);
    EXPECT_EQ(toast(), c.toast) << c.type << "/" << c.state;
    EXPECT_EQ(host->sharePlatform(), c.label) << c.type << "/" << c.state;
  }
  EXPECT_EQ(backend.requestCount(), 0u) << "a guest's shares ask for nothing";
  EXPECT_FALSE(rewardShown());
}

TEST_F(ShareHostTest, ASuccessfulShareEarnsALoggedInUserPointsAndShowsTheReward) {
  logIn();
  backend.on("POST", "/app/integral", Reply::json(R"({"value":"5","totalValue":"1255"})"));
  // A failed or cancelled share, even by a logged-in user, posts nothing.
  for (int32_t state : {2, 3}) report(22, state);
  EXPECT_EQ(backend.requestCount(), 0u) << "only a success earns";

  report(22, 1, true);
  ASSERT_EQ(backend.requestCount(), 1u);
  const auto sent = *backend.lastRequest();
  // The award's empty related id is still sent, as an empty field; type and remark come from the
  // award, and platform is the share target's label.
  EXPECT_EQ(sent.formValue("relatedid"), "");
  EXPECT_EQ(sent.formValue("type"), "6");
  EXPECT_EQ(sent.formValue("remark"), "分享Velmo送墨币");
  EXPECT_EQ(sent.formValue("platform"), "WeChat");
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-7");
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "1255");
  EXPECT_TRUE(rewardShown());
  EXPECT_EQ(host->customPopView()->titleLabel()->text(), "分享维墨智能成功");
  // The number in the message is the reply's value, while the stored total comes from totalValue.
  EXPECT_EQ(host->customPopView()->messageLabel()->text(), "赚取5墨币");
  EXPECT_EQ(host->rewardsShown, 1);

  // The message reads the value as an integer; the total is kept as the server wrote it.
  host->customPopView()->removeFromSuperview();
  host->award = {"3", 3, "分享消息送墨币", "分享消息成功"};
  backend.on("POST", "/app/integral", Reply::json(R"({"value":12,"totalValue":"1267.0"})"));
  report(18, 1, true);
  EXPECT_EQ(backend.lastRequest()->formValue("relatedid"), "3");
  EXPECT_EQ(backend.lastRequest()->formValue("platform"), "Mail");
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "1267.0");
  EXPECT_EQ(host->customPopView()->messageLabel()->text(), "赚取12墨币");
  EXPECT_EQ(host->customPopView()->titleLabel()->text(), "分享消息成功");
}

TEST_F(ShareHostTest, ARefusedAwardShowsNothingAndOneForAGoneScreenOnlyKeepsTheTotal) {
  logIn();
  // An error object in a parsed reply counts as a refusal: its value is ignored and the total
  // stays at the 100 set by logIn, though the share's own toast still shows.
  backend.on("POST", "/app/integral", Reply::json(R"({"error":{"code":"3","message":"今日已领取"},"value":"5"})"));
  report(1, 1);
  EXPECT_EQ(toast(), "分享成功");
  EXPECT_FALSE(rewardShown());
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "100");
  // A server failure with a non-JSON body likewise shows nothing and leaves the total alone.
  backend.on("POST", "/app/integral", Reply::text("busy", 503));
  report(1, 1);
  EXPECT_FALSE(rewardShown());
  EXPECT_EQ(host->rewardsShown, 0);

  // The 300 ms delay keeps the reply pending while the screen's only owner lets it go.
  backend.on("POST", "/app/integral", Reply::json(R"({"value":"5","totalValue":"105"})").after(300ms));
  std::weak_ptr<HostRecorder> gone = host;
  const size_t asked = backend.requestCount();
  host->sharedResult({1, 1, nullptr, nullptr, true});
  window->setRootViewController(nullptr);
  host.reset();
  // The pending reply holds the host only weakly; when it arrives the total is still stored, but
  // no pop-up appears anywhere in the window.
  ASSERT_TRUE(gone.expired()) << "the award's reply does not keep the screen";
  ASSERT_TRUE(backend.waitForRequests(asked + 1));
  EXPECT_TRUE(app.runUntil([] { return AppDataService::instance().totalIntegral() == "105"; }));
  EXPECT_TRUE(ui::findAll<CustomPopView>(window.get()).empty());
}

}  // namespace
