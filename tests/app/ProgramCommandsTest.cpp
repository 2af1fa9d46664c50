#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"

namespace {

using velmo_app::Outcome;

// The commands of `velmo` as a person types them: what they refuse, what they say, and what they reach.
class ProgramCommandsTest : public velmo_test::ProgramFixture {
 protected:
  void SetUp() override {
    seenTheGuide();
    start();
  }
};

TEST_F(ProgramCommandsTest, WaitTakesOnlyASensibleNumberOfSeconds) {
  for (const char* line : {"wait 1e9999", "wait inf", "wait nan", "wait -1", "wait 3601", "wait abc", "wait 5s", "wait",
                           "wait 1e3", "wait 0x10"}) {
    run(line, Outcome::Failed);
    EXPECT_TRUE(shows(err.str(), "cannot: wait takes plain decimal seconds from 0 to 3600"))
        << line << ": " << err.str();
  }
  // A long wait on the manual clock moves the whole time on, as a phone left alone for ten minutes would.
  const auto before = program->process().clock().now();
  run("wait 600");
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(program->process().clock().now() - before).count(), 600);
}

TEST_F(ProgramCommandsTest, FailuresSayOneLineOnStandardError) {
  struct Case {
    const char* line;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"bogus", "unknown command bogus; `help` lists them\n"},
      {"network sometimes", "cannot: say network wifi, cellular or none\n"},
      {"network", "cannot: say network wifi, cellular or none\n"},
      {"wifi Velmo-Cafe", "cannot: say wifi SSID BSSID\n"},
      {"tap #no.such.view", "cannot: no view #no.such.view\n"},
      {"type #no.such.field 12", "cannot: no field #no.such.field\n"},
      {"return #no.such.field", "cannot: no field #no.such.field\n"},
      {"return search", "cannot: name the field as #ID\n"},
      {"swipe sideways", "cannot: swipe left, right, up or down\n"},
      {"pick #no.picker 0 1", "cannot: no picker #no.picker\n"},
      {"page", "cannot: no web page on screen\n"},
      {"scan", "cannot: say scan FILE\n"},
      {"scan no-such-picture.png",
       "cannot: no readable file no-such-picture.png, as named or in " VELMO_SOURCE_DIR "/devices\n"},
      {"scan default.json", "cannot: default.json is not a PNG, JPEG or GIF picture the camera can take\n"},
  };
  for (const auto& c : cases) {
    run(c.line, Outcome::Failed);
    EXPECT_EQ(err.str(), c.said) << c.line;
    EXPECT_EQ(out.str(), "") << c.line;
  }
}

TEST_F(ProgramCommandsTest, AScriptStopsAtItsFirstFailureAndSaysWhereUnlessToldToGoOn) {
  const std::string script = "screen\r\ntap 发现\r\nbogus\r\ntap 我的\r\n";
  {
    std::istringstream in(script);
    err.str("");
    EXPECT_FALSE(program->run(in, "tour.txt", true));
    EXPECT_TRUE(shows(err.str(), "unknown command bogus;")) << err.str();
    EXPECT_TRUE(shows(err.str(), "tour.txt:3: stopped at: bogus")) << err.str();
    EXPECT_FALSE(shows(err.str(), "\r")) << "Windows line endings are read as line ends";
    EXPECT_TRUE(shows(program->screen(), "\"发现\"")) << program->screen();
  }
  run("tap 消息");
  std::istringstream in(script);
  err.str("");
  EXPECT_FALSE(program->run(in, "tour.txt", false));
  EXPECT_FALSE(shows(err.str(), "stopped at")) << err.str();
  auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(AppDelegate::shared()->window()->rootViewController());
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->selectedIndex(), 4u) << "the lines after the failure ran: the 我的 tab is on top";
}

