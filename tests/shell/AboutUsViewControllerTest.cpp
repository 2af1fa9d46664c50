/*
 * Tests the about screen: its fixed contents, the site row that opens the page screen, and the
 * diagnostics text that a triple tap on the rights notice builds, shows and copies. The fixture
 * pushes the screen over a base controller and runs the app until idle, so each test starts with
 * the screen on top and laid out. The helpers lay the table out before fetching a row, tap
 * whatever view is hit at the notice's centre, and read the newest toast. Tests set device,
 * defaults, push and location state before tapping, because each triple tap builds the text anew
 * from that state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/push/PushInstallation.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AboutUsViewController.h"
#include "shell/MessageDetailsViewController.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"

namespace {

using namespace std::chrono_literals;

class AboutUsViewControllerTest : public velmo_test::UiTest {
 protected:
  // The base controller is the stack's root, so the screen is pushed onto it and a page pushed
  // from the screen becomes the top controller.
  AboutUsViewControllerTest() {
    stack = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
    window->setRootViewController(stack);
    // Pushed without animation; running until idle lets the push and the first layout finish
    // before any test looks at the screen.
    stack->pushViewController(screen, false);
    app.runUntilIdle();
  }

  std::shared_ptr<ui::TableViewCell> row(long index) {
    // The table is laid out first so that the cell for the row exists and can be fetched; rows are
    // always taken from section 0.
    screen->aboutTableView()->layoutIfNeeded();
    return screen->aboutTableView()->cellForRowAtIndexPath({0, index});
  }
  // Three taps where the notice stands, on whatever is drawn there: the notice, or the device's details over it.
  void tripleTap() {
    // A null target view converts the notice's bounds into window coordinates, so its centre can
    // be hit-tested on the whole screen.
    const ui::Rect notice = screen->rightsLabel()->convertRect(screen->rightsLabel()->bounds(), nullptr);
    auto there = ui::hitTestScreen(notice.center());
    ASSERT_TRUE(there);
    // The centre is converted back into the hit view's own coordinates before three taps are sent
    // there.
    ASSERT_ACTS(ui::tapAt(*there, there->convertPointFrom(notice.center(), nullptr), 3));
    app.runUntilIdle();
  }
  std::string toast() const {
    auto toasts = CustomToastView::toastForView(*window);
    // With no toast shown this is an empty string; otherwise it is the last toast in the list, the
    // newest one.
    return toasts.empty() ? std::string() : toasts.back()->textLabel()->text();
  }

  std::shared_ptr<ui::NavigationController> stack;
  // Member initialisers run before the constructor body, so the screen already exists when it is
  // pushed.
  std::shared_ptr<AboutUsViewController> screen = std::make_shared<AboutUsViewController>();
};

TEST_F(AboutUsViewControllerTest, ShowsTheLogoTheVersionTheSiteAndTheRightsNotice) {
  EXPECT_EQ(screen->title(), "关于我们");
  EXPECT_EQ(screen->logoView()->frame(), ui::Rect(40, 40, 240, 100));
  ASSERT_TRUE(screen->logoView()->image());
  EXPECT_EQ(screen->logoView()->image()->name(), "aboutus_velmologo");
  EXPECT_EQ(screen->rightsLabel()->text(), "Copyright © 2014-2026\n维墨智能 版权所有");

  auto version = row(0);
  EXPECT_EQ(version->textLabel()->text(), "当前版本");
  EXPECT_EQ(version->detailTextLabel()->text(), "V2.3.0");
  EXPECT_EQ(version->selectionStyle(), ui::TableViewCellSelectionStyle::None);
  auto site = row(1);
  EXPECT_EQ(site->textLabel()->text(), "官方网站");
  EXPECT_EQ(site->detailTextLabel()->text(), "www.velmo.example");
  ASSERT_TRUE(site->accessoryView());
  EXPECT_EQ(site->accessoryView()->frame().size, ui::Size(27, 27));
  EXPECT_EQ(screen->aboutTableView()->contentSize().height, 89) << "the two rows fill the table exactly";

  EXPECT_TRUE(screen->textView()->isHidden());
  EXPECT_TRUE(screen->rightButton()->isHidden());
}

TEST_F(AboutUsViewControllerTest, TheSiteRowPushesThePageScreenInItsOfficialSiteMode) {
  platform::Settings::shared().override("OFFICIAL_SITE_URL", "http://127.0.0.1:9/site");
  ASSERT_ACTS(ui::selectRow(*screen->aboutTableView(), {0, 0}));
  // Advancing one second lets the selection's handling and any push finish before the stack is
  // checked.
  app.advance(1s);
  EXPECT_EQ(stack->topViewController(), screen) << "the version row leads nowhere";
  // The tapped row does not stay selected, whether or not it led anywhere.
  EXPECT_FALSE(screen->aboutTableView()->indexPathForSelectedRow());

  ASSERT_ACTS(ui::selectRow(*screen->aboutTableView(), {0, 1}));
  app.advance(1s);
  auto page = std::dynamic_pointer_cast<MessageDetailsViewController>(stack->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), "官方网站");
  // No push info is what separates the official site mode from a message's page.
  EXPECT_FALSE(page->pushInfo()) << "the official site, not a message";
  ASSERT_TRUE(page->request());
  EXPECT_EQ(page->request()->url, "http://127.0.0.1:9/site");
  EXPECT_FALSE(screen->aboutTableView()->indexPathForSelectedRow());
}

TEST_F(AboutUsViewControllerTest, ATripleTapShowsAndCopiesTheDiagnosticsText) {
  auto& device = platform::Device::current();
  device.updateProfile([](platform::DeviceProfile& p) {
    // The machine identifier "iPhone7,2" is shown as the device name "iPhone 6" in the expected
    // text.
    p.machine = "iPhone7,2";
    p.systemVersion = "8.1.2";
    // The address "0:1e:8:a2:3:f" is expected as "00:1e:08:a2:03:0f": each octet is padded to two
    // hex digits.
    p.currentNetworks["en0"] = platform::NetworkInfo{"VELMO-Cafe", "0:1e:8:a2:3:f"};
  });
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString("5e1a7c02", "updateDeviceToken");
  defaults.setString("reg-77", "registrionID");
  // The four token bytes are written in hex as "5e1a7c02", the same as the stored default, so both
  // push lines read 5e1a7c02.
  platform::push::PushInstallation::currentInstallation().setDeviceTokenFromData(std::string("\x5e\x1a\x7c\x02", 4));
  UserManager::instance().setPushIdRegisterStatus("上传pushId到后台服务器-成功！");
  // Registering alert and badge notifications is what makes the switch line read as switched on.
  ui::Application::shared().registerUserNotificationSettings(ui::kNotificationTypeAlert | ui::kNotificationTypeBadge);
  auto place = BaiduLocationManager::instance().locationModel();
  place->city = "深圳市";
  place->address = "广东省深圳市南山区科技园";
  place->longitude = 113.9427;
  place->latitude = 22.5405;

  tripleTap();
  const std::string expected =
      "苹果推送deviceToken: \n5e1a7c02\n\n"
      "iOS设备Mac: \n" +
      DeviceUDID::UDID() +
      "\n\n"
      "后台推送服务PushId: \n5e1a7c02\n\n"
      "PushId上传结果: 上传pushId到后台服务器-成功！\n\n"
      "通知开关状态: 推送开关正常开启\n\n"
      "设备注册ID: reg-77\n\n"
      "App版本: 2.3.0\n\n"
      "系统版本: iOS 8.1.2\n\n"
      "设备名称: iPhone 6\n\n"
      "地理位置：深圳市, 广东省深圳市南山区科技园, longitude: 113.9427, latitude: 22.5405\n\n"
      "Wifi地址: 00:1e:08:a2:03:0f\n"
      "Wifi名称: VELMO-Cafe\n\n"
      "当前版本为维墨Online";
  EXPECT_EQ(screen->textView()->text(), expected);
  EXPECT_FALSE(screen->textView()->isHidden());
  EXPECT_EQ(ui::Pasteboard::general().string(), expected) << "exactly what is shown is copied";
  EXPECT_EQ(toast(), "以上内容已复制到剪贴板");
  EXPECT_FALSE(screen->rightButton()->isHidden());
  // The text view refuses to become first responder, so the shown text cannot be edited.
  EXPECT_FALSE(screen->textView()->becomeFirstResponder()) << "the text cannot be edited";

  // A double tap on the text closes it; "关闭" does too; a new triple tap builds the text anew.
  ASSERT_ACTS(ui::tap(*screen->textView(), 2));
  EXPECT_TRUE(screen->textView()->isHidden());
  EXPECT_TRUE(screen->rightButton()->isHidden());
  // Changing the registration ID between taps shows that the text is rebuilt, not kept from the
  // first tap.
  defaults.setString("reg-78", "registrionID");
  tripleTap();
  EXPECT_NE(screen->textView()->text().find("设备注册ID: reg-78\n"), std::string::npos);
  EXPECT_EQ(ui::Pasteboard::general().string(), screen->textView()->text());
  // The right button closes the text, just as the double tap did.
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  EXPECT_TRUE(screen->textView()->isHidden());
  EXPECT_TRUE(screen->rightButton()->isHidden());
}

TEST_F(AboutUsViewControllerTest, BeforeAnyUploadOrPermissionTheTextSaysWhatIsMissing) {
  // With no current networks, both Wifi lines are left empty.
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) { p.currentNetworks.clear(); });
  // A reset longitude prints as "(null)", while the latitude, left as it is, prints as 0.
  BaiduLocationManager::instance().locationModel()->longitude.reset();
  tripleTap();
  const std::string text = screen->textView()->text();
  for (const std::string& line : {
           std::string("苹果推送deviceToken: \n(null)\n\n"),
           std::string("后台推送服务PushId: \n(null)\n\n"),
           std::string("PushId上传结果: ") + AboutUsViewController::kNoPushIdStatus + "\n\n",
           std::string("通知开关状态: 通知中心中没有开启通知选项，无法收到推送\n\n"),
           std::string("地理位置：(null), (null), longitude: (null), latitude: 0\n\n"),
           std::string("Wifi地址: \nWifi名称: \n\n"),
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nnot in\n" << text;
  }
  // The placeholder is stored as the status itself, so it can still be read after the text is
  // built.
  EXPECT_EQ(UserManager::instance().pushIdRegisterStatus(), AboutUsViewController::kNoPushIdStatus)
      << "the status stays for the device session";
}

TEST_F(AboutUsViewControllerTest, TheCopiedTextHoldsNoSecretAndNamesTheEnvironmentOnly) {
  auto& session = AppDataService::instance();
  // A logged-in session with a token and a password, so that any leak of either would show up in
  // the copied text.
  session.setToken(std::string("tok-secret-5521"));
  session.setPassword(std::string("pw-secret-9034"));
  session.setIsLogin(true);
  auto& settings = platform::Settings::shared();
  tripleTap();
  std::string text = *ui::Pasteboard::general().string();
  for (const std::string& secret :
       {std::string("tok-secret-5521"), std::string("pw-secret-9034"), settings.value("BACKEND_APP_ID"),
        settings.value("BACKEND_CLIENT_KEY"), settings.value("BACKEND_TEST_APP_ID")}) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_TRUE(text.ends_with("当前版本为维墨Online"));

  // When the app ID equals the test ID, the last line names the Testing environment.
  settings.override("BACKEND_APP_ID", settings.value("BACKEND_TEST_APP_ID"));
  tripleTap();
  EXPECT_TRUE(ui::Pasteboard::general().string()->ends_with("当前版本为维墨Testing"));
  // With both IDs empty they are still equal, yet the environment line stays Online.
  settings.override("BACKEND_APP_ID", "");
  settings.override("BACKEND_TEST_APP_ID", "");
  EXPECT_EQ(AboutUsViewController::environmentLine(), "当前版本为维墨Online") << "no identifier is no test build";
}

}  // namespace
