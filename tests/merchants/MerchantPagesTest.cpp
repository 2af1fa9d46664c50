// The merchant and coupon pages: their addresses for each opener, the reload with the token of the moment on a
// login change, and the notice each time a page is about to disappear.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/MerchantPageAddress.h"
#include "merchants/TicketInfoViewController.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/WebPageAddress.h"

using namespace std::chrono_literals;
using velmo_test::Reply;

namespace {

class MerchantPagesTest : public velmo_test::UiTest {
 protected:
  // Points the merchant site and the trusted hosts at the fake server, and answers every GET under
  // "/" with a small HTML page, so any page address opens.
  MerchantPagesTest() {
    auto& settings = platform::Settings::shared();
    settings.override("MERCHANT_SITE_URL", backend.baseUrl());
    settings.override("WEB_TRUSTED_HOSTS", backend.baseUrl());
    backend.onPrefix("GET", "/", Reply::text("<html><body>page</body></html>").withHeader("Content-Type", "text/html"));
  }
  // The account is a singleton, so a login set by a test is undone here before the next test runs.
  ~MerchantPagesTest() override { AppDataService::instance().setIsLogin(false); }

  // A page pushed on a stack whose root is a plain screen, and loaded.
  template <class Page>
  std::shared_ptr<Page> open(const std::string& address) {
    // Each call makes a new root and navigation stack. The base address is set before the push.
    // The wait ends once the server has seen the address's path and the web view has stopped
    // loading.
    root = std::make_shared<ui::ViewController>();
    navigation = std::make_shared<ui::NavigationController>(root);
    window->setRootViewController(navigation);
    auto page = std::make_shared<Page>();
    page->setBaseUrlString(address);
    navigation->pushViewController(page, false);
    app.runUntil([&] { return !backend.requestsTo(pathOf(address)).empty() && !page->contentWebView()->isLoading(); });
    return page;
  }
  // Takes the text from the first '/' after the scheme's "//" up to '?' or the end. For example,
  // an address ending in "/Store/Detail2?bid=1001" gives "/Store/Detail2".
  static std::string pathOf(const std::string& address) {
    const auto start = address.find('/', address.find("//") + 2);
    return address.substr(start,
                          address.find('?') == std::string::npos ? std::string::npos : address.find('?') - start);
  }
  // The login token each load of that path carried, in order.
  std::vector<std::string> tokensSentTo(const std::string& path) const {
    std::vector<std::string> tokens;
    // A load without a `t` field records "-", which keeps it apart from a load that sent an empty
    // token.
    for (const auto& request : backend.requestsTo(path)) tokens.push_back(request.queryValue("t").value_or("-"));
    return tokens;
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::ViewController> root;
  std::shared_ptr<ui::NavigationController> navigation;
};

// The merchant id goes in the `bid` field, and store and coupon ids become a single path segment.
// '&', '=', '#', '/' and '?' are percent-encoded, so no id can add a field or a path step. The
// city is sent as percent-encoded UTF-8 bytes.
TEST_F(MerchantPagesTest, AddressesEscapeEveryIdCityAndCoordinate) {
  const std::string site = backend.baseUrl();
  struct Case {
    const char* opener;
    std::string address;
    std::string expected;
  };
  const Case cases[] = {
      {"the WiFi-business header", merchant_page_address::merchantPage("1001"), site + "/Store/Detail2?bid=1001"},
      {"a merchant id that would add a field", merchant_page_address::merchantPage("12&t=stolen#x"),
       site + "/Store/Detail2?bid=12%26t%3Dstolen%23x"},
      {"a store row", merchant_page_address::storePage("1002"), site + "/Store/Detail2/1002"},
      {"a store id that would climb the path", merchant_page_address::storePage("../admin?x=1"),
       site + "/Store/Detail2/..%2Fadmin%3Fx%3D1"},
      {"a coupon row", merchant_page_address::couponPage("t1", "22.5405", "113.9432", "深圳市"),
       site + "/Vouchers/Coupon/0/t1?lat=22.5405&lng=113.9432&city=%E6%B7%B1%E5%9C%B3%E5%B8%82"},
      {"a coupon id and a city with the query's own characters",
       merchant_page_address::couponPage("t/1?a", "-1.5", "2", "A&B=C"),
       site + "/Vouchers/Coupon/0/t%2F1%3Fa?lat=-1.5&lng=2&city=A%26B%3DC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    EXPECT_EQ(c.address, c.expected);
  }

  // Where the device is, from the location singleton's place record, numbers in their shortest form.
  auto& place = *BaiduLocationManager::instance().locationModel();
  // `couponPageHere` reads the place record. 22.54 and 113.9 print as written, and the space in
  // the city becomes %20.
  place.latitude = 22.54;
  place.longitude = 113.9;
  place.city = "北京 市";
  EXPECT_EQ(merchant_page_address::couponPageHere("t9"),
            site + "/Vouchers/Coupon/0/t9?lat=22.54&lng=113.9&city=%E5%8C%97%E4%BA%AC%20%E5%B8%82");
  // With the latitude unset and the city empty, both fields are left blank, while a longitude of 0
  // still prints as "0".
  place.latitude.reset();
  place.longitude = 0.0;
  place.city.clear();
  EXPECT_EQ(merchant_page_address::couponPageHere("t9"), site + "/Vouchers/Coupon/0/t9?lat=&lng=0&city=");
}

// The merchant page must tell its notice both when it is covered by another screen and when it is
// popped, two times in all here. The coupon page, popped once, tells its own notice once.
TEST_F(MerchantPagesTest, EachPageHasItsTitleAndTellsItsNoticeEveryTimeItDisappears) {
  std::vector<std::string> heard;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto business = center.addObserver(BusinessInfoViewController::kBusinessShouldRefreshNotification,
                                     [&](const platform::Notification& n) { heard.push_back(n.name); });
  auto tickets = center.addObserver(TicketInfoViewController::kTicketListShouldRefreshNotification,
                                    [&](const platform::Notification& n) { heard.push_back(n.name); });

  auto merchant = open<BusinessInfoViewController>(merchant_page_address::merchantPage("1001"));
  EXPECT_EQ(merchant->title(), "商家详情");
  // Covered by a screen the page opened (the login screen, a map), then closed.
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  navigation->popViewControllerAnimated(false);
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"kBusinessShouldRefreshNotification", "kBusinessShouldRefreshNotification"}));

