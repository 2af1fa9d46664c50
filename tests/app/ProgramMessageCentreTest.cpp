// The 消息 tab in `velmo`: the guest's login tip, the notices page, and `delete`, which swipes a row of a list
// away as a person would.
#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"

namespace {

using velmo_app::Outcome;

class ProgramMessageCentreTest : public velmo_test::ProgramFixture {
 protected:
  // The first launch, through the guide, makes the pushed-message tables the notices are kept in.
  void SetUp() override {
    start();
    for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  }
};

TEST_F(ProgramMessageCentreTest, AGuestSeesTheTipAndTheNoticesWhoseRowsDeleteTakesAway) {
  std::string printed = run("tap 消息");
  EXPECT_TRUE(shows(printed, "\"[私信] | 通知\" #messages.segments")) << printed;
  EXPECT_TRUE(shows(printed, "#messages.login")) << "a guest's private page is the login tip\n" << printed;

  run("tap 通知");
  ASSERT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "#messages.login"));

  run("delete", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "say delete TEXT")) << err.str();
  run("delete 没有这一行", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "no row of a list shows 没有这一行")) << err.str();
  run("delete #messages.segments", Outcome::Failed);  // a control is no row

  printed = run("delete 周末咖啡买一送一");
  EXPECT_FALSE(shows(printed, "周末咖啡买一送一")) << printed;
  EXPECT_TRUE(err.str().empty()) << err.str();
}

// `delete TEXT` takes the row a person means: of the rows on screen, the one that shows the text whole before one
// that only holds it (韩梅梅's last message names 李雷), and a row on screen before one out of sight (王芳's own row,
// scrolled up past the list's top, where Lucy's message on screen says her name).
TEST_F(ProgramMessageCentreTest, DeleteTakesTheRowOnScreenThatShowsTheTextWhole) {
  logInAsDemo();
  run("tap 消息");
  run("peer u-3001 say me 你好");
  run("peer u-3002 say me 李雷也来吗");
  ASSERT_TRUE(waitForScreen("\"李雷也来吗\"")) << program->screen();
  std::string printed = run("delete 李雷");
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_FALSE(shows(printed, "\"你好\"")) << "李雷's conversation went\n" << printed;
  EXPECT_TRUE(shows(printed, "\"韩梅梅\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"李雷也来吗\"")) << printed;

  // Seven rows, newest on top: 王芳's, then Mia's, ..., Lucy's, 韩梅梅's.
  for (const char* user : {"u-3003", "u-3004", "u-3005", "u-3006", "u-2002", "u-3007"}) {
    run(std::string("peer ") + user + " say me " + (std::string(user) == "u-3003" ? "王芳" : "在吗"));
  }
  ASSERT_TRUE(waitForScreen("\"王芳\"")) << program->screen();
  printed = run("swipe up");
  printed += run("wait 2");
  ASSERT_TRUE(shows(printed, "\"Lucy\"")) << printed;
  const std::string screen = program->screen();
  ASSERT_EQ(screen.find("\"王芳\""), screen.rfind("\"王芳\"")) << "her own row's name is out of sight\n" << screen;
  printed = run("delete 王芳");
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_FALSE(shows(printed, "\"Lucy\"")) << "Lucy's conversation went\n" << printed;
  run("swipe down");
  EXPECT_TRUE(waitForScreen("\"王芳\"")) << "王芳's stays\n" << program->screen();
}

// A page the server answers with an error status did not load: the web container and a notice's page say so, never a
// blank screen. The README's own notice, which has no page at the development server, opens on those words and
// counts no points; a notice the server has opens as before.
TEST_F(ProgramMessageCentreTest, APageAnsweredWithAnErrorStatusSaysItDidNotLoad) {
  const std::string failed = "\"加载异常，请重试\"";
  std::string printed = run("web /no/such/page");
  EXPECT_TRUE(shows(printed, failed)) << printed;
  run("back");
  run("wait 3");

  run("push {\"ID\":\"9\",\"LogoUrl\":\"\",\"MessageTitle\":\"新店开业\",\"aps\":{\"alert\":\"到店有礼\"},"
      "\"Coord\":\"22.5405,113.9432\"}");
  run("tap 消息");
  run("tap 通知");
  ASSERT_TRUE(waitForScreen("\"周末咖啡买一送一\"")) << program->screen();
  printed = run("tap 新店开业");
  EXPECT_TRUE(shows(printed, "\"消息详情\"")) << printed;
  EXPECT_TRUE(shows(printed, failed)) << printed;
  printed = run("wait 6");
  EXPECT_FALSE(shows(printed, "ic_actionbar_share")) << "no countdown, no share button\n" << printed;
  EXPECT_TRUE(shows(printed, failed)) << "the words stay on the page once the toast has gone\n" << printed;
  run("back");
  run("wait 3");
  printed = run("tap 周末咖啡买一送一");
  EXPECT_TRUE(shows(printed, "\"消息详情\"")) << printed;
  EXPECT_FALSE(shows(printed, failed)) << printed;
}

}  // namespace
