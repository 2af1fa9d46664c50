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
  run("back");
  run("wait 3");
  printed = run("tap 周末咖啡买一送一");
  EXPECT_TRUE(shows(printed, "\"消息详情\"")) << printed;
  EXPECT_FALSE(shows(printed, failed)) << printed;
}

}  // namespace
  EXPECT_TRUE(shows(printed, failed)) << "the words stay on the page once the toast has gone\n" << printed;
