// The recommend and follow marks of the WiFi-business screen: loaded from the user's lists, set and withdrawn by
// a tap for a logged-in user, the login screen for anyone else, and back where they were when the server
// refuses.
#include <gtest/gtest.h>

#include <chrono>

#include "Utils/NotificationNames.h"
#include "core/network/NetworkStatus.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/WiFiBusinessTest.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "views/ColorHexRGB.h"

using platform::Json;
using velmo_test::Reply;

namespace {

class WiFiBusinessMarksTest : public velmo_test::WiFiBusinessTest {
 protected:
  // As the login screen does after a login (yes) and the own page after a logout (no).
  static void announceLoginChange(bool loggedIn = true) {
    platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, loggedIn);
  }
  static std::string imageOf(const ui::Button& button) {
    auto image = button.imageForState(ui::ControlState::Normal);
    return image ? image->name() : std::string();
  }
  // Both marks as the screen shows them: state, image, text and the text's colour.
  struct Look {
    int32_t state;
    const char* image;
    const char* text;
    const char* color;
  };
  static void expectPraise(const WiFiBusineViewController& screen, const Look& look) {
    EXPECT_EQ(screen.praiseType(), look.state);
    EXPECT_EQ(imageOf(*screen.praiseButton()), look.image);
    EXPECT_EQ(screen.praiseLabel()->text(), look.text);
    EXPECT_EQ(screen.praiseLabel()->textColor(), color::colorFromHexRGB(look.color));
  }
  static void expectAttention(const WiFiBusineViewController& screen, const Look& look) {
    EXPECT_EQ(screen.attentionType(), look.state);
    EXPECT_EQ(imageOf(*screen.favoriteButton()), look.image);
    EXPECT_EQ(screen.favoriteLabel()->text(), look.text);
    EXPECT_EQ(screen.favoriteLabel()->textColor(), color::colorFromHexRGB(look.color));
  }
  static constexpr Look kRecommended{2, "icon_praise_normal", "已推荐", "ffcd86"};
  static constexpr Look kNotRecommended{0, "icon_praise_disable", "推荐", "fefefe"};
  static constexpr Look kFollowed{2, "icon_star_normal", "已收藏", "ffcd86"};
  static constexpr Look kNotFollowed{0, "icon_star_disable", "收藏", "fefefe"};

  // Announces a login change and waits for the marks' load it starts.
  bool loadMarks() {
    const size_t before = backend.requestsTo(kMarksPath).size();
    announceLoginChange();
    if (!waitFor([&] { return backend.requestsTo(kMarksPath).size() > before; })) return false;
    settle();
    return true;
  }
};

