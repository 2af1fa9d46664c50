// The own page: its header in the logged-out and logged-in forms, what its rows and buttons open for each, the
// redraw on a login, and the pull-down that copies twelve fields of the own profile (never the birthday) into
// the session and the user store.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "Utils/NotificationNames.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/LoginViewController.h"
#include "accounts/UserHomePageViewController.h"
#include "accounts/UserInfoCell.h"
#include "accounts/UserInfoSettingViewController.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/UserInfo.h"
#include "merchants/AttentionBusinessListViewController.h"
#include "merchants/IntegralDetailViewController.h"
#include "merchants/MyVoucherViewController.h"
#include "platform/net/HttpClient.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "shell/SettingViewController.h"
#include "support/DrawnInk.h"
#include "support/TestPictures.h"
#include "views/BaseViewController.h"
#include "views/PullKitHeaderView.h"
#include "views/RefreshTableView.h"
#include "views/RoundImageView.h"
#include "views/ScrollViewPullKit.h"

namespace {

// The profile-fetch router method; the pull-down tests count its calls.
constexpr const char* kGetMethod = "tarka.velmo.user.info.get";

// Puts a logged-in session in place, with a birthday and the given points and money strings for
// the header to parse. It writes only the session and posts no notification, so callers either
// post one or reread the header themselves.
void logIn(const std::string& integral = "1234", const std::string& money = "5") {
  auto profile = std::make_shared<UserInfoModel>();
  profile->userId = "u-9";
  profile->phone = "13800000000";
  profile->nickName = "小维";
  profile->birth = "1990-05-01";
  profile->integral = integral;
  profile->money = money;
  auto& session = AppDataService::instance();
  session.setUserInfo(profile);
  session.setToken("tk-9");
  session.setIsLogin(true);
}

class OwnPageTest : public velmo_test::AccountScreenTest {
 protected:
  OwnPageTest() {
    page = std::make_shared<UserHomePageViewController>();
    push(page);
  }

  // Reloads the list before reading row 0, so the header reflects the session as it is now, not as
  // it was last drawn.
  std::shared_ptr<UserInfoCell> header() {
    page->menuTableView()->reloadData();
    return std::dynamic_pointer_cast<UserInfoCell>(page->menuTableView()->cellForRowAtIndexPath({0, 0}));
  }

  // What was pushed over the page by the act; the page is on top again afterwards.
  std::shared_ptr<ui::ViewController> pushedBy(const std::function<void()>& act) {
    // Whatever is on top after the act is captured, then the stack pops back to the page without
    // animation, so each act starts from the page. nullptr means the act pushed nothing.
    act();
    settle();
    auto top = navigation->topViewController();
    if (top != page) navigation->popToViewController(*page, false);
    settle();
    return top == page ? nullptr : top;
  }

  // A pull on the list: the header's action runs a moment after it began, its request is answered, and the
  // header closes a moment after the answer.
  void pullDown() {
    // The 200 ms advance lets the header's action start. The wait then runs until the HTTP client
    // has no transfer in flight, and the last 500 ms lets the header close after the answer.
    pull_kit::headerBeginRefreshing(*page->menuTableView());
    EXPECT_TRUE(pull_kit::header(*page->menuTableView())->isRefreshing());
    app.advance(std::chrono::milliseconds(200));
    settle();
    ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
    settle();
    app.advance(std::chrono::milliseconds(500));
    settle();
  }

  std::shared_ptr<UserHomePageViewController> page;
};

TEST_F(OwnPageTest, LoggedOutTheHeaderIsBlueGreyAndEveryActThatNeedsAUserOpensTheLogin) {
  auto cell = header();
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->isLogin());
  // Logged out, the header is blue-grey 58,97,158 and both figures read zero. The two menu rows,
  // the avatar and both figure buttons then each push the login screen.
  EXPECT_EQ(cell->contentView()->backgroundColor(), ui::Color::rgb255(58, 97, 158));
  EXPECT_FALSE(cell->unLoginLabel()->isHidden());
  EXPECT_TRUE(cell->nickNameLabel()->isHidden());
  EXPECT_TRUE(cell->accountLabel()->isHidden());
  EXPECT_EQ(cell->velMoMoneyLabel()->text(), "0");
  EXPECT_EQ(cell->moneyLabel()->text(), "￥0.00");
  // Three rows: the header and two menu rows.
  EXPECT_EQ(page->menuTableView()->numberOfRowsInSection(0), 3);

