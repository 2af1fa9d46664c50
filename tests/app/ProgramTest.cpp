#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "chat/ImSessionManager.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/im/ImClient.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "shell/AppDelegate.h"

namespace {

// The `velmo` program run by script, as a person would drive it, against its embedded development server.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-program-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    home = pattern;
  }
  ~ProgramTest() override {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  velmo_app::ProgramOptions options() const {
    velmo_app::ProgramOptions o;
    o.home = home;
    o.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
    o.fast = true;
    return o;
  }

  // A container in which the guide was seen: this version is recorded and the first launch is over.
  void seenTheGuide() {
    platform::Process process({home, options().bundle, platform::ClockKind::Manual});
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(*platform::Bundle::main().infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*platform::Bundle::main().infoString("CFBundleVersion"), "appBuild");
    defaults.setBool(false, "isFirstLaunch");
    defaults.synchronize();
  }

  std::filesystem::path home;
};

TEST_F(ProgramTest, FirstLaunchShowsTheGuide) {
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  EXPECT_NE(out.str().find("[guide568_1]"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("development server: http://127.0.0.1:"), std::string::npos);

  // The start button shows on the last page only, and leads to the tab bar.
  out.str("");
  program.execute("tap #guide.start");
  EXPECT_NE(out.str().find("cannot: no view #guide.start"), std::string::npos) << out.str();
  program.execute("swipe left");
  program.execute("swipe left");
  out.str("");
  program.execute("tap #guide.start");
  EXPECT_NE(out.str().find("TabBarButton"), std::string::npos) << out.str();
}

TEST_F(ProgramTest, AScriptedSessionOnTheDemoWorld) {
  seenTheGuide();
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  EXPECT_NE(out.str().find("TabBarButton"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("VELMO-Cafe"), std::string::npos) << "the business tab shows the joined network\n"
                                                             << out.str();

  // The device registered with the development server, and the WiFi binding was accepted.
  program.wait(3);
  EXPECT_TRUE(UserManager::instance().isRegistered());
  auto delegate = AppDelegate::shared();
  ASSERT_TRUE(delegate);
  EXPECT_FALSE(delegate->bingDingTimer()) << "the server accepted the binding";

  std::istringstream script(
      "network cellular\n"
      "tap 发现\n"
      "push {\"ID\":\"9\",\"LogoUrl\":\"l\",\"MessageTitle\":\"t\",\"aps\":{\"alert\":\"a\"},\"Coord\":\"1,2\"}\n"
      "bogus\n"
      "quit\n"
      "screen\n");
  out.str("");
  program.run(script);
  const std::string log = out.str();
  EXPECT_NE(log.find("当前使用数据流量"), std::string::npos) << log;
  EXPECT_NE(log.find("unknown command: bogus"), std::string::npos);
  auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->selectedIndex(), 3u) << "the push arrived while the app was in front";
}

TEST_F(ProgramTest, TheDemoUserRegistersANumberThenLogsInFromTheLoginScreen) {
  seenTheGuide();
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  auto delegate = AppDelegate::shared();
  ASSERT_TRUE(delegate);
  auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
  ASSERT_TRUE(tabs);

  // The verification step of a new number, reached from the login screen.
  std::istringstream registration(
      "tap 我的\n"
      "open LoginViewController\n"
      "tap 注册\n"
      "type #register.phone 13900000000\n"
      "tap #register.getCode\n"
      "wait 5\n"
      "screen\n"
      "type #register.code 1234\n"
      "tap 下一步\n"
      "wait 5\n"
      "screen\n");
  out.str("");
  program.run(registration);
  std::string log = out.str();
  EXPECT_NE(log.find("用户登录"), std::string::npos) << log;
  EXPECT_NE(log.find("注册账号"), std::string::npos) << log;
  EXPECT_NE(log.find("重新发送("), std::string::npos) << "the countdown runs\n" << log;
  EXPECT_NE(log.find("身份信息"), std::string::npos) << "the code was accepted\n" << log;

  std::istringstream login(
      "back\n"
      "back\n"
      "type #login.phone 13800000000\n"
      "type #login.password velmo2026\n"
      "tap #login.submit\n"
      "wait 5\n"
      "screen\n");
  out.str("");
  program.run(login);
  log = out.str();
  EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
  EXPECT_TRUE(AppDataService::instance().isLogin()) << log;
  EXPECT_EQ(AppDataService::instance().userName(), "13800000000");
  ASSERT_TRUE(AppDataService::instance().userInfo());
  EXPECT_EQ(AppDataService::instance().userInfo()->nickName, "小维");
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->viewControllers().size(), 1u) << "the login screen closed itself\n" << log;
  EXPECT_EQ(program.screen().find("用户登录"), std::string::npos) << program.screen();
}

TEST_F(ProgramTest, TheDemoUserOpensTheSettingsListAndLogsOut) {
  seenTheGuide();
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  std::istringstream script(
      "tap 我的\n"
      "open LoginViewController\n"
      "type #login.phone 13800000000\n"
      "type #login.password velmo2026\n"
      "tap #login.submit\n"
      "wait 5\n"
      "open SettingViewController\n"
      "tap 关于维墨\n"
      "wait 1\n"
      "back\n"
      "wait 1\n"
      "tap #settings.logout\n"
      "tap 确定\n"
      "wait 2\n"
      "screen\n");
  out.str("");
  program.run(script);
  const std::string log = out.str();
  EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
  EXPECT_NE(log.find("清除缓存"), std::string::npos) << log;
  EXPECT_NE(log.find("\"V2.3.0\""), std::string::npos) << "the About screen shows the bundle's version\n" << log;
  EXPECT_NE(log.find("正在退出..."), std::string::npos) << log;
  EXPECT_FALSE(AppDataService::instance().isLogin());
  auto& chat = ImSessionManager::instance();
  EXPECT_EQ(chat.chatClient().status(), platform::im::ImClientStatus::Closed);
  EXPECT_EQ(chat.observeClient().status(), platform::im::ImClientStatus::Opened) << "chat is the guest's again";
  EXPECT_EQ(chat.observeClient().clientId(), DeviceUDID::UDID());
  EXPECT_EQ(program.screen().find("#settings.list"), std::string::npos) << "the list closed itself\n"
                                                                        << program.screen();
}

TEST_F(ProgramTest, ABadDeviceFileIsReported) {
  const auto device = home / "device.json";
  std::ofstream(device) << R"({"reachability": "sometimes"})";
  auto o = options();
  o.deviceFile = device;
  std::ostringstream out;
  velmo_app::Program program(o, out);
  EXPECT_FALSE(program.start());
  EXPECT_NE(out.str().find("reachability"), std::string::npos) << out.str();
}

}  // namespace