TEST_F(WiFiBusinessMarksTest, TheUsersListsSetTheMarksOfTheShownMerchantComparedAsIntegers) {
  logIn();
  auto screen = showRoutersMerchant();
  EXPECT_EQ(screen->praiseCountLabel()->text(), "12");
  EXPECT_EQ(screen->favoriteCountLabel()->text(), "5");
  struct Case {
    const char* name;
    Json zan;
    Json guanZhu;
    Look praise;
    Look attention;
  };
  const Case cases[] = {
      {"both held, one with leading zeros and one as a number", Json::array({"7", "001001"}), Json::array({1001}),
       kRecommended, kFollowed},
      {"held by neither", Json::array({"1002"}), Json::array(), kNotRecommended, kNotFollowed},
      {"followed only", Json::array(), Json::array({"1001"}), kNotRecommended, kFollowed},
      {"lists missing altogether", nullptr, nullptr, kNotRecommended, kNotFollowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json info = {{"userid", "u-1"}};
    if (!c.zan.is_null()) info["Zan"] = c.zan;
    if (!c.guanZhu.is_null()) info["GuanZhu"] = c.guanZhu;
    answerApp(kMarksPath, appReply(info));
    ASSERT_TRUE(loadMarks());
    expectPraise(*screen, c.praise);
    expectAttention(*screen, c.attention);
  }
  // A failed load keeps what the marks showed.
  answerApp(kMarksPath, appReply({{"Zan", Json::array({"1001"})}, {"GuanZhu", Json::array({"1001"})}}));
  ASSERT_TRUE(loadMarks());
  answerApp(kMarksPath, appFailure("服务器繁忙"));
  ASSERT_TRUE(loadMarks());
  expectPraise(*screen, kRecommended);
  expectAttention(*screen, kFollowed);
  EXPECT_NE(backend.requestsTo(kMarksPath).back().header("Authorization").value_or("").find("token-42"),
            std::string::npos);
}

// The user's lists may come before the router's merchant does (at a launch the login's announcement and the lookup
// race): the marks are judged again once the merchant is known, so a followed merchant shows followed.
TEST_F(WiFiBusinessMarksTest, ListsThatComeBeforeTheMerchantMarkItOnceItComes) {
  logIn();
  answerApp(kMarksPath, appReply({{"Zan", Json::array()}, {"GuanZhu", Json::array({"1001"})}}));
  answerMerchant(merchantReply().after(std::chrono::seconds(3)));
  joinWifi(kServiceWifi);
  auto screen = show();
  announceLoginChange();
  ASSERT_TRUE(waitFor([&] { return screen->userAttentionInfo() != nullptr; }));
  ASSERT_NE(screen->storeNameLabel()->text(), "Velmo咖啡") << "the lists came first";
  expectAttention(*screen, kNotFollowed);
  ASSERT_TRUE(waitFor([&] { return screen->storeNameLabel()->text() == "Velmo咖啡"; }));
  settle();
  expectAttention(*screen, kFollowed);
  expectPraise(*screen, kNotRecommended);
}

// A lookup that brings the same merchant again (the person picked the router's own store among the other shops, and
// the network is announced again) keeps the marks it shows, whatever the lists of the last load say: a recommendation
// made by a tap since, and a follow whose request is still on its way, which then lands as the server answers.
TEST_F(WiFiBusinessMarksTest, TheSameMerchantAgainKeepsItsMarksAFollowOnItsWayIncluded) {
  logIn();
  answerApp(kMarksPath, appReply({{"Zan", Json::array()}, {"GuanZhu", Json::array()}}));
  auto screen = showRoutersMerchant();
  ASSERT_TRUE(loadMarks());
  EXPECT_ACTS(ui::tap(*screen->praiseButton()));
  ASSERT_TRUE(waitFor([&] { return screen->praiseType() != 1; }));
  expectPraise(*screen, kRecommended);
  answerApp(kAttentionPath, appReply({{"num", "6"}}).after(std::chrono::milliseconds(1500)));
  EXPECT_ACTS(ui::tap(*screen->favoriteButton()));
  ASSERT_EQ(screen->attentionType(), 1) << "the follow is on its way";

  const size_t lookups = merchantLookups();
  const size_t tickets = backend.requestsTo(kTicketsPath).size();
  auto store = std::make_shared<ChatGroupSayData>();
  store->groupName = "Velmo咖啡";
  store->groupId = kStoreRoom;
  store->businessModel = BusinessModel{};
  store->businessModel->businessID = "1001";
  screen->businessManager()->setCurrentStore(store);
  screen->businessManager()->setShowConnectedBusiness(false);
  announceReachability(NetworkStatus::kWiFi);
  // The lookup's answer handled: the merchant's coupons are asked for after it.
  ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kTicketsPath).size() > tickets; }));
  EXPECT_EQ(merchantLookups(), lookups + 1);
  EXPECT_EQ(screen->storeNameLabel()->text(), "Velmo咖啡");
  expectPraise(*screen, kRecommended);
  EXPECT_EQ(screen->attentionType(), 1) << "the follow is still on its way";

  ASSERT_TRUE(waitFor([&] { return screen->attentionType() != 1; }));
  expectAttention(*screen, kFollowed);
  expectPraise(*screen, kRecommended);
}