  const std::vector<std::pair<const char*, std::function<void()>>> acts = {
      {"row 1",
       [&] {
         EXPECT_ACTS(ui::selectRow(*page->menuTableView(), {0, 1}));
       }},
      {"row 2",
       [&] {
         EXPECT_ACTS(ui::selectRow(*page->menuTableView(), {0, 2}));
       }},
      {"avatar", [&] { EXPECT_ACTS(ui::tap(*header()->headBtn())); }},
      {"points", [&] { EXPECT_ACTS(ui::tap(*header()->pointsButton())); }},
      {"money", [&] { EXPECT_ACTS(ui::tap(*header()->moneyButton())); }},
  };
  for (const auto& [name, act] : acts) {
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(pushedBy(act))) << name;
  }

  // A pull-down asks nothing of the server and closes.
  pullDown();
  EXPECT_FALSE(pull_kit::header(*page->menuTableView())->isRefreshing());
  EXPECT_TRUE(routerCalls(kGetMethod).empty());
}

TEST_F(OwnPageTest, LoggedInTheHeaderShowsTheSessionProfileAndTheRowsOpenTheirScreens) {
  logIn();
  // The page redraws on the account notification, posted here with true after the session was
  // filled.
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, true);
  settle();
  auto cell = std::dynamic_pointer_cast<UserInfoCell>(page->menuTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->isLogin()) << "the login notification redraws the header";
  // Green 85,183,0 marks the logged-in header.
  EXPECT_EQ(cell->contentView()->backgroundColor(), ui::Color::rgb255(85, 183, 0));
  EXPECT_TRUE(cell->unLoginLabel()->isHidden());
  EXPECT_EQ(cell->nickNameLabel()->text(), "小维");
  EXPECT_EQ(cell->accountLabel()->text(), "账号:13800000000");

  // Row 1 opens the followed merchants, row 2 the vouchers, the avatar the profile settings, the
  // points button the points detail, and the right button the settings screen.
  EXPECT_TRUE(std::dynamic_pointer_cast<AttentionBusinessListViewController>(pushedBy([&] {
    EXPECT_ACTS(ui::selectRow(*page->menuTableView(), {0, 1}));
  })));
  EXPECT_TRUE(std::dynamic_pointer_cast<MyVoucherViewController>(pushedBy([&] {
    EXPECT_ACTS(ui::selectRow(*page->menuTableView(), {0, 2}));
  })));
  EXPECT_TRUE(std::dynamic_pointer_cast<UserInfoSettingViewController>(
      pushedBy([&] { EXPECT_ACTS(ui::tap(*header()->headBtn())); })));
  EXPECT_TRUE(std::dynamic_pointer_cast<IntegralDetailViewController>(
      pushedBy([&] { EXPECT_ACTS(ui::tap(*header()->pointsButton())); })));
  EXPECT_FALSE(pushedBy([&] { EXPECT_ACTS(ui::tap(*header()->moneyButton())); })) << "only tag 1 opens a screen";
  EXPECT_FALSE(pushedBy([&] { page->menuTableView()->tapRow({0, 0}); })) << "the header row itself does nothing";
  EXPECT_TRUE(
      std::dynamic_pointer_cast<SettingViewController>(pushedBy([&] { EXPECT_ACTS(ui::tap(*page->rightButton())); })));
}

