// The WiFi-business screen's coupons and the ways off the screen: the coupon table, the claim, the merchant's
// and a coupon's pages, the room and the other shops.
#include <gtest/gtest.h>

#include <chrono>

#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/NearBusinessViewController.h"
#include "merchants/PromotionCell.h"
#include "merchants/TicketInfoViewController.h"
#include "merchants/WiFiBusinessTest.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "views/BaseViewController.h"
#include "views/ScreenRegistry.h"

using platform::Json;
using velmo_test::Reply;

namespace {

class WiFiBusinessCouponsTest : public velmo_test::WiFiBusinessTest {
 protected:
  // A fixed merchant site makes the page addresses checked below predictable.
  WiFiBusinessCouponsTest() { platform::Settings::shared().override("MERCHANT_SITE_URL", "https://m.velmo.test"); }

  // Builds one coupon object in the shape the coupon reply carries, with every field as a string.
  static Json ticket(const std::string& id, const std::string& title, const std::string& picked,
                     const std::string& type) {
    return {{"Id", id}, {"Title", title}, {"PickedNum", picked}, {"TemplateType", type}};
  }
  // Returns the cell at section 0 and the given row, or null when the table gives none or the cell
  // is not a PromotionCell.
  std::shared_ptr<PromotionCell> row(WiFiBusineViewController& screen, long index) {
    return std::dynamic_pointer_cast<PromotionCell>(screen.contentTableView()->cellForRowAtIndexPath({0, index}));
  }
  // Yields "" when the view has no image, so a check can compare names without a null test.
  static std::string imageName(const ui::ImageView& view) { return view.image() ? view.image()->name() : ""; }
};

TEST_F(WiFiBusinessCouponsTest, TheMerchantsCouponsFillTheTableUnderItsSectionHeader) {
  answerApp(kTicketsPath,
            appReply({{"Result", Json::array({ticket("t1", "全场8折券", "23", "1"), ticket("t2", "满30减5", "8", "2"),
                                              ticket("t3", "买一送一", "41", "3")})}}));
  auto screen = showRoutersMerchant();
  // Coupons are asked for by the router merchant's business ID.
  EXPECT_EQ(fieldOf(backend.requestsTo(kTicketsPath).back(), "BID"), "1001");
  ASSERT_EQ(screen->ticketArray().size(), 3u);
  EXPECT_TRUE(screen->noTicketShowView()->isHidden());
  EXPECT_TRUE(ui::findByText("商户礼券"));
  // Template types 1, 2 and 3 pick icon_8quan, icon_8zhe and icon_8zeng; each count is followed by
  // "人已领取".
  const struct {
    const char* title;
    const char* picked;
    const char* image;
  } expected[] = {{"全场8折券", "23人已领取", "icon_8quan"},
                  {"满30减5", "8人已领取", "icon_8zhe"},
                  {"买一送一", "41人已领取", "icon_8zeng"}};
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto cell = row(*screen, i);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), expected[i].title);
    EXPECT_EQ(cell->picketNumLabel()->text(), expected[i].picked);
    EXPECT_EQ(imageName(*cell->typeImageView()), expected[i].image);
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
  }
}