TEST_F(ProgramCommandsTest, TypeReplacesTheTextOfAField) {
  run("tap 我的");
  run("open LoginViewController");
  auto field = [] { return std::dynamic_pointer_cast<ui::TextField>(ui::findByAccessibilityId("login.phone")); };
  ASSERT_TRUE(field());
  run("type #login.phone 139");
  run("type #login.phone 13800000000");
  EXPECT_EQ(field()->text(), "13800000000");
  run("type #login.phone 中文");
  run("type #login.phone 12");
  EXPECT_EQ(field()->text(), "12");
  run("type #login.phone");
  EXPECT_EQ(field()->text(), "");
}

// `wait` and `type` answer with the screen they lead to, as every other command does: what loaded meanwhile, the
// field's new text.
TEST_F(ProgramCommandsTest, WaitAndTypeAnswerWithTheScreen) {
  std::string printed = run("wait 1");
  EXPECT_TRUE(shows(printed, "TabBarButton")) << printed;
  run("tap 我的");
  run("open LoginViewController");
  printed = run("type #login.phone 13800000000");
  EXPECT_TRUE(shows(printed, "\"13800000000\" #login.phone")) << printed;
  printed = run("type #login.phone");
  EXPECT_TRUE(shows(printed, "#login.phone")) << printed;
  EXPECT_FALSE(shows(printed, "13800000000")) << printed;
}

// `screens` names the classes `open` takes, one a line, in order; each one it names opens.
TEST_F(ProgramCommandsTest, ScreensListsTheClassNamesOpenTakes) {
  const std::string printed = run("screens");
  std::vector<std::string> names;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* expected : {"LoginViewController", "AllShopsMapViewController", "IntegralViewController",
                               "AttentionBusinessListViewController", "HealthHomeViewController"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << "\n" << printed;
  }
  for (const char* name : {"LoginViewController", "AllShopsMapViewController"}) {
    EXPECT_TRUE(shows(run(std::string("open ") + name), "Window")) << name;
    run("back");
  }
  run("screens now", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: screens takes nothing after it\n");
}

// A payload the app would drop without a word is refused with what it lacks, and nothing is delivered.
TEST_F(ProgramCommandsTest, APushThatTheAppWouldDropSaysWhatItLacks) {
  struct Case {
    const char* line;
    const char* lacks;
  };
  const std::vector<Case> cases = {
      {"push {}", "cannot: a notice needs ID, LogoUrl, MessageTitle, aps.alert, Coord (each a text or a number)"},
      {"push {\"ID\":9,\"LogoUrl\":\"\",\"MessageTitle\":\"t\",\"aps\":{},\"Coord\":\"1,2\"}",
       "cannot: a notice needs aps.alert ("},
      {"push {\"ID\":[9],\"LogoUrl\":\"\",\"MessageTitle\":\"t\",\"aps\":{\"alert\":\"a\"}}",
       "cannot: a notice needs ID, Coord ("},
      {"push [1]", "cannot: a push payload is a JSON object\n"},
  };
  for (const auto& c : cases) {
    run(c.line, Outcome::Failed);
    EXPECT_TRUE(err.str().starts_with(c.lacks)) << c.line << ": " << err.str();
    EXPECT_EQ(out.str(), "") << c.line;
  }
}

TEST_F(ProgramCommandsTest, TapsSayWhichOfSeveralTheyTookAndReachPicturesPointsAndRepeats) {
  // The tab's title shows in the bar above and on the tab's own button.
  run("tap 发现");
  std::string printed = run("tap 发现");
  EXPECT_TRUE(shows(printed, "2 views show \"发现\"; tapping TabBarButton")) << "the one a finger reaches\n" << printed;

  // The back button has a picture and no text.
  run("tap 我的");
  run("open SettingViewController");
  printed = run("tap [ic_actionbar_back.png]");
  EXPECT_FALSE(shows(printed, "#settings.list")) << "the settings list closed\n" << printed;
  run("tap [no_such_picture.png]", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "no visible view shows the picture [no_such_picture.png]")) << err.str();

  // The About screen's diagnostics come with a triple tap anywhere on it.
  run("open SettingViewController");
  run("tap 关于维墨");
  ui::Pasteboard::general().setString("");
  run("tap @160,400 3");
  const std::string copied = ui::Pasteboard::general().string().value_or("");
  EXPECT_TRUE(shows(copied, "2.3.0")) << copied;
  run("tap @-5,-5", Outcome::Failed);
  run("tap @1,x", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "a point is @X,Y")) << err.str();
}