TEST_F(WiFiBusinessMarksTest, AClosedMerchantPageReloadsTheMarksAndALogoutClearsThemWithoutAsking) {
  logIn();
  answerApp(kMarksPath, appReply({{"Zan", Json::array({"1001"})}, {"GuanZhu", Json::array({"1001"})}}));
  auto screen = showRoutersMerchant();
  const size_t before = backend.requestsTo(kMarksPath).size();
  platform::NotificationCenter::defaultCenter().post(BusinessInfoViewController::kBusinessShouldRefreshNotification);
  ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kMarksPath).size() == before + 1; }));
  settle();
  expectPraise(*screen, kRecommended);
  expectAttention(*screen, kFollowed);

  logOut();
  announceLoginChange(false);
  settle();
  EXPECT_EQ(backend.requestsTo(kMarksPath).size(), before + 1) << "nobody's marks to ask for";
  EXPECT_EQ(screen->userAttentionInfo(), nullptr);
  expectPraise(*screen, kNotRecommended);
  expectAttention(*screen, kNotFollowed);

  // A tap now opens the login screen and sends nothing.
  EXPECT_ACTS(ui::tap(*screen->praiseButton()));
  app.runUntilIdle();
  EXPECT_EQ(topScreen()->title(), "登录");
  EXPECT_EQ(screen->praiseType(), 0);
  EXPECT_TRUE(backend.requestsTo(kPraisePath).empty());
}

TEST_F(WiFiBusinessMarksTest, AFollowMadeOnTheMerchantPageShowsOnTheTabItReturnsTo) {
  logIn();
  answerApp(kMarksPath, appReply({{"Zan", Json::array()}, {"GuanZhu", Json::array()}}));
  auto screen = showRoutersMerchant();
  expectAttention(*screen, kNotFollowed);
  screen->onHeadButtonClicked();
  app.runUntilIdle();
  auto page = std::dynamic_pointer_cast<BusinessInfoViewController>(topScreen());
  ASSERT_TRUE(page);
  // The page's own follow link changed the server's marks.
  answerApp(kMarksPath, appReply({{"Zan", Json::array()}, {"GuanZhu", Json::array({"1001"})}}));
  const size_t before = backend.requestsTo(kMarksPath).size();
  page->navigationController()->popViewControllerAnimated(false);
  ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kMarksPath).size() == before + 1; }));
  settle();
  EXPECT_EQ(topScreen(), screen);
  expectAttention(*screen, kFollowed);
}