// What a person sees of the header logged out: the placeholder avatar beside "点击头像登录" (light pixels where
// the avatar stands, none of the header's blue-grey), and, after a logout, nothing of the account that was
// logged in: neither its figures nor its picture (red here).
TEST_F(OwnPageTest, LoggedOutTheHeaderShowsThePlaceholderAvatarAndNoAccountsFigures) {
  // The logged-in avatar is served as an 80 by 80 solid picture, which the drawing checks below
  // count as red.
  backend.on("GET", "/logo.png", velmo_test::pngReply(velmo_test::solidPng(80, 80)));
  window->layoutIfNeeded();
  // Recomputed on each call after layout, because the header cell is rebuilt between the
  // logged-out, logged-in and logged-out-again phases.
  const auto avatarArea = [&] {
    auto& avatar = *header()->headImageView();
    window->layoutIfNeeded();
    const ui::Rect frame = avatar.convertRect(avatar.bounds(), nullptr);
    // The square inside the round picture.
    return frame.insetBy(frame.width() * 0.15, frame.height() * 0.15);
  };
  // Red here means a red channel above 0.8 with both other channels below 0.3.
  const auto red = [](const ui::Color& c) { return c.red > 0.8 && c.green < 0.3 && c.blue < 0.3; };
  const auto light = velmo_test::lighterThan(0.8);
  const auto drawnAvatar = [&](const velmo_test::InkTest& ink) {
    const ui::Rect area = avatarArea();
    const auto picture = ui::render(*window, 2);
    // The window is rendered at scale 2, so each point of the area covers 4 pixels. The result is
    // the fraction of those pixels the ink test accepts. For a 50 by 50 point area that is 10,000
    // pixels, so more than 5,000 must match to pass 0.5.
    return static_cast<double>(velmo_test::inkPixels(*picture, area, ink)) / (area.width() * area.height() * 4);
  };
  EXPECT_GT(drawnAvatar(light), 0.5) << "a fresh phone shows the placeholder avatar";

  logIn("98765", "12.5");
  AppDataService::instance().userInfo()->logo = backend.url("/logo.png");
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, true);
  settle();
  auto loggedIn = header();
  // Polls until the avatar holds an image with an empty name; only then is the red picture
  // expected to be drawn.
  ASSERT_TRUE(app.runUntil([&] {
    const auto shown = loggedIn->headImageView()->image();
    return shown && shown->name().empty();
  }));
  settle();
  EXPECT_GT(drawnAvatar(red), 0.5) << "the account's own picture shows";
  EXPECT_EQ(loggedIn->velMoMoneyLabel()->text(), "98765");

  // Logs the session out and announces it. The rebuilt header must then show zeros, no red and the
  // light placeholder, and the old points must appear nowhere in the window.
  AppDataService::instance().setIsLogin(false);
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  settle();
  auto cell = header();
  EXPECT_EQ(cell->velMoMoneyLabel()->text(), "0");
  EXPECT_EQ(cell->moneyLabel()->text(), "￥0.00");
  EXPECT_EQ(drawnAvatar(red), 0) << "the picture of the account logged out is gone";
  EXPECT_GT(drawnAvatar(light), 0.5) << "the placeholder is back";
  EXPECT_FALSE(ui::findByText("98765", window.get()));
}

TEST_F(OwnPageTest, PointsAndMoneyAreShownAsNumbers) {
  struct Case {
    const char* integral;
    const char* money;
    const char* points;
    const char* shownMoney;
  };
  // The header shows the points as a leading integer and the money to two decimal places. Leading
  // blanks and trailing letters are dropped (" 42xyz" shows 42, "12.5yuan" shows ￥12.50), and
  // unreadable text shows 0. An overflowing count shows 2147483647, and hexadecimal or infinite
  // money shows ￥0.00.
  const Case cases[] = {
      {"1234", "5", "1234", "￥5.00"},         {"abc", "", "0", "￥0.00"},
      {" 42xyz", "12.5yuan", "42", "￥12.50"}, {"99999999999", "0x10", "2147483647", "￥0.00"},
      {"-7", "inf", "-7", "￥0.00"},
  };
  for (const Case& c : cases) {
    logIn(c.integral, c.money);
    auto cell = header();
    EXPECT_EQ(cell->velMoMoneyLabel()->text(), c.points) << c.integral;
    EXPECT_EQ(cell->moneyLabel()->text(), c.shownMoney) << c.money;
  }
}