TEST_F(WiFiBusinessCouponsTest, AMerchantWithoutCouponsShowsTheHeaderAndTheEmptyFooterAndAFailureKeepsTheList) {
  answerApp(kTicketsPath, appReply({{"Result", Json::array()}}));
  auto screen = showRoutersMerchant();
  EXPECT_TRUE(screen->ticketArray().empty());
  EXPECT_FALSE(screen->noTicketShowView()->isHidden());
  EXPECT_TRUE(ui::findByText("商户礼券"));
  // With no coupons the header and the empty footer show over zero rows.
  EXPECT_EQ(screen->contentTableView()->numberOfRowsInSection(0), 0);

  // A closed coupon page asks again; a failure then keeps the coupons shown.
  answerApp(kTicketsPath, appReply({{"Result", Json::array({ticket("t1", "全场8折券", "24", "1")})}}));
  // The request count is taken first, so only the refresh's own request is counted.
  const size_t asked = backend.requestsTo(kTicketsPath).size();
  // The refresh notification, posted when a coupon page closes, makes the screen ask again.
  platform::NotificationCenter::defaultCenter().post(TicketInfoViewController::kTicketListShouldRefreshNotification);
  ASSERT_TRUE(waitFor([&] { return screen->ticketArray().size() == 1; }));
  EXPECT_EQ(backend.requestsTo(kTicketsPath).size(), asked + 1);
  EXPECT_TRUE(screen->noTicketShowView()->isHidden());
  EXPECT_EQ(row(*screen, 0)->picketNumLabel()->text(), "24人已领取");

  answerApp(kTicketsPath, appFailure("服务器繁忙"));
  platform::NotificationCenter::defaultCenter().post(TicketInfoViewController::kTicketListShouldRefreshNotification);
  // Waiting on the request count rather than on the list, since a failure leaves the list
  // unchanged.
  ASSERT_TRUE(waitFor([&] { return backend.requestsTo(kTicketsPath).size() == asked + 2; }));
  settle();
  EXPECT_EQ(screen->ticketArray().size(), 1u);
}

TEST_F(WiFiBusinessCouponsTest, CouponsThatArriveAfterTheMerchantChangedAreNotShown) {
  Reply slow = appReply({{"Result", Json::array({ticket("t1", "全场8折券", "23", "1")})}});
  // The router merchant's coupons arrive 800 ms late, long enough for a pick to happen before they
  // land.
  answerApp(kTicketsPath, slow.after(std::chrono::milliseconds(800)));
  joinWifi(kServiceWifi);
  auto screen = show();
  ASSERT_TRUE(waitFor([&] { return !backend.requestsTo(kTicketsPath).empty(); }));
  // The load's second lookup would bring the router's merchant back; it is answered before the pick.
  ASSERT_TRUE(waitFor([&] { return merchantLookups() == 2; }));
  settle();

  // The user picks another store while the router merchant's coupons are on their way.
  answerApp(kTicketsPath, appReply({{"Result", Json::array({ticket("t4", "午市套餐立减5元", "5", "2")})}}));
  auto store = std::make_shared<ChatGroupSayData>();
  store->groupName = "湘味小馆";
  store->groupId = kStoreRoom;
  // The picked store carries its own business ID, 2002, so its coupons are asked for separately.
  store->businessModel = BusinessModel{};
  store->businessModel->businessID = "2002";
  auto& manager = WiFiBusinessManager::shareInstance();
  manager.setCurrentStore(store);
  manager.setShowConnectedBusiness(false);
  manager.setDidChangeBusiness(true);
  // Calling viewWillAppear directly makes the screen apply the pick without any navigation.
  screen->viewWillAppear(false);
  ASSERT_TRUE(waitFor([&] { return screen->ticketArray().size() == 1 && screen->ticketArray()[0].Id == "t4"; }));
  // Running for 1200 ms, past the 800 ms delay, lets the stale reply arrive; the list must still
  // hold only the store's coupon.
  app.runUntil([] { return false; }, std::chrono::milliseconds(1200));
  ASSERT_EQ(screen->ticketArray().size(), 1u);
  EXPECT_EQ(screen->ticketArray()[0].Id, "t4") << "the router merchant's coupons under the store's name";
}

TEST_F(WiFiBusinessCouponsTest, AReusedRowShowsNothingOfItsPreviousCoupon) {
  PromotionCell cell;
  BusinessTicketModel first;
  first.Title = "全场8折券";
  first.PickedNum = "23";
  first.TemplateType = "1";
  cell.setTicketModel(first);
  // A coupon of unknown type 4 with empty fields must clear the title and the image, leaving only
  // the count's suffix.
  BusinessTicketModel unknownKind;
  unknownKind.TemplateType = "4";
  cell.setTicketModel(unknownKind);
  EXPECT_EQ(cell.titleLabel()->text(), "");
  EXPECT_EQ(cell.picketNumLabel()->text(), "人已领取");
  EXPECT_EQ(cell.typeImageView()->image(), nullptr) << "a coupon's picture would show under another's title";
}