TEST_F(WiFiBusinessMarksTest, EachMarkGoesThroughItsWaitingStateToTheServersAnswer) {
  logIn();
  auto screen = showRoutersMerchant();
  ASSERT_TRUE(loadMarks());
  const struct {
    const char* name;
    bool praise;
    const char* path;
    const char* toast;
    Look after;
    const char* count;
  } steps[] = {
      {"recommend", true, kPraisePath, "已推荐", kRecommended, "13"},
      {"withdraw the recommendation", true, kCancelPraisePath, "取消推荐", kNotRecommended, "11"},
      {"follow", false, kAttentionPath, "已收藏,在“我的收藏”中查看", kFollowed, "6"},
      {"unfollow", false, kCancelAttentionPath, "取消收藏", kNotFollowed, "4"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const size_t sent = backend.requestsTo(step.path).size();
    auto& button = step.praise ? screen->praiseButton() : screen->favoriteButton();
    EXPECT_ACTS(ui::tap(*button));
    EXPECT_EQ(step.praise ? screen->praiseType() : screen->attentionType(), 1);
    // A second tap while the request runs sends nothing more.
    EXPECT_ACTS(ui::tap(*button));
    ASSERT_TRUE(waitFor([&] { return (step.praise ? screen->praiseType() : screen->attentionType()) != 1; }));
    settle();
    ASSERT_EQ(backend.requestsTo(step.path).size(), sent + 1);
    EXPECT_EQ(fieldOf(backend.requestsTo(step.path).back(), "BusinessID"), "1001");
    EXPECT_EQ(fieldOf(backend.requestsTo(step.path).back(), "nosign"), "1");
    EXPECT_TRUE(ui::findByText(step.toast));
    if (step.praise) {
      expectPraise(*screen, step.after);
      EXPECT_EQ(screen->praiseCountLabel()->text(), step.count);
      EXPECT_EQ(screen->businessManager()->praise(), step.count);
    } else {
      expectAttention(*screen, step.after);
      EXPECT_EQ(screen->favoriteCountLabel()->text(), step.count);
      EXPECT_EQ(screen->businessManager()->attention(), step.count);
    }
  }
}

TEST_F(WiFiBusinessMarksTest, ARefusedRequestShowsTheServersMessageAndPutsTheMarkBack) {
  logIn();
  answerApp(kMarksPath, appReply({{"Zan", Json::array({"1001"})}, {"GuanZhu", Json::array()}}));
  auto screen = showRoutersMerchant();
  ASSERT_TRUE(loadMarks());
  answerApp(kCancelPraisePath, appFailure("操作太频繁"));
  answerApp(kAttentionPath, Reply::text("Bad Gateway", 502));

  EXPECT_ACTS(ui::tap(*screen->praiseButton()));
  ASSERT_TRUE(waitFor([&] { return screen->praiseType() != 1; }));
  expectPraise(*screen, kRecommended);
  EXPECT_EQ(screen->praiseCountLabel()->text(), "12") << "the count stays";
  EXPECT_TRUE(ui::findByText("操作太频繁"));

  EXPECT_ACTS(ui::tap(*screen->favoriteButton()));
  ASSERT_TRUE(waitFor([&] { return screen->attentionType() != 1; }));
  expectAttention(*screen, kNotFollowed);
  EXPECT_EQ(screen->favoriteCountLabel()->text(), "5");
}

TEST_F(WiFiBusinessMarksTest, WithoutAMerchantATapSendsNothingAndTheMarkDoesNotWait) {
  logIn();
  auto screen = show();  // on another WiFi with no position: no merchant is known
  ASSERT_FALSE(screen->businessManager()->businessID());
  EXPECT_ACTS(ui::tap(*screen->praiseButton()));
  EXPECT_ACTS(ui::tap(*screen->favoriteButton()));
  settle();
  EXPECT_EQ(screen->praiseType(), 0);
  EXPECT_EQ(screen->attentionType(), 0);
  EXPECT_TRUE(backend.requestsTo(kPraisePath).empty());
  EXPECT_TRUE(backend.requestsTo(kAttentionPath).empty());
}

TEST_F(WiFiBusinessMarksTest, AnotherMerchantNotInTheListsShowsUnmarkedSoTheNextTapRecommends) {
  logIn();
  answerApp(kMarksPath, appReply({{"Zan", Json::array({"1001"})}, {"GuanZhu", Json::array({"1001"})}}));
  auto screen = showRoutersMerchant();
  ASSERT_TRUE(loadMarks());
  expectPraise(*screen, kRecommended);

  // The user picks another store in the other-shops list.
  auto store = std::make_shared<ChatGroupSayData>();
  store->groupName = "湘味小馆";
  store->groupId = kStoreRoom;
  store->businessModel = BusinessModel{};
  store->businessModel->businessID = "2002";
  auto& manager = WiFiBusinessManager::shareInstance();
  manager.setCurrentStore(store);
  manager.setShowConnectedBusiness(false);
  manager.setDidChangeBusiness(true);
  screen->viewWillAppear(false);
  expectPraise(*screen, kNotRecommended);
  expectAttention(*screen, kNotFollowed);
  EXPECT_FALSE(manager.didChangeBusiness());

  EXPECT_ACTS(ui::tap(*screen->praiseButton()));
  ASSERT_TRUE(waitFor([&] { return screen->praiseType() != 1; }));
  EXPECT_EQ(fieldOf(backend.requestsTo(kPraisePath).back(), "BusinessID"), "2002");
}

}  // namespace