TEST_F(OwnPageTest, APullDownCopiesTwelveFieldsIntoTheSessionAndTheStoreButNotTheBirthday) {
  logIn();
  const auto before = AppDataService::instance().userInfo();
  // The reply carries thirteen profile fields. Besides the userId and logo, the twelve other than
  // birth are expected in the session's existing profile object and in the store, and birth keeps
  // its old value.
  answerRouter(routerSuccess(
      R"("userInfo":{"id":"7","phone":"13800000001","userId":"u-9","logo":"","nickName":"新名字","gender":"0",)"
      R"("area":"广东 深圳","introduction":"你好","birth":"2000-01-01","trendCover":"t","backImage":"b",)"
      R"("integral":"88","money":"3.5"},"bizInfo":[])"));
  pullDown();
  EXPECT_FALSE(pull_kit::header(*page->menuTableView())->isRefreshing());
  ASSERT_EQ(routerCalls(kGetMethod).size(), 1u);

  auto profile = AppDataService::instance().userInfo();
  ASSERT_EQ(profile, before) << "the session's own profile object, changed in place";
  EXPECT_EQ(profile->id, "7");
  EXPECT_EQ(profile->phone, "13800000001");
  EXPECT_EQ(profile->nickName, "新名字");
  EXPECT_EQ(profile->gender, "0");
  EXPECT_EQ(profile->area, "广东 深圳");
  EXPECT_EQ(profile->introduction, "你好");
  EXPECT_EQ(profile->trendCover, "t");
  EXPECT_EQ(profile->backImage, "b");
  EXPECT_EQ(profile->integral, "88");
  EXPECT_EQ(profile->money, "3.5");
  EXPECT_EQ(profile->birth, "1990-05-01") << "the refresh never sets the birthday";
  auto stored = UserDataHelper::instance().findUserById("u-9");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get(UserInfo::nickName), "新名字");
  // The introduction is stored in the user row under the signature column.
  EXPECT_EQ(stored->get(UserInfo::signature), "你好");
  auto cell = std::dynamic_pointer_cast<UserInfoCell>(page->menuTableView()->cellForRowAtIndexPath({0, 0}));
  EXPECT_EQ(cell->nickNameLabel()->text(), "新名字");
  EXPECT_EQ(cell->velMoMoneyLabel()->text(), "88");
  EXPECT_EQ(cell->moneyLabel()->text(), "￥3.50");
}

TEST_F(OwnPageTest, AFailedOrEmptyRefreshClosesTheHeaderAndKeepsTheProfile) {
  // Both a refusal and a success without userInfo must close the header, keep the profile and show
  // no toast.
  for (const auto& reply : {routerFailure("系统繁忙"), routerSuccess()}) {
    logIn();
    answerRouter(reply);
    pullDown();
    EXPECT_FALSE(pull_kit::header(*page->menuTableView())->isRefreshing());
    EXPECT_EQ(AppDataService::instance().userInfo()->nickName, "小维");
    EXPECT_EQ(AppDataService::instance().userInfo()->integral, "1234");
    EXPECT_FALSE(toastText()) << "a failed refresh says nothing";
  }
}

TEST_F(OwnPageTest, AProfileReplyThatArrivesAfterALogoutIsNotWrittenIntoTheSession) {
  // Order of steps: the request starts, the logout is posted while the backend handler is still
  // blocked, and only then is the reply released. The profile in that reply must reach neither the
  // session, the store nor the header.
  logIn();
  // The reply waits at the backend until the user has logged out.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The handler blocks on the shared future until the test sets the promise, so the reply cannot
  // arrive before the logout.
  backend.on("POST", "/forward/api/rest/router", [released](const velmo_test::RecordedRequest&) {
    released.wait();
    return routerSuccess(R"("userInfo":{"id":"7","userId":"u-9","nickName":"新名字","integral":"88"},"bizInfo":[])");
  });
  pull_kit::headerBeginRefreshing(*page->menuTableView());
  app.advance(std::chrono::milliseconds(200));
  settle();
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  release.set_value();
  ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; }));
  settle();
  app.advance(std::chrono::milliseconds(500));
  settle();

  ASSERT_EQ(routerCalls(kGetMethod).size(), 1u);
  EXPECT_FALSE(AppDataService::instance().isLogin());
  const auto profile = AppDataService::instance().userInfo();
  EXPECT_FALSE(profile && profile->nickName == "新名字") << "no profile comes back into the ended session";
  const auto stored = UserDataHelper::instance().findUserById("u-9");
  EXPECT_FALSE(stored && stored->get(UserInfo::nickName) == "新名字");
  EXPECT_FALSE(pull_kit::header(*page->menuTableView())->isRefreshing());
  EXPECT_NE(header()->nickNameLabel()->text(), "新名字");
}