TEST_F(ProgramCommandsTest, APickerTurnsToARow) {
  run("tap 我的");
  run("open LoginViewController");
  run("tap 注册");
  run("tap #register.region");
  run("pick #register.regionPicker 0 1");
  const std::string printed = run("tap #register.regionDone");
  EXPECT_TRUE(shows(printed, "\"中国香港+852\"")) << printed;
  run("pick #register.regionPicker 0 9", Outcome::Failed);
}

TEST_F(ProgramCommandsTest, ATapUnderTheHudIsBlockedByIt) {
  auto window = ui::Application::shared().keyWindow();
  auto hud = ui::ProgressHUD::showHUDAddedTo(*window, false);
  run("tap 发现", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: 发现 is blocked by the HUD\n");
  ui::ProgressHUD::hideHUDForView(*window, false);
  run("tap 发现");
}

TEST_F(ProgramCommandsTest, BackWalksBackThroughAWebPageAndThePageCanBeRead) {
  run("web /Store/Detail2?bid=1001");
  run("link 免费WiFi");
  std::string printed = run("page");
  EXPECT_TRUE(shows(printed, "title: 维墨智能免费Wifi\n")) << printed;
  EXPECT_TRUE(shows(printed, "连上商户的Velmo WiFi，优惠自动送到。")) << printed;
  printed = run("back");
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)\"")) << "the page before\n" << printed;
  printed = run("page");
  EXPECT_TRUE(shows(printed, "links: [登录] [地图] [我的礼券] [热聊] [收藏] [电话] [免费WiFi]")) << printed;
  printed = run("back");
  EXPECT_FALSE(shows(printed, "WebView")) << "out of the web container\n" << printed;
}

// A phone that moves from one WiFi to another tells the app, which looks at the network again.
TEST_F(ProgramCommandsTest, SwitchingStraightToAnotherWifiReachesTheBusinessTab) {
  ASSERT_TRUE(waitForScreen("\"已连接维墨提供的\"")) << program->screen();
  run("wifi Home-Net 00:11:22:33:44:55");
  EXPECT_TRUE(waitForScreen("\"Home-Net\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "\"已连接维墨提供的\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "\"Velmo-Cafe\"")) << program->screen();
}

}  // namespace

namespace {

TEST_F(ProgramCommandsTest, HoldKeepsAFingerOnAControlWhileTheAppRunsAndLiftsItWhereItIs) {
  struct Refusal {
    const char* line;
    std::string said;
  };
  static constexpr const char* kSecondsRefused =
      "cannot: a finger is held from 0 to 3600 seconds, said in plain decimal digits with an optional fraction (as 2 "
      "or 0.5), not ";
  const std::vector<Refusal> refusals = {
      {"hold", "cannot: say hold #ID SECONDS [out]\n"},
      {"hold business.chat 1", "cannot: say hold #ID SECONDS [out]\n"},
      {"hold #business.chat", "cannot: say hold #ID SECONDS [out]\n"},
      {"hold #business.chat 1 sideways", "cannot: say hold #ID SECONDS [out]\n"},
      {"hold #business.chat 1 out now", "cannot: say hold #ID SECONDS [out]\n"},
      {"hold #business.chat -1", kSecondsRefused + std::string("-1\n")},
      {"hold #business.chat 3601", kSecondsRefused + std::string("3601\n")},
      {"hold #business.chat nan", kSecondsRefused + std::string("nan\n")},
      {"hold #business.chat 2s", kSecondsRefused + std::string("2s\n")},
      {"hold #no.such.view 1", "cannot: no view #no.such.view\n"},
  };
  for (const auto& r : refusals) {
    run(r.line, Outcome::Failed);
    EXPECT_EQ(err.str(), r.said) << r.line;
  }

  // Slid off before lifting, the room's button does not open the room; the app ran on under the finger.
  ASSERT_TRUE(waitForScreen("#business.chat")) << program->screen();
  const auto before = program->process().clock().now();
  std::string printed = run("hold #business.chat 2 out");
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(program->process().clock().now() - before).count(),
            2000);
  EXPECT_TRUE(shows(printed, "#business.chat")) << printed;
  // Lifted on it, it does.
  printed = run("hold #business.chat 1");
  EXPECT_FALSE(shows(printed, "#business.chat")) << printed;
  // A guest's room: its four members, the guest not among them.
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)(4)\"")) << printed;
}

