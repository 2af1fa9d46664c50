#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "core/session/UserManager.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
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

TEST_F(ProgramTest, ADeliveredPushShowsInTheInboxOfTheMessagesTab) {
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();

  // The first launch, through the guide, makes the pushed-message tables.
  std::istringstream script(
      "swipe left\n"
      "swipe left\n"
      "tap #guide.start\n"
      "push {\"ID\":\"90\",\"LogoUrl\":\"logo\",\"MessageTitle\":\"新店开业\","
      "\"aps\":{\"alert\":\"开业三天全场八折\"},\"Coord\":\"22.54,113.94\"}\n"
      "tap 消息\n");
  out.str("");
  program.run(script);
  EXPECT_NE(out.str().find("\"新店开业\""), std::string::npos) << "shown as the tab opens\n" << out.str();
  EXPECT_NE(out.str().find("\"开业三天全场八折\""), std::string::npos);

  // The inbox's own pull brings the development server's notices beside it.
  for (int i = 0; i < 100 && program.screen().find("周末咖啡买一送一") == std::string::npos; ++i) program.wait(0.5);
  const std::string screen = program.screen();
  EXPECT_NE(screen.find("\"周末咖啡买一送一\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"新店开业\""), std::string::npos) << screen;

  out.str("");
  program.execute("tap 新店开业");
  EXPECT_NE(out.str().find("消息详情"), std::string::npos) << "the notice's page opened\n" << out.str();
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