// The page as the tab bar holds it, the first screen of its tab's stack, logged in.
class OwnPageTabTest : public velmo_test::AccountScreenTest {
 protected:
  // Two tabs, each with its own navigation stack. The page is the root of the second tab and that
  // tab is selected, so the page is laid out between the bars.
  OwnPageTabTest() {
    logIn();
    tabs->setViewControllers({std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>()),
                              std::make_shared<ui::NavigationController>(page)});
    tabs->setSelectedIndex(1);
    window->setRootViewController(tabs);
    app.runUntilIdle();
  }

  static ui::Rect inWindow(ui::View& view) { return view.convertRect(view.bounds(), nullptr); }

  std::shared_ptr<UserHomePageViewController> page = std::make_shared<UserHomePageViewController>();
  std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
};

// As the other tabs' screens, the page starts below the status and navigation bars and ends at the tab bar, so
// the header's avatar and nickname show whole and are drawn, nothing laid over them.
TEST_F(OwnPageTabTest, ThePageLiesBetweenTheBarsAndItsHeaderIsDrawnUncovered) {
  // The page starts 64 points down, below the status and navigation bars, and its 455-point height
  // ends at y 519, where the tab bar begins. The list fills the same rect.
  EXPECT_EQ(inWindow(*page->view()), ui::Rect(0, 64, 320, 455)) << ui::describe();
  EXPECT_EQ(inWindow(*page->menuTableView()), ui::Rect(0, 64, 320, 455));
  auto cell = std::dynamic_pointer_cast<UserInfoCell>(page->menuTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  ASSERT_EQ(cell->nickNameLabel()->text(), "小维");
  const ui::Rect nickName = inWindow(*cell->nickNameLabel());
  const ui::Rect avatar = inWindow(*cell->headBtn());
  EXPECT_GE(nickName.minY(), 64);
  EXPECT_GE(avatar.minY(), 64);
  // A tap at the avatar's centre must reach the avatar button itself.
  EXPECT_TRUE(ui::reachable(*cell->headBtn(), cell->headBtn()->bounds().center()).ok);

  // Every point of the nickname's label is the header's green, the white of the text, or a blend of the two at
  // the letters' edges: nothing else is drawn over it, and some of it is text.
  const auto picture = ui::render(*window, 1);
  ASSERT_TRUE(picture);
  int ink = 0;
  int foreign = 0;
  for (int y = static_cast<int>(nickName.minY()); y < static_cast<int>(nickName.maxY()); ++y) {
    for (int x = static_cast<int>(nickName.minX()); x < static_cast<int>(nickName.maxX()); ++x) {
      const ui::Color c = picture->colorAtPoint({x + 0.5, y + 0.5});
      // The green behind the text has no blue, and white is full blue, so the blue channel alone
      // says how far a pixel has gone towards white.
      const double white = c.blue255() / 255.0;
      // As white rises from 0 to 1, red runs from 85 to 255 and green from 183 to 255. At white
      // 0.5 a blend is red about 170 and green about 219, with 3 allowed either way; any other
      // colour counts as foreign.
      const bool blend =
          std::abs(c.red255() - (85 + 170 * white)) <= 3 && std::abs(c.green255() - (183 + 72 * white)) <= 3;
      if (!blend) ++foreign;
      // Pixels more than half white are counted as text.
      if (white > 0.5) ++ink;
    }
  }
  EXPECT_EQ(foreign, 0) << "something lies over the nickname";
  EXPECT_GT(ink, 20) << "the nickname is drawn";
}

}  // namespace