TEST_F(WiFiBusinessCouponsTest, TheClaimNeedsALoginAndReportsTheOutcome) {
  auto screen = showRoutersMerchant();
  // Logged out, the claim opens the login screen and sends nothing.
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.claim")));
  app.runUntilIdle();
  EXPECT_EQ(topScreen()->title(), "登录");
  EXPECT_TRUE(backend.requestsTo(kClaimPath).empty());
  // The login screen is popped to return to the merchant screen.
  std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController())->popViewControllerAnimated(false);

  logIn();
  const struct {
    const char* name;
    Reply reply;
    const char* toast;
  } cases[] = {
      {"claimed", appReply(nullptr), "发送成功"},
      {"refused", appFailure("您已领取过该商户的礼券", 409), "您已领取过该商户的礼券"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerApp(kClaimPath, c.reply);
    const size_t sent = backend.requestsTo(kClaimPath).size();
    EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.claim")));
    ASSERT_TRUE(waitFor([&] { return ui::findByText(c.toast) != nullptr; }));
    ASSERT_EQ(backend.requestsTo(kClaimPath).size(), sent + 1);
    // Each claim names the merchant as bid 1001 and carries the session's token in the
    // Authorization header.
    EXPECT_EQ(fieldOf(backend.requestsTo(kClaimPath).back(), "bid"), "1001");
    EXPECT_NE(backend.requestsTo(kClaimPath).back().header("Authorization").value_or("").find("token-42"),
              std::string::npos);
  }
}

TEST_F(WiFiBusinessCouponsTest, TheHeaderAndARowOpenTheMerchantsPageAndTheCouponsPage) {
  // The position is written straight into the shared location model, which the coupon address
  // reads.
  auto& place = *BaiduLocationManager::instance().locationModel();
  place.latitude = 22.5405;
  place.longitude = 113.9432;
  place.city = "深圳市";
  auto screen = showRoutersMerchant();

  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.head")));
  app.runUntilIdle();
  auto merchantPage = std::dynamic_pointer_cast<BusinessInfoViewController>(topScreen());
  ASSERT_TRUE(merchantPage);
  // The merchant's page is the site's store detail for bid 1001.
  EXPECT_EQ(merchantPage->baseUrlString(), "https://m.velmo.test/Store/Detail2?bid=1001");
  std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController())->popViewControllerAnimated(false);

  // Row 1 holds coupon t2, whose page address carries the position and the city, percent-encoded
  // as UTF-8.
  EXPECT_ACTS(ui::selectRow(*screen->contentTableView(), {0, 1}));
  app.runUntilIdle();
  auto couponPage = std::dynamic_pointer_cast<TicketInfoViewController>(topScreen());
  ASSERT_TRUE(couponPage);
  EXPECT_EQ(couponPage->baseUrlString(),
            "https://m.velmo.test/Vouchers/Coupon/0/t2?lat=22.5405&lng=113.9432&city=%E6%B7%B1%E5%9C%B3%E5%B8%82");
  // The row is deselected after its page opens.
  EXPECT_FALSE(screen->contentTableView()->indexPathForSelectedRow()) << "the row is deselected";
}

TEST_F(WiFiBusinessCouponsTest, TheMessagesOpenTheRoomAndTheOtherShopsControlTheList) {
  auto screen = showRoutersMerchant();
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.chat")));
  // The messages open exactly one room: the router merchant's.
  EXPECT_EQ(openedRooms(), std::vector<std::string>{kMerchantRoom});

  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.otherShops")));
  app.runUntilIdle();
  EXPECT_TRUE(std::dynamic_pointer_cast<NearBusinessViewController>(topScreen()));
}

