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

}  // namespace
