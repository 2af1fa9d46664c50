/*
 * Tests that drive the `velmo` program by script, the way a person would, against its embedded
 * development server. Most cases build their own `velmo_app::Program` with the fixture's options
 * and an `ostringstream`, call `start()`, then feed it one command through `execute` or a whole
 * script through `run`. Before each step they clear the stream with `out.str("")`, so each check
 * sees only what that step printed. Other cases use the fixture's own `start`, `run` and
 * `waitForScreen` on its `program` member. Afterwards the tests check the app's state through
 * singletons such as `AppDataService`, `UserManager`, `ImSessionManager` and
 * `AppDelegate::shared()`. Replies come over loopback sockets, so the tests wait for them with
 * `program.wait` in bounded loops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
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
class ProgramTest : public velmo_test::ProgramFixture {};

// No `seenTheGuide()` call here, so the home is fresh and `start()` prints the guide's first page;
// only the server address's prefix is checked, because the port is not fixed in advance.
TEST_F(ProgramTest, FirstLaunchShowsTheGuide) {
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  EXPECT_NE(out.str().find("[guide568_1]"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("development server: http://127.0.0.1:"), std::string::npos);

  // The start button shows on the last page only, and leads to the tab bar.
  out.str("");
  // Tapped on the first page, where the button is absent, the command prints a "cannot" refusal
  // and the program goes on rather than stopping.
  program.execute("tap #guide.start");
  EXPECT_NE(out.str().find("cannot: no view #guide.start"), std::string::npos) << out.str();
  program.execute("swipe left");
  program.execute("swipe left");
  // Cleared again, so `TabBarButton` can only have come from the final tap, not from the swipes or
  // the refused tap.
  out.str("");
  program.execute("tap #guide.start");
  EXPECT_NE(out.str().find("TabBarButton"), std::string::npos) << out.str();
}

// The first screen is the launch's own, printed at once: no time of the app passes for it, and the replies of
// the start-up requests show on a later screen.
TEST_F(ProgramTest, TheFirstScreenComesAtLaunchAndRepliesShowLater) {
  seenTheGuide();
  start();
  // A `ManualClock` made fresh holds the starting time, so equal readings mean `start()` moved the
  // app's clock not at all.
  EXPECT_EQ(program->process().clock().now(), platform::ManualClock().now()) << "start() let the app's time run";
  EXPECT_TRUE(shows(out.str(), "#business.network")) << out.str();
  // `waitForScreen` polls the current screen until the text appears, so the reply may take several
  // turns of app time.
  EXPECT_TRUE(waitForScreen("\"23人已领取\"")) << program->screen();
}

TEST_F(ProgramTest, AScriptedSessionOnTheDemoWorld) {
  seenTheGuide();
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  EXPECT_NE(out.str().find("TabBarButton"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("Velmo-Cafe"), std::string::npos) << "the business tab shows the joined network\n"
                                                             << out.str();

  // The device registered with the development server, and the WiFi binding was accepted.
  program.wait(3);
  // The delegate is the shell's shared instance, set up by `start()`; the assert stops the case
  // before it is dereferenced.
  auto delegate = AppDelegate::shared();
  ASSERT_TRUE(delegate);
  // The replies travel over real loopback sockets, which a loaded machine may hold up past the scripted wait.
  program.process().mainLoop().runUntil(
      [&] { return UserManager::instance().isRegistered() && !delegate->bingDingTimer(); }, std::chrono::seconds(10));
  // `runUntil` returns when the condition holds or after ten seconds, whichever comes first, so
  // these checks fail here if time ran out.
  EXPECT_TRUE(UserManager::instance().isRegistered());
  EXPECT_FALSE(delegate->bingDingTimer()) << "the server accepted the binding";

  // Each line is one command; `bogus` is an unknown one, and the checks below expect a refusal
  // message for it alongside the output of `network cellular`.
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
  EXPECT_NE(log.find("unknown command bogus; `help` lists them"), std::string::npos) << log;
  // `dynamic_pointer_cast` gives null if the root controller is not a tab bar, and the assert
  // catches that before `selectedIndex` is read.
  auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(delegate->window()->rootViewController());
  ASSERT_TRUE(tabs);
  // Indexes count from 0, so 3 is the fourth tab.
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
      "wait 1\n"
      "screen\n");
  // Cleared, so the log holds only the registration script's output and none of the launch
  // screen's.
  out.str("");
  program.run(registration);
  std::string log = out.str();
  EXPECT_NE(log.find("用户登录"), std::string::npos) << log;
  EXPECT_NE(log.find("注册账号"), std::string::npos) << log;
  // Only the prefix is matched, because the number in brackets changes as the countdown runs.
  EXPECT_NE(log.find("重新发送("), std::string::npos) << "the countdown runs\n" << log;
  // The code reaches the phone alone, as a text message whose banner the screen shows; the keyboard of the code
  // field offers it, and a tap types it.
  const std::string said = "\"【Velmo】验证码 ";
  // `rfind` takes the last banner printed, since several screens in the log may show it.
  const size_t banner = log.rfind(said);
  ASSERT_NE(banner, std::string::npos) << "the message's banner\n" << log;
  // The six bytes after the prefix are the code; for a banner reading the prefix and then
  // `482913`, `code` is `"482913"`.
  const std::string code = log.substr(banner + said.size(), 6);
  // `npos` from `find_first_not_of` means every byte taken is an ASCII digit.
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  EXPECT_NE(log.find("#banner.message"), std::string::npos) << log;
  std::istringstream entry(
      "tap #register.code\n"
      "tap #keyboard.code\n");
  out.str("");
  program.run(entry);
  log = out.str();
  // A printed screen lists a view's quoted text before its tag, so the code must show next to
  // `#keyboard.code` on the keyboard and next to `#register.code` in the field.
  EXPECT_NE(log.find("\"" + code + "\" #keyboard.code"), std::string::npos) << "offered above the keys\n" << log;
  EXPECT_NE(log.find("\"" + code + "\" #register.code"), std::string::npos) << "typed into the field\n" << log;
  std::istringstream next(
      "tap 下一步\n"
      "wait 5\n"
      "screen\n");
  out.str("");
  program.run(next);
  log = out.str();
  EXPECT_NE(log.find("身份信息"), std::string::npos) << "the code was accepted\n" << log;
  // `program.screen()` is the current screen, not the accumulated log, so this checks that the
  // banner is gone after `wait 5`.
  EXPECT_EQ(program.screen().find("#banner.message"), std::string::npos) << "the banner goes after a few seconds\n"
                                                                         << program.screen();

  // The two `back` commands leave the identity step and then the registration screen, returning to
  // the login screen whose fields are typed next.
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
  // No "cannot" in the log means every command found the view it named.
  EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
  EXPECT_TRUE(AppDataService::instance().isLogin()) << log;
  EXPECT_EQ(AppDataService::instance().userName(), "13800000000");
  ASSERT_TRUE(AppDataService::instance().userInfo());
  EXPECT_EQ(AppDataService::instance().userInfo()->nickName, "小维");
  auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
  ASSERT_TRUE(stack);
  // The selected tab's navigation stack is back at its root, with only one controller left.
  EXPECT_EQ(stack->viewControllers().size(), 1u) << "the login screen closed itself\n" << log;
  EXPECT_EQ(program.screen().find("用户登录"), std::string::npos) << program.screen();
}

// Without `seenTheGuide()`, the script below walks through the guide before it pushes.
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
      "tap 消息\n"
      "tap 通知\n");
  out.str("");
  program.run(script);
  EXPECT_NE(out.str().find("\"新店开业\""), std::string::npos) << "shown as the tab opens\n" << out.str();
  EXPECT_NE(out.str().find("\"开业三天全场八折\""), std::string::npos);

  // The inbox's own pull brings the development server's notices beside it.
  for (int i = 0; i < 100 && program.screen().find("周末咖啡买一送一") == std::string::npos; ++i) program.wait(0.5);
  // The loop above stops at the notice or after 100 waits of 0.5 s, which is 50 s of app time; if
  // the notice never came, the checks fail and print the screen.
  const std::string screen = program.screen();
  EXPECT_NE(screen.find("\"周末咖啡买一送一\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"新店开业\""), std::string::npos) << screen;

  out.str("");
  // The notice is tapped by its title text, which the screen shows as the title of the pushed
  // message.
  program.execute("tap 新店开业");
  EXPECT_NE(out.str().find("消息详情"), std::string::npos) << "the notice's page opened\n" << out.str();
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

// A fresh home again, so the commands below pass through the guide. The lambdas copy the fixture's
// helpers but act on this local `program`.
TEST_F(ProgramTest, ANoticeOfTheInboxCountsDownToItsReadingAwardAndSubscribes) {
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  // Each command's output is returned on its own, because the stream is cleared before the command
  // runs.
  auto run = [&](const std::string& command) {
    out.str("");
    program.execute(command);
    return out.str();
  };
  auto shows = [](const std::string& printed, const std::string& text) {
    return printed.find(text) != std::string::npos;
  };
  // The replies travel over real loopback sockets: wait for what they bring rather than for a fixed time.
  auto waitFor = [&](const std::string& text) {
    // At most 100 waits of 0.2 s, which is 20 s of app time; the final `shows` reports whether the
    // text came.
    for (int i = 0; i < 100 && !shows(program.screen(), text); ++i) program.wait(0.2);
    return shows(program.screen(), text);
  };

  // The first launch, through the guide, makes the pushed-message tables.
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start", "open LoginViewController",
                              "type #login.phone 13800000000", "type #login.password velmo2026", "tap #login.submit"}) {
    run(command);
  }
  // The same bound applies while waiting for the login reply to set the logged-in state.
  for (int i = 0; i < 100 && !AppDataService::instance().isLogin(); ++i) program.wait(0.2);
  ASSERT_TRUE(AppDataService::instance().isLogin()) << out.str();
  program.wait(1);
  run("tap 消息");
  run("tap 通知");
  ASSERT_TRUE(waitFor("周末咖啡买一送一")) << program.screen();
  std::string printed = run("tap 周末咖啡买一送一");
  EXPECT_TRUE(shows(printed, "\"消息详情\"")) << printed;
  EXPECT_TRUE(shows(printed, "links: [阅读领墨币] [分享] [商户位置]")) << printed;

  run("link 阅读领墨币");
  EXPECT_TRUE(waitFor("[ic_actionbar_share_normal.png]")) << program.screen();
  // The total is compared as a string, as `totalIntegral()` returns it.
  EXPECT_EQ(AppDataService::instance().totalIntegral(), "61")
      << "the development server's reading award of 1 on the demo account's 60 from its check-ins";

  const std::string map = run("link 商户位置");
  EXPECT_TRUE(shows(map, "\"22.54050,113.94320 zoom")) << "centred on the merchant\n" << map;
  EXPECT_TRUE(shows(map, "#map.pin")) << map;
  run("back");
  run("tap #details.subscribe");
  // The categories come from the server, so the test waits for `咖啡` to appear before tapping it.
  ASSERT_TRUE(waitFor("\"咖啡\"")) << program.screen();
  run("tap 咖啡");
  run("tap 订阅");
  EXPECT_TRUE(waitFor("\"订阅成功！\"")) << program.screen();
  // The page counts as closed when its title is absent from the current screen.
  EXPECT_FALSE(shows(program.screen(), "消息详情")) << "the detail page closed itself";
}

// The app's log holds each request it sends, its method and address, as a person reads it to see what the app
// asked: the token in a page's query is masked, and neither the password nor the token is ever written.
TEST_F(ProgramTest, TheLogHoldsEachRequestWithoutItsSecrets) {
  seenTheGuide();
  start();
  logInAsDemo();
  run("open FriendListViewController");
  run("wait 2");
  run("tap #friends.add");
  run("type #addFriend.phone 13900000107");
  run("tap 查找");
  run("wait 2");
  run("web /Store/Detail2?bid=1001");
  std::string token;
  {
    // The token is read with the program's process entered through a `Scope`, which ends at the
    // closing brace, before the log file is read.
    platform::Process::Scope in(program->process());
    token = AppDataService::instance().token().value_or("");
  }
  // An empty token would be found in every line by `shows`, so every line would fail the secret
  // check below.
  ASSERT_FALSE(token.empty());
  // The port is taken from `serverPort()`, because the fixture's options do not fix it in advance.
  const std::string server = "http://127.0.0.1:" + std::to_string(program->serverPort());
  std::ifstream in(home / "Library" / "Logs" / "console.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto logged = [&lines](const std::string& text) {
    // `starts_with`: the method and address must open a log line, not just appear somewhere in it.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(text); });
  };
  std::ostringstream all;
  for (const auto& line : lines) all << line << "\n";
  EXPECT_TRUE(logged("POST " + server + "/forward/api/rest/router")) << "the login and the search\n" << all.str();
  // `***` is how the log writes a masked query value, whatever the real value was.
  EXPECT_TRUE(logged("GET " + server + "/api/business/info?RMac=***")) << all.str();
  EXPECT_TRUE(logged("GET " + server + "/Store/Detail2?bid=***&t=***")) << "the page, with its token\n" << all.str();
  // Every line is checked, not just the request lines, so a secret written anywhere fails the
  // case.
  for (const auto& line : lines) {
    EXPECT_FALSE(shows(line, "velmo2026")) << line;
    EXPECT_FALSE(shows(line, token)) << line;
  }
}

// A device file with a reachability value the program refuses: `start()` returns false and names
// the field in its output.
TEST_F(ProgramTest, ABadDeviceFileIsReported) {
  const auto device = home / "device.json";
  // The temporary `ofstream` is flushed and closed at the end of this statement, before `start()`
  // reads the file.
  std::ofstream(device) << R"({"reachability": "sometimes"})";
  auto o = options();
  o.deviceFile = device;
  std::ostringstream out;
  velmo_app::Program program(o, out);
  EXPECT_FALSE(program.start());
  EXPECT_NE(out.str().find("reachability"), std::string::npos) << out.str();
}

// The default device is on the demo merchant's WiFi in Shenzhen: the tab shows the router's merchant and its
// room's messages roll; off WiFi and back on another of the service's networks, they still do.
TEST_F(ProgramTest, TheBusinessTabShowsTheDemoMerchantAndItsRollingMessages) {
  seenTheGuide();
  std::ostringstream out;
  velmo_app::Program program(options(), out);
  ASSERT_TRUE(program.start()) << out.str();
  const std::vector<std::string> said = {"今天的耶加雪菲很赞，推荐！", "[图片]",
                                         "连上店内WiFi领8折券 <满30可用> & 周末买一送一", "[语音]", "[名片]"};
  // `shown` returns the quoted messages it finds, in the order of `said`, so two screens compare
  // equal only when they show the same set.
  auto shown = [&](const std::string& screen) {
    std::vector<std::string> found;
    for (const std::string& text : said) {
      if (screen.find("\"" + text + "\"") != std::string::npos) found.push_back(text);
    }
    return found;
  };
  // The first fix, the store query and the room's log take a few turns of the loop and their replies.
  std::string before = program.screen();
  // At most 100 waits of 0.1 s, which is 10 s of app time; the loop stops at the first screen that
  // shows any message.
  for (int turn = 0; turn < 100 && shown(before).empty(); ++turn) {
    program.wait(0.1);
    before = program.screen();
  }
  // The merchant's name is shown cut short with "...", and the test matches it exactly as drawn.
  EXPECT_NE(before.find("\"Velmo咖啡(科技...\""), std::string::npos) << before;
  EXPECT_FALSE(shown(before).empty()) << before;
  EXPECT_NE(before.find("\"已连接维墨提供的\""), std::string::npos) << "the demo WiFi is one of the service's\n"
                                                                    << before;

  out.str("");
  std::istringstream script(
      "wait 3\n"
      "screen\n"
      "network cellular\n"
      "wifi Velmo-Lobby d4:ee:07:5a:10:01\n");
  // `out` was cleared just before, so `after` holds only this script's output, including the
  // screen after `wait 3`.
  program.run(script);
  const std::string after = out.str();
  EXPECT_FALSE(shown(after).empty()) << after;
  // A different set of messages than before means the room's messages rolled on across the network
  // changes.
  EXPECT_NE(shown(after), shown(before)) << "the messages rolled on\n" << before << after;
  EXPECT_NE(after.find("\"已连接维墨提供的\""), std::string::npos) << "one of the service's networks\n" << after;
}

}  // namespace