// The nearby coupons are a screen of their own, made by its name.
TEST_F(WiFiBusinessCouponsTest, TheNearbyCouponsButtonOpensTheirScreen) {
  // A local screen type is registered under the name the button looks up, so the type of the
  // pushed screen shows the registry made it.
  class NearTicketsStandIn : public BaseViewController {};
  ScreenRegistry::shared().add("NearTicketListViewController", [] { return std::make_shared<NearTicketsStandIn>(); });
  auto screen = showRoutersMerchant();
  EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId("business.nearTickets")));
  app.runUntilIdle();
  EXPECT_TRUE(std::dynamic_pointer_cast<NearTicketsStandIn>(topScreen()));
}

TEST_F(WiFiBusinessCouponsTest, WithoutAMerchantNothingIsAskedOrOpened) {
  logIn();
  auto screen = show();  // another WiFi, no position
  // Each control is tapped with no merchant shown; none may open a screen, a room or a request.
  for (const char* control : {"business.head", "business.chat", "business.claim"}) {
    SCOPED_TRACE(control);
    EXPECT_ACTS(ui::tap(*ui::findByAccessibilityId(control)));
  }
  // Asking for coupons directly still sends nothing without a merchant.
  screen->getBusinessTicket();
  settle();
  EXPECT_EQ(topScreen(), screen);
  EXPECT_TRUE(openedRooms().empty());
  EXPECT_TRUE(backend.requestsTo(kClaimPath).empty());
  EXPECT_TRUE(backend.requestsTo(kTicketsPath).empty());
}

// A logo address shorter than six characters counts as none: "a.png" and "" keep the app's own
// pictures, while "ab.png" is loaded.
TEST_F(WiFiBusinessCouponsTest, ALogoAddressOfFiveCharactersIsNoAddressAndOneOfSixIsLoaded) {
  struct Case {
    const char* logo;
    const char* loadedFrom;  // empty: the app's own pictures
  };
  for (const Case& c : {Case{"a.png", ""}, Case{"", ""}, Case{"ab.png", "ab.png"}}) {
    SCOPED_TRACE(c.logo);
    forgetMerchants();
    Json merchant = {
        {"BusinessID", "1001"}, {"BusinessName", "Velmo咖啡"}, {"GroupID", kMerchantRoom}, {"LogoUrl", c.logo}};
    answerMerchant(Reply::json(Json({{"Code", 200}, {"Message", "成功"}, {"Data", merchant}}).dump()));
    auto screen = showRoutersMerchant();
    EXPECT_EQ(screen->headImageView()->imageURL(), c.loadedFrom);
    // Without a logo the default head icon shows over a blurred background picture.
    if (*c.loadedFrom == 0) {
      EXPECT_EQ(imageName(*screen->headImageView()), "icon_busine_head");
      EXPECT_TRUE(screen->blurImageView()->image()) << "the background's picture, blurred";
    }
  }
}

TEST_F(WiFiBusinessCouponsTest, ALoadedLogoShowsOverItsBlurredCopy) {
  // The backend serves an 8×8 red picture as the logo.
  backend.on("GET", "/img/logo.png", redPicture(8));
  forgetMerchants();
  Json merchant = {{"BusinessID", "1001"},
                   {"BusinessName", "Velmo咖啡"},
                   {"GroupID", kMerchantRoom},
                   {"LogoUrl", backend.url("/img/logo.png")}};
  answerMerchant(Reply::json(Json({{"Code", 200}, {"Message", "成功"}, {"Data", merchant}}).dump()));
  auto screen = showRoutersMerchant();
  // An image counts as loaded when it has the 8×8 size of the served picture.
  auto loaded = [](const ui::ImageView& view) { return view.image() && view.image()->size() == ui::Size(8, 8); };
  ASSERT_TRUE(waitFor([&] { return loaded(*screen->headImageView()) && loaded(*screen->blurImageView()); }));
  // The background holds its own blurred image object, not the logo's.
  EXPECT_NE(screen->blurImageView()->image(), screen->headImageView()->image()) << "a blurred copy, not the logo";
  EXPECT_NE(imageName(*screen->blurImageView()), "icon_busine_bg");
}

}  // namespace