// Lines typed at a terminal, which passes on at most 4095 bytes of a line (1,365 Chinese characters): a line
// that long was cut, and `velmo` says so and how to send more; a character the cut split in two is dropped, not
// typed as the replacement character. A line a byte shorter is whole and runs without a word.
class ProgramTerminalLinesTest : public velmo_test::ProgramFixture {
 protected:
  void SetUp() override {
    seenTheGuide();
    auto o = options();
    o.terminalLines = true;
    start(o);
    run("chatkit");
  }
  // Runs the line as the terminal handed it over; what it typed into the chat bar.
  std::string typed(const std::string& line) {
    std::istringstream in(line + "\n");
    err.str("");
    EXPECT_TRUE(program->run(in)) << err.str();
    platform::Process::Scope scope(program->process());
    auto bar = std::dynamic_pointer_cast<ui::TextView>(ui::findByAccessibilityId("inputBar.text"));
    return bar ? bar->text() : std::string("(no bar)");
  }
  static std::string repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
  }
};

TEST_F(ProgramTerminalLinesTest, ALineCutAtTheTerminalsLimitIsSaidToBeCut) {
  const std::string command = "type #inputBar.text ";
  const std::string word = "字";  // three bytes
  const size_t whole = (velmo_app::kTerminalLineLimit - command.size()) / word.size();
  const size_t left = velmo_app::kTerminalLineLimit - command.size() - whole * word.size();
  ASSERT_GT(left, 0u) << "the limit falls inside a character";

  // What the terminal passes on of a longer line: the limit's bytes, the last character cut in two.
  const std::string cut = command + repeated(word, whole) + word.substr(0, left);
  ASSERT_EQ(cut.size(), velmo_app::kTerminalLineLimit);
  EXPECT_EQ(typed(cut), repeated(word, whole));
  EXPECT_TRUE(shows(err.str(), "the line reached the terminal's limit of 4095 bytes")) << err.str();
  EXPECT_TRUE(shows(err.str(), "the character cut there dropped")) << err.str();
  EXPECT_TRUE(shows(err.str(), "--script FILE")) << err.str();

  // Cut between characters: nothing is dropped, and the cut is still told.
  const std::string ascii = command + std::string(velmo_app::kTerminalLineLimit - command.size(), 'a');
  EXPECT_EQ(typed(ascii), std::string(velmo_app::kTerminalLineLimit - command.size(), 'a'));
  EXPECT_TRUE(shows(err.str(), "the line reached the terminal's limit")) << err.str();
  EXPECT_FALSE(shows(err.str(), "character cut")) << err.str();

  // A byte short of the limit, the line came whole.
  const std::string shorter = command + std::string(velmo_app::kTerminalLineLimit - 1 - command.size(), 'b');
  EXPECT_EQ(typed(shorter), std::string(velmo_app::kTerminalLineLimit - 1 - command.size(), 'b'));
  EXPECT_EQ(err.str(), "");
}

}  // namespace