  heard.clear();
  auto coupon = open<TicketInfoViewController>(merchant_page_address::couponPage("t1", "1", "2", "深圳"));
  EXPECT_EQ(coupon->title(), "礼券详情");
  navigation->popViewControllerAnimated(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"kTicketListShouldRefreshNotification"}));
}

// Logging in and posting the account notice must reload the page. The first load carried an empty
// token and the second carries the token just set, while the base address and `bid` stay as given.
TEST_F(MerchantPagesTest, ALoginChangeReloadsThePageWithTheTokenOfThatMomentOnTheSameBase) {
  const std::string base = merchant_page_address::merchantPage("1001");
  auto page = open<BusinessInfoViewController>(base);
  auto& account = AppDataService::instance();
  account.setToken("first-token");
  account.setIsLogin(true);
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, true);
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/Store/Detail2").size() == 2; }));
  EXPECT_EQ(page->baseUrlString(), base);
  EXPECT_EQ(tokensSentTo("/Store/Detail2"), (std::vector<std::string>{"", "first-token"}));
  EXPECT_EQ(backend.requestsTo("/Store/Detail2").back().queryValue("bid"), "1001");

  // A page that was closed hears nothing more.
  navigation->popViewControllerAnimated(false);
  // Once the page has been popped and released, posting the notice again must not cause a third
  // request.
  page.reset();
  app.runUntilIdle();
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  EXPECT_TRUE(app.settle());
  EXPECT_EQ(backend.requestsTo("/Store/Detail2").size(), 2u);
}

}  // namespace
