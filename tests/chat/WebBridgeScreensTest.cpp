// The native bridge of the web container opening the app's real screens, which live in the libraries above it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "accounts/LoginViewController.h"
#include "chat/ChatLibrary.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "core/session/DeviceUDID.h"
#include "merchants/MyVoucherViewController.h"
#include "merchants/SingleShopMapController.h"
#include "platform/im/ImConversation.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/DBWebViewController.h"
#include "views/MessagingManager.h"

namespace {

class WebBridgeScreensTest : public velmo_test::UiTest {
 protected:
  // Sets the in-process service as current before the chat library is set up, trusts the fake
  // backend's host for the web container, serves a one-title HTML page for the shop detail path
  // and pushes the web screen; waiting for that title means the page is loaded before any test
  // calls into it.
  WebBridgeScreensTest() {
    platform::im::ImService::setCurrent(service);
    setUpChatLibrary();
    platform::Settings::shared().override("WEB_TRUSTED_HOSTS", backend.baseUrl());
    velmo_test::Reply page = velmo_test::Reply::text("<html><head><title>商家详情</title></head></html>");
    page.contentType = "text/html; charset=utf-8";
    backend.on("GET", "/Store/Detail2", page);
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window->setRootViewController(navigation);
    web = std::make_shared<DBWebViewController>();
    web->setBaseUrlString(backend.url("/Store/Detail2?bid=1001"));
    navigation->pushViewController(web, false);
    EXPECT_TRUE(app.runUntil([&] { return web->contentWebView()->pageTitle() == "商家详情"; }));
  }
  // Clears the installed messaging manager so the next test does not find this one's.
  ~WebBridgeScreensTest() override { MessagingManager::install(nullptr); }

  // The page calls the app, and whatever screen it opens arrives on top.
  std::shared_ptr<ui::ViewController> call(const std::string& json) {
    // Returning to the web screen first means the top screen read afterwards is the one this call
    // opened, never one left over from an earlier call.
    navigation->popToViewController(*web, false);
    web->contentWebView()->followLink("velmo_native_api:" + json);
    app.runUntilIdle();
    // Advancing the manual clock a second lets any timed work the action started run before the
    // top screen is read.
    app.advance(std::chrono::seconds(1));
    return navigation->topViewController();
  }

  std::shared_ptr<platform::im::InProcessImService> service = platform::im::InProcessImService::create();
  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<DBWebViewController> web;
};

TEST_F(WebBridgeScreensTest, EachActionOpensTheAppsOwnScreen) {
  EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(call(R"({"action":"login"})")));
  EXPECT_TRUE(std::dynamic_pointer_cast<MyVoucherViewController>(call(R"({"action":"openMyVouchers"})")));
  auto map = std::dynamic_pointer_cast<SingleShopMapController>(
      call(R"({"action":"openMap","latitude":22.5405,"longitude":113.9432})"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->title(), "商户");
  ASSERT_TRUE(map->pinCoordinate());
  // Read in single precision, as the map places its pins.
  EXPECT_EQ(map->pinCoordinate()->latitude, 22.5405f);
  EXPECT_EQ(map->pinCoordinate()->longitude, 113.9432f);

  // Opens the session manager's chat client under the device identifier, as for a guest, and lets
  // it settle before any room exists.
  ImSessionManager::instance().observeWithClientId(DeviceUDID::UDID());
  app.runUntilIdle();
  const std::string room = service->createConversation("Velmo咖啡(科技园店)", {}, platform::Json{{"type", 1}});
  auto chat = std::dynamic_pointer_cast<ChatRoomViewController>(
      call(R"({"action":"enterChatRoom","groupId":")" + room + "\"}"));
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->title(), "Velmo咖啡(科技园店)(0)");
  EXPECT_EQ(chat->conversation->conversationId(), room);
}

}  // namespace
